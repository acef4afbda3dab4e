/*
 * Builds the full list of parameters, with names, ranges, defaults and display text. Small helpers
 * wrap each parameter kind so that those of one kind share range and formatting, and
 * createParameterLayout calls them in the order hosts see. Engine defaults come from a
 * default-constructed EngineSettings, while choice indices must line up with what the settings
 * reader and the presets expect.
 */
#include "ParameterLayout.h"

#include "EngineSettings.h"
#include "ParameterIds.h"

namespace hvup
{
namespace
{
juce::ParameterID makeId (const char* id)
{
    return { id, ids::versionHint };
}

/** Gains and trims: the bottom of every level range reads as silence. */
juce::AudioParameterFloatAttributes levelAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("dB")
        .withStringFromValueFunction ([] (float value, int) { return value <= -23.9f ? juce::String ("-inf") : juce::String (value, 1); });
}

juce::AudioParameterFloatAttributes percentAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float value, int) { return juce::String (value) + " %"; });
}

juce::AudioParameterFloatAttributes hzAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("Hz")
        .withStringFromValueFunction (
            [] (float value, int) {
                // From 1000 up the text is rounded to a tenth of a kilohertz, so 12340 shows as
                // "12.3 kHz" although the parameter keeps its 1 Hz steps.
                if (value >= 1000.0f)
                    return juce::String (value / 1000.0f, 1) + " kHz";
                return juce::String (value) + " Hz";
            });
}

juce::NormalisableRange<float> linearRange (float start, float end, float interval)
{
    return { start, end, interval };
}

/** The high cuts spend half their travel below 12 kHz, where the ear notices the change. */
juce::NormalisableRange<float> highCutRange()
{
    juce::NormalisableRange<float> range (2000.0f, 20000.0f, 1.0f);
    // The skew puts 12000 at normalised position 0.5, where a linear range would have 11000. It
    // comes to about 1.18, from log 0.5 / log (10000 / 18000). Changing it alters which frequency
    // a stored normalised automation value stands for.
    range.setSkewForCentre (12000.0f);
    return range;
}

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    // The layout takes ownership of the new parameter. The default is a position in choices, so it
    // must be a valid index there.
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (id), name, choices, defaultIndex));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
}

// The default is given in the parameter's own units, not normalised, and must lie inside the
// range.
void addFloat (Layout& layout,
               const char* id,
               const char* name,
               juce::NormalisableRange<float> range,
               float defaultValue,
               const juce::AudioParameterFloatAttributes& attributes)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (id), name, range, defaultValue, attributes));
}

void addPercent (Layout& layout, const char* id, const char* name, float end, float defaultValue)
{
    // Starts at 0 and moves in steps of 0.1; only the top end varies between parameters.
    addFloat (layout, id, name, linearRange (0.0f, end, 0.1f), defaultValue, percentAttributes());
}

void addLevel (Layout& layout, const char* id, const char* name, float end, float defaultValue)
{
    // The fixed bottom of -24 belongs with the -23.9 threshold in levelAttributes. Moving one
    // without the other would put "-inf" at the wrong place or never show it.
    addFloat (layout, id, name, linearRange (-24.0f, end, 0.1f), defaultValue, levelAttributes());
}

/** The choice index of a mode: the choices are listed in the order of the mode's values. */
template <typename Mode>
int indexOf (Mode mode)
{
    // Holds only for modes numbered from 0 without gaps, in step with the list of choice names.
    return static_cast<int> (mode);
}

/** The choice index of an LFE slope, whose values are its dB per octave. */
int indexOf (engine::LfeSlope slope)
{
    // As a non-template overload this wins over the template above for LfeSlope. A plain cast
    // would yield the slope's decibel figure, which is no index into a list of two.
    return slope == engine::LfeSlope::dB24 ? 1 : 0;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Every parameter the engine reads starts at the engine's own default setting.
    const engine::EngineSettings defaults;
    Layout layout;

    // Index 0 is the default and lies outside the factory presets, which begin at 1.
    addChoice (layout, ids::preset, "Preset", presetChoiceNames(), 0);
    // The settings reader casts the stored index to MonitorMode, so reordering these names without
    // reordering the enum would make the menu select the wrong mode.
    addChoice (layout, ids::monitor, "Monitor", { "7.1.4 Bed", "ITU Downmix", "Exact Source", "Binaural" }, indexOf (defaults.monitor));
    addBool (layout, ids::bypass, "Bypass", false);
    addBool (layout, ids::kill, "Kill", defaults.kill);
    addLevel (layout, ids::outputGain, "Output Gain", 12.0f, defaults.outputGain);
    addChoice (layout, ids::centerMode, "Center Mode", { "Music", "Discrete", "Composite" }, indexOf (defaults.centerMode));
    addBool (layout, ids::dropVox, "Drop VOX", defaults.dropVox);
    // The order matters: the reader takes a raw value above 0.5 as exact, so "Exact" has to be
    // index 1.
    addChoice (layout, ids::compatibility, "Downmix Compatibility", { "Broad", "Exact" }, indexOf (defaults.compatibility));
    addPercent (layout, ids::directWidth, "Direct Width", 100.0f, defaults.directWidth);
    addPercent (layout, ids::onPhase, "On-phase Vertical", 100.0f, defaults.onPhase);
    addPercent (layout, ids::offPhase, "Off-phase Vertical", 100.0f, defaults.offPhase);
    addPercent (layout, ids::heightRear, "Height Rear Level", 100.0f, defaults.heightRear);
    // Both high cuts share one skewed range, so equal control positions mean equal frequencies on
    // the two.
    addFloat (layout, ids::rearHighCut, "Rear High Cut", highCutRange(), defaults.rearHighCut, hzAttributes());
    addFloat (layout, ids::heightHighCut, "Height High Cut", highCutRange(), defaults.heightHighCut, hzAttributes());
    addPercent (layout, ids::rearLevel, "Rear Level", 100.0f, defaults.rearLevel);
    addPercent (layout, ids::surroundLevel, "Surround Level", 100.0f, defaults.surroundLevel);
    // The one percentage that goes above 100. Factory presets rely on it, with values such as 115
    // and 120 that a top of 100 would not admit.
    addPercent (layout, ids::ambienceLevel, "Ambience Level", 150.0f, defaults.ambienceLevel);
    addPercent (layout, ids::separation, "Separation", 100.0f, defaults.separation);
    addPercent (layout, ids::transientSens, "Transient Sensitivity", 100.0f, defaults.transientSens);
    addPercent (layout, ids::decorrelation, "Decorrelation", 100.0f, defaults.decorrelation);
    // "Bass Split" must stay last, because the reader clamps the index to LfeMode::bassSplit.
    addChoice (layout, ids::lfeMode, "LFE Mode", { "Off", "Parallel Send", "Bass Split" }, indexOf (defaults.lfeMode));
    addFloat (layout, ids::lfeLpf, "LFE Low Pass", linearRange (40.0f, 120.0f, 1.0f), defaults.lfeLpf, hzAttributes());
    // The names must stay in this order, since indexOf, the settings reader and the presets all
    // take index 1 as 24 dB per octave.
    addChoice (layout, ids::lfeSlope, "LFE Slope", { "12 dB/oct", "24 dB/oct" }, indexOf (defaults.lfeSlope));
    addLevel (layout, ids::lfeGain, "LFE Gain", 6.0f, defaults.lfeGain);
    // Built in place because it is the only parameter in degrees; the range is symmetric about 0
    // in steps of 1.
    addFloat (layout,
              ids::lfePhase,
              "LFE Phase",
              linearRange (-180.0f, 180.0f, 1.0f),
              defaults.lfePhase,
              juce::AudioParameterFloatAttributes().withLabel ("deg").withStringFromValueFunction (
                  [] (float value, int) { return juce::String (value) + " deg"; }));
    addBool (layout, ids::verticalLfeExclude, "Vertical LFE Exclude", defaults.verticalLfeExclude);
    addBool (layout, ids::downmixIncludeLfe, "Downmix Include LFE", defaults.downmixIncludeLfe);
    // Read as a switch, so index 1 has to be the complementary mode.
    addChoice (layout, ids::stemMode, "Stem Mode", { "Full 7.1.4 Bed", "Complementary Object" }, indexOf (defaults.stemMode));
    addBool (layout, ids::excludeDirect, "Exclude Direct from Bed", defaults.excludeDirect);
    addBool (layout, ids::excludeAmbience, "Exclude Ambience from Bed", defaults.excludeAmbience);
    addBool (layout, ids::excludeLfe, "Exclude LFE from Bed", defaults.excludeLfe);
    // The stem trims stop at 6 dB, like the LFE gain, while the output gain reaches 12.
    addLevel (layout, ids::auxDirectTrim, "Direct Stem Trim", 6.0f, defaults.auxDirectTrim);
    addLevel (layout, ids::auxAmbienceTrim, "Ambience Stem Trim", 6.0f, defaults.auxAmbienceTrim);
    addLevel (layout, ids::auxLfeTrim, "LFE Stem Trim", 6.0f, defaults.auxLfeTrim);
    addBool (layout, ids::phaseLock, "Phase Lock", defaults.phaseLock);

    // The layout owns its parameters through unique pointers, so it is moved out to the caller,
    // not copied.
    return layout;
}
} // namespace hvup
