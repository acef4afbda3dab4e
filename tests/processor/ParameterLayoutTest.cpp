/*
 * A hand-written table of expected parameters is compared, position by position, with what a newly
 * built processor reports to the host. Small builder functions fill in the fields that rows of one
 * kind share, and the table is built once and then only read. Further tests cover what single rows
 * can't show: the skew of the high cuts, the "-inf" zone of the levels, snapping to the interval,
 * and the preset names. Each fixture test gets its own processor, so values set in one can't leak
 * into another.
 */
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Selects which JUCE parameter class the row must turn out to be, and with it the extra checks
// made.
enum class Kind
{
    choice,
    toggle,
    number
};

// The text is borrowed, not owned, so whatever it points at has to live as long as the row.
struct TextAt
{
    float value;
    const char* text;
};

// Several rows are brace-initialised by position, so reordering these fields would silently shift
// values between them.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, defaultValue; // choices: 0, last index, 1, default index
    const char* label;
    std::vector<TextAt> texts; // value in real units (choice index, 0/1)
    juce::StringArray choices {};
};

const juce::StringArray presetNames { "Custom", "Music Bed 7.1.4", "Vocal Upfront", "Wide Cinematic", "Ambient Bloom", "Orchestral Hall",
                                      "Height Lift", "Object Split (Unity)", "LFE Split 80", "LFE Off (Full Range)", "Broadcast Safe" };

// The range follows from the list: four monitor choices give 0 to 3 in steps of 1. Each choice
// also becomes an expected text at its own index.
ParameterRow choice (const char* id, const char* name, juce::StringArray choices, int defaultIndex)
{
    // These pointers lead into the strings' reference-counted storage. They stay valid after the
    // function returns because the row keeps a copy of the array, which shares that storage.
    std::vector<TextAt> texts;
    for (int i = 0; i < choices.size(); ++i)
        texts.push_back ({ static_cast<float> (i), choices.getReference (i).toRawUTF8() });
    return { id, name, Kind::choice, 0.0f, static_cast<float> (choices.size() - 1), 1.0f, static_cast<float> (defaultIndex), "", texts, choices };
}

ParameterRow toggle (const char* id, const char* name, bool defaultOn)
{
    return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, "", { { 0.0f, "Off" }, { 1.0f, "On" } } };
}

// Starts at 0 and moves in steps of 0.1; only the end varies, since ambienceLevel runs to 150.
ParameterRow percent (const char* id, const char* name, float end, float defaultValue, std::vector<TextAt> texts)
{
    return { id, name, Kind::number, 0.0f, end, 0.1f, defaultValue, "%", texts };
}

ParameterRow level (const char* id, const char* name, float start, float end, float defaultValue, std::vector<TextAt> texts)
{
    return { id, name, Kind::number, start, end, 0.1f, defaultValue, "dB", texts };
}

// Brackets the switch to "-inf": -23.9 still reads as minus infinity, while one step up, -23.8,
// reads as a number.
const std::vector<TextAt> trimTexts { { -24.0f, "-inf" }, { -23.9f, "-inf" }, { -23.8f, "-23.8" }, { -6.0f, "-6.0" }, { 0.0f, "0.0" }, { 6.0f, "6.0" } };
// The texts are in kHz although the rows' label is "Hz"; label and text are checked separately.
const std::vector<TextAt> highCutTexts { { 2000.0f, "2.0 kHz" }, { 12000.0f, "12.0 kHz" }, { 16000.0f, "16.0 kHz" }, { 20000.0f, "20.0 kHz" } };

// The whole host-visible parameter set, in the order hosts list it.
const std::vector<ParameterRow>& expectedParameters()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ParameterRow> rows {
        choice ("preset", "Preset", presetNames, 0),
        choice ("monitor", "Monitor", { "7.1.4 Bed", "ITU Downmix", "Exact Source", "Binaural" }, 0),
        toggle ("bypass", "Bypass", false),
        toggle ("kill", "Kill", false),
        level ("outputGain", "Output Gain", -24.0f, 12.0f, 0.0f, { { -24.0f, "-inf" }, { -23.9f, "-inf" }, { -23.8f, "-23.8" }, { -6.0f, "-6.0" }, { 0.0f, "0.0" }, { 12.0f, "12.0" } }),
        choice ("centerMode", "Center Mode", { "Music", "Discrete", "Composite" }, 0),
        toggle ("dropVox", "Drop VOX", false),
        choice ("compatibility", "Downmix Compatibility", { "Broad", "Exact" }, 0),
        percent ("directWidth", "Direct Width", 100.0f, 25.0f, { { 0.0f, "0 %" }, { 25.0f, "25 %" }, { 25.5f, "25.5 %" }, { 100.0f, "100 %" } }),
        percent ("onPhase", "On-phase Vertical", 100.0f, 0.0f, { { 0.0f, "0 %" }, { 33.3f, "33.3 %" } }),
        percent ("offPhase", "Off-phase Vertical", 100.0f, 35.0f, { { 35.0f, "35 %" }, { 100.0f, "100 %" } }),
        percent ("heightRear", "Height Rear Level", 100.0f, 70.0f, { { 70.0f, "70 %" }, { 0.1f, "0.1 %" } }),
        { "rearHighCut", "Rear High Cut", Kind::number, 2000.0f, 20000.0f, 1.0f, 16000.0f, "Hz", highCutTexts },
        { "heightHighCut", "Height High Cut", Kind::number, 2000.0f, 20000.0f, 1.0f, 16000.0f, "Hz", highCutTexts },
        percent ("rearLevel", "Rear Level", 100.0f, 70.0f, { { 70.0f, "70 %" } }),
        percent ("surroundLevel", "Surround Level", 100.0f, 75.0f, { { 75.0f, "75 %" } }),
        percent ("ambienceLevel", "Ambience Level", 150.0f, 100.0f, { { 100.0f, "100 %" }, { 150.0f, "150 %" }, { 149.9f, "149.9 %" } }),
        percent ("separation", "Separation", 100.0f, 40.0f, { { 40.0f, "40 %" } }),
        percent ("transientSens", "Transient Sensitivity", 100.0f, 60.0f, { { 60.0f, "60 %" } }),
        percent ("decorrelation", "Decorrelation", 100.0f, 65.0f, { { 65.0f, "65 %" } }),
        choice ("lfeMode", "LFE Mode", { "Off", "Parallel Send", "Bass Split" }, 2),
        { "lfeLpf", "LFE Low Pass", Kind::number, 40.0f, 120.0f, 1.0f, 80.0f, "Hz", { { 40.0f, "40 Hz" }, { 80.0f, "80 Hz" }, { 120.0f, "120 Hz" } } },
        choice ("lfeSlope", "LFE Slope", { "12 dB/oct", "24 dB/oct" }, 1),
        level ("lfeGain", "LFE Gain", -24.0f, 6.0f, 0.0f, trimTexts),
        { "lfePhase", "LFE Phase", Kind::number, -180.0f, 180.0f, 1.0f, 0.0f, "deg", { { -180.0f, "-180 deg" }, { -90.0f, "-90 deg" }, { 0.0f, "0 deg" }, { 180.0f, "180 deg" } } },
        toggle ("verticalLfeExclude", "Vertical LFE Exclude", true),
        toggle ("downmixIncludeLfe", "Downmix Include LFE", false),
        choice ("stemMode", "Stem Mode", { "Full 7.1.4 Bed", "Complementary Object" }, 1),
        toggle ("excludeDirect", "Exclude Direct from Bed", true),
        toggle ("excludeAmbience", "Exclude Ambience from Bed", true),
        toggle ("excludeLfe", "Exclude LFE from Bed", true),
        level ("auxDirectTrim", "Direct Stem Trim", -24.0f, 6.0f, 0.0f, trimTexts),
        level ("auxAmbienceTrim", "Ambience Stem Trim", -24.0f, 6.0f, 0.0f, trimTexts),
        level ("auxLfeTrim", "LFE Stem Trim", -24.0f, 6.0f, 0.0f, trimTexts),
        toggle ("phaseLock", "Phase Lock", false),
    };
    return rows;
}

class ParameterSet : public ::testing::Test
{
protected:
    BrellwickHalvaneUpmixProcessor processor;

    // Null for an unknown ID, which is why callers assert on the result before using it.
    juce::RangedAudioParameter* parameter (const char* id) { return processor.getParameterTree().getParameter (id); }
};
} // namespace

// Matching is by position, so a parameter inserted in the middle fails at its own row and at those
// it shifts. The trace names the row in each failure.
TEST_F (ParameterSet, EveryParameterMatchesItsRowInHostOrder)
{
    const auto& rows = expectedParameters();
    const auto& hostList = processor.getParameters();
    // Stops the test on a mismatch, because the loop indexes the host's list by the table's size.
    ASSERT_EQ (hostList.size(), static_cast<int> (rows.size()));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* listed = dynamic_cast<juce::RangedAudioParameter*> (hostList[static_cast<int> (i)]);
        ASSERT_NE (listed, nullptr);
        EXPECT_EQ (listed->getParameterID(), juce::String (row.id));
        EXPECT_EQ (listed->getName (100), juce::String (row.name));
        EXPECT_EQ (listed->getVersionHint(), 1);
        EXPECT_EQ (listed->getLabel(), juce::String (row.label));
        EXPECT_TRUE (listed->isAutomatable());

        const auto& range = listed->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is reported normalised and has to be mapped back first: directWidth reports
        // 0.25, which becomes 25 on its 0 to 100 range. The tolerance absorbs the rounding of that
        // trip.
        EXPECT_NEAR (range.convertFrom0to1 (listed->getDefaultValue()), row.defaultValue, 1e-3f);
        // Nothing has been set yet, so the live value must still equal the default.
        EXPECT_NEAR (processor.getParameterTree().getRawParameterValue (row.id)->load(), row.defaultValue, 1e-3f);

        switch (row.kind)
        {
            case Kind::choice:
                // Asserted rather than expected, since the next line dereferences the same cast.
                ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (listed), nullptr);
                EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (listed)->choices, row.choices);
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (listed), nullptr);
                break;
            case Kind::number:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (listed), nullptr);
                // The two high cuts are deliberately skewed and have their own test; the other
                // numeric parameters must be linear.
                if (std::string (row.id).find ("HighCut") == std::string::npos)
                {
                    EXPECT_FLOAT_EQ (range.skew, 1.0f);
                }
                break;
        }

        // getText takes a normalised value, so each real value is converted first: 25.5 on
        // directWidth becomes 0.255 and must read "25.5 %".
        for (const auto& expected : row.texts)
            EXPECT_EQ (listed->getText (range.convertTo0to1 (expected.value), 100), juce::String (expected.text)) << "at " << expected.value;
    }
}

TEST_F (ParameterSet, HighCutsPutTwelveKilohertzAtTheMiddleOfTheirTravel)
{
    for (const char* id : { "rearHighCut", "heightHighCut" })
    {
        SCOPED_TRACE (id);
        auto* p = parameter (id);
        ASSERT_NE (p, nullptr);
        const auto& range = p->getNormalisableRange();
        // This is the skew that puts a chosen value at mid-travel: 12000 lies 10000 above the
        // start of an 18000-wide range, so log(0.5) / log(0.5556) gives about 1.18. Mapping 0.5
        // back raises it to 1 / 1.18, which is 0.5556, and 2000 + 0.5556 * 18000 is 12000.
        EXPECT_NEAR (range.skew, std::log (0.5) / std::log (10000.0 / 18000.0), 1e-5);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.5f), 12000.0f);
        EXPECT_NEAR (range.convertTo0to1 (12000.0f), 0.5f, 1e-6f);
        EXPECT_EQ (p->getText (0.5f, 100), "12.0 kHz");
    }
}

TEST_F (ParameterSet, LevelsReadMinusInfinityFromMinus23Point9Down)
{
    for (const char* id : { "outputGain", "lfeGain", "auxDirectTrim", "auxAmbienceTrim", "auxLfeTrim" })
    {
        SCOPED_TRACE (id);
        auto* p = parameter (id);
        ASSERT_NE (p, nullptr);
        const auto& range = p->getNormalisableRange();
        // Sweeps in steps finer than the 0.1 interval. The limit of -23.85 is the midpoint between
        // -23.9 and -23.8, so the values tried are those that round to -23.9 or lower.
        for (float value = -24.0f; value < -23.85f; value += 0.01f)
            EXPECT_EQ (p->getText (range.convertTo0to1 (value), 100), "-inf") << value;
        EXPECT_EQ (p->getText (range.convertTo0to1 (-23.8f), 100), "-23.8");
        // Here 0.0f is the normalised bottom of the range, which is -24 dB, not a level of 0 dB.
        EXPECT_EQ (p->getText (0.0f, 100), "-inf");
    }
}

// Steps are counted from the start of the range. For lfePhase, -90.6 lies 89.4 above -180, which
// rounds to 89 steps and gives -91. For outputGain, -6.07 lies 17.93 above -24, which rounds to
// 17.9 and gives -6.1.
TEST_F (ParameterSet, ValuesSnapToTheirInterval)
{
    struct Case
    {
        const char* id;
        float requested, snapped;
    };
    for (const auto& c : { Case { "directWidth", 25.04f, 25.0f }, Case { "outputGain", -6.07f, -6.1f }, Case { "lfeLpf", 80.4f, 80.0f },
                           Case { "lfePhase", -90.6f, -91.0f }, Case { "rearHighCut", 12345.6f, 12346.0f } })
    {
        SCOPED_TRACE (c.id);
        auto* p = parameter (c.id);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (p->convertTo0to1 (c.requested));
        // Read from the parameter tree, so the check covers the value that was stored and not just
        // the conversion.
        EXPECT_NEAR (processor.getParameterTree().getRawParameterValue (c.id)->load(), c.snapped, 1e-3f);
    }
}

// Ties three lists together: the names the function returns, the expected names above, and the
// choices of the live parameter. The step count must be 11, one for each name.
TEST (PresetChoiceNames, CustomThenTheTenFactoryPresetsAsThePresetParameterLists)
{
    const auto names = hvup::presetChoiceNames();
    EXPECT_EQ (names, presetNames);

    BrellwickHalvaneUpmixProcessor processor;
    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter ("preset"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->choices, names);
    // Called through the base class because AudioParameterChoice does not expose its override
    // publicly.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (preset)->getNumSteps(), 11);
}
