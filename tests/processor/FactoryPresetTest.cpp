// The ten factory presets as the watcher applies them to the real parameters.
#include "ParameterEventLog.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Each field across the ten presets (columns are the `preset` indices 1 to 10), in real
// units; choices and switches as their index. lfeSlope is the choice: 0 "12 dB/oct", 1 "24 dB/oct".
// clang-format off
const std::vector<std::pair<const char*, std::array<float, 10>>> presetColumns {
    { "centerMode",         {     0,     1,     1,     0,     2,     0,     0,     0,     0,     0 } },
    { "lfeMode",            {     2,     2,     2,     1,     2,     2,     2,     2,     0,     2 } },
    { "compatibility",      {     0,     1,     0,     0,     1,     0,     0,     0,     0,     1 } },
    { "stemMode",           {     1,     1,     1,     1,     1,     1,     1,     1,     1,     1 } },
    { "dropVox",            {     0,     1,     0,     0,     0,     0,     0,     0,     0,     1 } },
    { "verticalLfeExclude", {     1,     1,     1,     1,     1,     1,     1,     1,     0,     1 } },
    { "excludeDirect",      {     1,     1,     1,     1,     1,     1,     1,     1,     1,     1 } },
    { "excludeAmbience",    {     1,     1,     1,     1,     1,     1,     1,     1,     1,     1 } },
    { "excludeLfe",         {     1,     1,     1,     1,     1,     1,     1,     1,     0,     1 } },
    { "separation",         {    32,    24,    55,    72,    50,    35,    45,    30,    35,    18 } },
    { "transientSens",      {    60,    75,    55,    40,    50,    65,    60,    60,    60,    80 } },
    { "decorrelation",      {    62,    55,    75,    85,    70,    70,    65,    60,    60,    45 } },
    { "directWidth",        {    20,    12,    45,    35,    30,    25,    20,    15,    20,    10 } },
    { "onPhase",            {     0,     0,    10,    25,    15,    55,     0,     0,     0,     0 } },
    { "offPhase",           {    28,    20,    55,    70,    45,    45,    40,    25,    30,    14 } },
    { "heightRear",         {    65,    55,    85,    90,    85,   100,    70,    60,    65,    40 } },
    { "ambienceLevel",      {   100,    90,   115,   120,   105,   100,   100,   100,   100,    85 } },
    { "surroundLevel",      {    70,    60,    90,    95,    80,    70,    75,    70,    75,    55 } },
    { "rearLevel",          {    60,    55,    85,    90,    80,    70,    70,    60,    70,    50 } },
    { "rearHighCut",        { 16000, 14000, 18000, 15000, 17000, 16000, 16000, 16000, 16000, 14000 } },
    { "heightHighCut",      { 16000, 14000, 17000, 13000, 16000, 18000, 16000, 16000, 16000, 14000 } },
    { "lfeLpf",             {    80,    90,    70,    90,    60,    80,    80,    80,    80,   100 } },
    { "lfeGain",            {     0,     0,     2,     0,     0,     0,     0,     0,     0,     0 } },
    { "lfePhase",           {     0,     0,     0,     0,     0,     0,     0,     0,     0,     0 } },
    { "lfeSlope",           {     1,     1,     1,     0,     1,     1,     1,     1,     1,     1 } },
};
// clang-format on

const char* const presetNames[] { "Music Bed 7.1.4", "Vocal Upfront", "Wide Cinematic", "Ambient Bloom", "Orchestral Hall",
                                  "Height Lift", "Object Split (Unity)", "LFE Split 80", "LFE Off (Full Range)", "Broadcast Safe" };

// The parameters that no preset touches, each with a value away from its default.
const std::map<juce::String, float> userSettings { { "monitor", 2.0f }, { "bypass", 1.0f }, { "kill", 1.0f }, { "outputGain", -7.5f }, { "downmixIncludeLfe", 1.0f }, { "auxDirectTrim", -3.0f }, { "auxAmbienceTrim", 4.5f }, { "auxLfeTrim", -12.0f }, { "phaseLock", 1.0f } };

// Each test gets a fresh processor with its parameters at their defaults. The tests call the
// watcher's timerCallback() by hand, so they need no running message loop and know exactly when a
// preset is applied.
class FactoryPresets : public ::testing::Test
{
protected:
    /** Selects `index` in the `preset` parameter, as the editor's menu or automation does,
        and lets one watcher tick see it. */
    void choose (int index)
    {
        // Writing the parameter only changes the index. The fields of the preset follow in the
        // tick, when the watcher finds an index other than the last one it saw.
        params.setPlain ("preset", static_cast<float> (index));
        processor.timerCallback();
    }

    // `params` is built from `processor`, so `processor` must stay declared first.
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
};
} // namespace

TEST_F (FactoryPresets, EveryPresetWritesEveryFieldOfItsRow)
{
    // Index 0 is "Custom" and has no column, hence the shift by one: preset 3 reads column[2] and
    // presetNames[2].
    for (int preset = 1; preset <= 10; ++preset)
    {
        SCOPED_TRACE (presetNames[preset - 1]);
        // Start every field on the far side of the preset's value, so that each write shows.
        for (const auto& [id, column] : presetColumns)
        {
            auto& p = params[id];
            // Compared in normalised form, a target in the lower half starts at 1 and any other at
            // 0. For preset 1, centerMode 0 starts at its last choice, while excludeDirect 1
            // starts switched off. A field that the preset failed to write would stay at that far
            // end.
            p.setValueNotifyingHost (p.convertTo0to1 (column[static_cast<size_t> (preset - 1)]) < 0.5f ? 1.0f : 0.0f);
        }

        choose (preset);

        // Neighbouring floats near 17000 are about 0.002 apart, so for the highest cut-off values
        // this tolerance allows no deviation at all. It gives slack only to smaller numbers.
        for (const auto& [id, column] : presetColumns)
            EXPECT_NEAR (params.plain (id), column[static_cast<size_t> (preset - 1)], 1e-3f) << id;
        EXPECT_EQ (params["preset"].getCurrentValueAsText(), presetNames[preset - 1]);
        // Going back to Custom writes no field, so each round starts with the watcher at index 0.
        choose (0);
    }
}

TEST_F (FactoryPresets, TheTableIsTheSourceOfThePresetChoices)
{
    // The choice list is "Custom" followed by the ten presets, so its positions equal the `preset`
    // indices. Saved states and automation refer to those positions, which makes the order as
    // important as the names.
    const auto names = hvup::presetChoiceNames();
    ASSERT_EQ (names.size(), 11);
    EXPECT_EQ (names[0], "Custom");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ (names[i], presetNames[i - 1]);
    // The cast to a reference throws if `preset` is not a choice parameter, which fails the test
    // instead of reading a wrong type.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (params["preset"]).choices, names);
}

TEST_F (FactoryPresets, CustomChangesNothing)
{
    choose (3);
    // An edit on top of preset 3, which had set 55. If Custom restored or reset anything, this 12
    // would be lost.
    params.setPlain ("separation", 12.0f);
    const auto before = params.all();
    // The log starts after the setup, so it holds only what choosing Custom causes.
    ParameterEventLog log (processor);

    choose (0);

    EXPECT_EQ (log.changedIds(), std::vector<juce::String> { "preset" });
    auto after = params.all();
    // The preset index did change, from 3 to 0, so it is levelled out before the comparison. This
    // relies on `preset` being the first entry of all().
    after[0] = before[0]; // the preset parameter itself
    EXPECT_TRUE (sameSettings (after, before));
}

TEST_F (FactoryPresets, TheSameIndexSeenAgainAppliesNothing)
{
    choose (3);
    // Preset 3 holds 55 and 2 for these two fields. A watcher that applied the preset on every
    // tick, instead of on a change of index, would bring those numbers back and undo the user's
    // edits.
    params.setPlain ("separation", 12.0f);
    params.setPlain ("lfeGain", -4.0f);
    ParameterEventLog log (processor);

    processor.timerCallback();
    processor.timerCallback();

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (params.plain ("separation"), 12.0f);
    EXPECT_EQ (params.plain ("lfeGain"), -4.0f);
}

TEST_F (FactoryPresets, CustomThenThePresetAppliesItAgain)
{
    choose (3);
    params.setPlain ("separation", 12.0f);
    params.setPlain ("lfeGain", -4.0f);

    // The watcher reacts to a change of index, so choosing 3 twice in a row would do nothing. The
    // step through 0 makes the second 3 a new index.
    choose (0);
    choose (3);

    EXPECT_EQ (params.plain ("separation"), 55.0f);
    EXPECT_EQ (params.plain ("lfeGain"), 2.0f);
}

TEST_F (FactoryPresets, ParametersOutsideThePresetsKeepTheUsersValues)
{
    // Set before the loop and not repeated, so a value disturbed by one preset also shows in the
    // rounds after it.
    for (const auto& [id, value] : userSettings)
        params.setPlain (id, value);

    for (int preset = 1; preset <= 10; ++preset)
    {
        ParameterEventLog log (processor);
        choose (preset);
        // The list also contains "preset" and the fields that changed, which are absent from
        // userSettings and pass. Looking at the events as well as the values catches a write that
        // is undone within the same tick.
        for (const auto& id : log.changedIds())
            EXPECT_EQ (userSettings.count (id), 0u) << id << " was written by preset " << preset;
        for (const auto& [id, value] : userSettings)
            EXPECT_NEAR (params.plain (id), value, 1e-4f) << id << " after preset " << preset;
    }
}

TEST_F (FactoryPresets, OnlyValuesThatDifferAreSentToTheHost)
{
    // From the defaults, "Object Split (Unity)" differs in three values only.
    params.setPlain ("preset", 7.0f);
    // Created after the index is written, so "preset" itself is not in the log and only the tick's
    // writes are.
    ParameterEventLog log (processor);
    processor.timerCallback();

    // Preset 7 sets these to 45, 20 and 40. The comparison includes the order of the ids.
    EXPECT_EQ (log.changedIds(), (std::vector<juce::String> { "separation", "directWidth", "offPhase" }));
    // The watcher's writes are not wrapped in change gestures, which tell a host that a user is
    // holding a control.
    EXPECT_EQ (log.gestureCount(), 0);

    // Applying it again directly sends nothing: every value is already in place.
    log.events.clear();
    // The direct call bypasses the watcher's comparison of indices, so the silence here comes from
    // comparing each value before it is written.
    processor.applyFactoryPreset (7);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (FactoryPresets, ARawPresetValueOfTenAppliesBroadcastSafe)
{
    auto& preset = params["preset"];
    // Hosts send normalised values. With eleven choices, 1.0 is the last one, index 10.
    preset.setValueNotifyingHost (1.0f);
    ASSERT_EQ (params.plain ("preset"), 10.0f);

    processor.timerCallback();

    EXPECT_EQ (params["preset"].getCurrentValueAsText(), "Broadcast Safe");
    EXPECT_EQ (params.plain ("separation"), 18.0f);
    EXPECT_EQ (params.plain ("lfeLpf"), 100.0f);
    EXPECT_EQ (params.plain ("dropVox"), 1.0f);
}

TEST_F (FactoryPresets, IndicesOutsideTheTableApplyNothing)
{
    ParameterEventLog log (processor);
    // Valid indices run from 1 to 10. The list takes the neighbours on both sides, 0 and 11, and a
    // value further out on each side.
    for (int index : { -1, 0, 11, 1000 })
        processor.applyFactoryPreset (index);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (FactoryPresets, PlainWritesAreClampedSnappedAndSkippedWhenUnchanged)
{
    ParameterEventLog log (processor);
    // Separation 250 is clamped to 100, lfeLpf 33 is raised to its minimum of 40, and lfePhase
    // 44.4 snaps to 44. The unknown id is ignored. The last write finds separation already at 100
    // and sends nothing.
    processor.setParameterPlain ("separation", 250.0f);
    processor.setParameterPlain ("lfeLpf", 33.0f);
    processor.setParameterPlain ("lfePhase", 44.4f);
    processor.setParameterPlain ("noSuchParameter", 1.0f);
    processor.setParameterPlain ("separation", 100.0f);

    EXPECT_EQ (params.plain ("separation"), 100.0f);
    EXPECT_EQ (params.plain ("lfeLpf"), 40.0f);
    EXPECT_EQ (params.plain ("lfePhase"), 44.0f);
    EXPECT_EQ (log.changedIds(), (std::vector<juce::String> { "separation", "lfeLpf", "lfePhase" }));
}
