/*
 * Translates between the text a user types or reads and the processor's parameters, which hold
 * normalised values from 0 to 1. An assignment is looked up by ID, parsed according to the
 * parameter's kind, checked, and written through setPlain; the listing and describing functions go
 * the other way. A preset writes its values into the parameters, so single assignments meant to
 * override it must be applied after it. Functions that can fail return false and put a one-line
 * message in error.
 */
#include "renderer/render/ParameterSettings.h"

#include "processor/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <cmath>
#include <cstdlib>

namespace hvup::render
{
namespace
{
// Gives null for an unknown ID and for a parameter that is not ranged, so callers must test the
// result.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

// Uses the same filter as findParameter, so the IDs listed in an error message are the ones a
// lookup can find.
juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.add (ranged->getParameterID());
    return ids;
}

juce::String number (float value)
{
    return juce::String (value);
}

juce::String rangeText (const juce::AudioParameterFloat& p)
{
    const auto& range = p.getNormalisableRange();
    juce::String text = number (range.start) + " to " + number (range.end);
    if (p.getLabel().isNotEmpty())
        text << " " << p.getLabel();
    return text;
}

/** Parses "12", "-3.5 dB", "16000Hz", "16 kHz", "25%": a number, then optionally the
    parameter's unit (kHz for a parameter in Hz). */
bool parseInUnits (const juce::String& text, const juce::String& unit, float& value)
{
    // The end pointer set by strtod points into this string, so it has to outlive the reading of
    // the unit below.
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    const double parsed = std::strtod (s.c_str(), &end);
    // No progress means there was no number at the start. strtod also accepts words such as "inf"
    // and "nan", which the finite test turns away.
    if (end == s.c_str() || ! std::isfinite (parsed))
        return false;

    // What follows the number must be the unit and nothing else, so "12 dB" is refused for a
    // parameter in Hz, while "16 khz" passes and is scaled to 16000.
    const auto rest = juce::String (end).trim();
    double scale = 1.0;
    if (rest.isEmpty() || (unit.isNotEmpty() && rest.equalsIgnoreCase (unit)))
        scale = 1.0;
    else if (unit == "Hz" && rest.equalsIgnoreCase ("kHz"))
        scale = 1000.0;
    else
        return false;

    value = static_cast<float> (parsed * scale);
    return true;
}

// Leaves `on` unchanged when the text is not one of the accepted words.
bool parseSwitch (const juce::String& text, bool& on)
{
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "true" || t == "yes" || t == "1")
        on = true;
    else if (t == "off" || t == "false" || t == "no" || t == "0")
        on = false;
    else
        return false;
    return true;
}

// Snaps in plain units before normalising, so the stored value lies on the parameter's grid. In a
// range from 0 with an interval of 0.5, 3.3 becomes 3.5.
void setPlain (juce::RangedAudioParameter& p, float plainValue)
{
    const float normalised = p.convertTo0to1 (p.getNormalisableRange().snapToLegalValue (plainValue));
    // A value that is already there is not written again, which spares the host and listeners a
    // notification without a change.
    if (std::abs (normalised - p.getValue()) > 1.0e-6f)
        p.setValueNotifyingHost (normalised);
}
} // namespace

// Takes the normalised value of every parameter by position, without IDs, so the snapshot fits
// only a processor with the same parameters in the same order.
ParameterValues captureParameterValues (juce::AudioProcessor& processor)
{
    ParameterValues values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

void applyParameterValues (juce::AudioProcessor& processor, const ParameterValues& values)
{
    const auto& parameters = processor.getParameters();
    // Stops at the shorter of the two lists, so surplus values are ignored and surplus parameters
    // keep their setting.
    for (size_t i = 0; i < values.size() && i < static_cast<size_t> (parameters.size()); ++i)
    {
        auto* p = parameters[static_cast<int> (i)];
        if (std::abs (p->getValue() - values[i]) > 1.0e-6f)
            p->setValueNotifyingHost (values[i]);
    }
}

juce::String listParameters (juce::AudioProcessor& processor)
{
    juce::String text;
    text << "ID                  name                       range                      default\n";
    for (auto* raw : processor.getParameters())
    {
        // Parameters without a ranged type are left out, as findParameter could not find them
        // either.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (raw);
        if (p == nullptr)
            continue;

        juce::String range, defaultText;
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
        {
            range = rangeText (*f);
            // The default is held normalised, so it is converted to plain units to match the range
            // beside it.
            defaultText = number (f->convertFrom0to1 (raw->getDefaultValue()));
            if (f->getLabel().isNotEmpty())
                defaultText << " " << f->getLabel();
        }
        else if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            range = "choice";
            // The plain value of a choice is its index as a float, so it is rounded before it
            // selects a name.
            defaultText = c->choices[juce::roundToInt (c->convertFrom0to1 (raw->getDefaultValue()))];
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        {
            range = "on/off";
            defaultText = raw->getDefaultValue() > 0.5f ? "on" : "off";
        }

        text << p->getParameterID().paddedRight (' ', 19) << " " << p->getName (64).paddedRight (' ', 26) << " "
             << range.paddedRight (' ', 26) << " " << defaultText << "\n";

        // Each choice is printed with its index because applyAssignment accepts the index as well
        // as the name.
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
            for (int i = 0; i < c->choices.size(); ++i)
                text << "                      " << i << ": " << c->choices[i] << "\n";
    }
    return text;
}

juce::String listPresets()
{
    // These tables are indexed by the numeric values of the preset's enums, so their order must
    // follow the enumerators.
    static const char* const centreModes[] { "Music", "Discrete", "Composite" };
    static const char* const lfeModes[] { "LFE off", "LFE parallel", "LFE split" };
    static const char* const compatibilities[] { "Broad", "Exact" };

    const auto names = hvup::presetChoiceNames();
    juce::String text;
    text << " 0  " << names[0] << "  (no preset: the parameters as set)\n";
    // Name 0 stands for no preset and has no table entry, so name 1 belongs to factoryPresets[0].
    // The double bound keeps both lists in range if their lengths differ.
    for (int i = 1; i < names.size() && i <= hvup::numFactoryPresets; ++i)
    {
        const auto& p = hvup::factoryPresets[static_cast<size_t> (i - 1)];
        text << juce::String (i).paddedLeft (' ', 2) << "  " << names[i].paddedRight (' ', 22) << "  centre " << centreModes[static_cast<int> (p.centerMode)] << ", "
             << lfeModes[static_cast<int> (p.lfeMode)] << " " << juce::String (p.lfeLpfHz) << " Hz, " << compatibilities[static_cast<int> (p.compatibility)] << " downmix, separation "
             << juce::String (p.separation) << " %, ambience " << juce::String (p.ambienceLevel) << " %\n";
    }
    return text;
}

bool findPreset (const juce::String& nameOrIndex, int& index, juce::String& error)
{
    const auto names = hvup::presetChoiceNames();
    const auto text = nameOrIndex.trim();
    // Up to three digits are read as an index, which keeps the conversion far from overflow. An
    // index out of range falls through to the name search and, failing that, to the error.
    if (text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= 3)
    {
        index = text.getIntValue();
        if (index >= 0 && index < names.size())
            return true;
    }
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i].equalsIgnoreCase (text))
        {
            index = i;
            return true;
        }
    }
    error = "--preset " + nameOrIndex + ": unknown preset; valid: " + names.joinIntoString (", ") + " (or their index 0 to "
        + juce::String (names.size() - 1) + ")";
    return false;
}

// Expects an index that findPreset has accepted, as the range is not checked here.
bool applyPreset (BrellwickHalvaneUpmixProcessor& processor, int index, juce::String& error)
{
    if (findParameter (processor, hvup::ids::preset) == nullptr)
    {
        error = "the processor has no preset parameter";
        return false;
    }
    // What choosing the preset in the plug-in amounts to: `preset` shows it and its values
    // are written into the parameters ("Custom" writes nothing).
    processor.setParameterPlain (hvup::ids::preset, static_cast<float> (index));
    processor.applyFactoryPreset (index);
    return true;
}

bool applyAssignment (BrellwickHalvaneUpmixProcessor& processor, const Assignment& assignment, juce::String& error)
{
    // A preset needs both steps of applyPreset, so it is caught before the general choice branch,
    // which would write only the one parameter.
    if (assignment.id == hvup::ids::preset)
    {
        int index = 0;
        return findPreset (assignment.value, index, error) && applyPreset (processor, index, error);
    }

    auto* p = findParameter (processor, assignment.id);
    if (p == nullptr)
    {
        error = assignment.asTyped + ": unknown parameter ID \"" + assignment.id + "\"; valid IDs: " + parameterIds (processor).joinIntoString (", ");
        return false;
    }

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
    {
        const auto& names = choice->choices;
        int index = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].equalsIgnoreCase (assignment.value.trim()))
                index = i;
        // Names are tried first, so a choice whose name is itself a number is found by name and
        // not by position.
        if (index < 0 && assignment.value.isNotEmpty() && assignment.value.containsOnly ("0123456789") && assignment.value.length() <= 3
            && assignment.value.getIntValue() < names.size())
            index = assignment.value.getIntValue();
        if (index < 0)
        {
            error = assignment.asTyped + ": unknown choice for " + assignment.id + "; valid: " + names.joinIntoString (", ");
            return false;
        }
        // The index is the plain value of a choice, so it takes the same route as a number.
        setPlain (*p, static_cast<float> (index));
        return true;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
    {
        bool on = false;
        if (! parseSwitch (assignment.value, on))
        {
            error = assignment.asTyped + ": " + assignment.id + " is a switch; valid: on, off";
            return false;
        }
        setPlain (*p, on ? 1.0f : 0.0f);
        return true;
    }

    // Choices and switches have returned by now; a ranged parameter of another kind, such as an
    // integer one, is refused here.
    auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
    if (f == nullptr)
    {
        error = assignment.asTyped + ": " + assignment.id + " cannot be set from the command line";
        return false;
    }

    float value = 0.0f;
    if (! parseInUnits (assignment.value, f->getLabel(), value))
    {
        error = assignment.asTyped + ": not a number in " + (f->getLabel().isNotEmpty() ? f->getLabel() : juce::String ("the parameter's units"))
            + "; valid: " + rangeText (*f);
        return false;
    }

    // A tolerance far below every interval, so that a typed end point always passes.
    const auto& range = f->getNormalisableRange();
    // For a range of 20 to 20000 this is about 0.002.
    const float tolerance = 1.0e-7f * (range.end - range.start);
    // Checked before setPlain, whose snapping would otherwise pull a value such as 200 % to the
    // nearest end without telling the user.
    if (value < range.start - tolerance || value > range.end + tolerance)
    {
        error = assignment.asTyped + ": out of range; valid: " + rangeText (*f);
        return false;
    }
    setPlain (*p, value);
    return true;
}

juce::StringPairArray describeSettings (juce::AudioProcessor& processor)
{
    juce::StringPairArray settings;
    for (auto* raw : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (raw))
        {
            auto text = p->getCurrentValueAsText();
            // The unit is added only where the text lacks it: not after a text that already ends
            // in it or in a percent sign, and not after "-inf".
            if (p->getLabel().isNotEmpty() && ! text.endsWith (p->getLabel()) && ! text.endsWith ("%") && text != "-inf")
                text << " " << p->getLabel();
            settings.set (p->getParameterID(), text);
        }
    return settings;
}

// Uses the same IDs as keys as describeSettings, so a caller can pair a name with its setting.
// Names are asked for with a limit of 64 characters.
juce::StringPairArray parameterNames (juce::AudioProcessor& processor)
{
    juce::StringPairArray names;
    for (auto* raw : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (raw))
            names.set (p->getParameterID(), p->getName (64));
    return names;
}

// An unknown ID gives 0, which looks the same as a parameter set to 0, so callers should pass an
// ID that exists.
float plainParameterValue (juce::AudioProcessor& processor, const juce::String& id)
{
    if (auto* p = findParameter (processor, id))
        return p->convertFrom0to1 (p->getValue());
    return 0.0f;
}

// The choice index is cast straight to the enum, so the parameter's choices must be in the order
// of the enumerators. Without the parameter, the bed is assumed.
engine::MonitorMode monitorMode (BrellwickHalvaneUpmixProcessor& processor)
{
    if (auto* p = findParameter (processor, hvup::ids::monitor))
        return static_cast<engine::MonitorMode> (juce::roundToInt (p->convertFrom0to1 (p->getValue())));
    return engine::MonitorMode::bed;
}

// Relies on the same match between choice order and enumerators as monitorMode, with
// complementaryObject as the fallback.
engine::StemMode stemMode (BrellwickHalvaneUpmixProcessor& processor)
{
    if (auto* p = findParameter (processor, hvup::ids::stemMode))
        return static_cast<engine::StemMode> (juce::roundToInt (p->convertFrom0to1 (p->getValue())));
    return engine::StemMode::complementaryObject;
}
} // namespace hvup::render
