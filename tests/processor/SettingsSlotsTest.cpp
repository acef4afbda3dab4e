// The A/B settings slots as the editor's top bar drives them.
#include "ParameterEventLog.h"

#include <gtest/gtest.h>

namespace
{
using Kind = ParameterEventLog::Kind;

// Exercises the processor's two settings slots, 0 for A and 1 for B, by calling selectSlot and
// copyActiveToOther the way button presses would. Each test edits live parameters through
// `params`, acts on `processor`, then reads the slots back with getSettingsSlots() to see what was
// captured, copied or recalled. A ParameterEventLog is created after the setup edits, so it
// records only the action under test. Slot entries are normalised 0..1 values, while setPlain and
// plain work in the parameter's own units.
class Slots : public ::testing::Test
{
protected:
    std::vector<juce::String> idsIn (int slot) const
    {
        std::vector<juce::String> ids;
        // Held in a named local so that the slots outlive the loop: a temporary in the range
        // expression could be destroyed before the first pass.
        const auto slots = processor.getSettingsSlots();
        for (const auto& e : slots.getEntries (slot))
            ids.push_back (e.parameterId);
        return ids;
    }

    // Returns the normalised value. ADD_FAILURE marks the test failed but lets it go on; the -1
    // lies outside 0..1, so a later comparison fails as well.
    float entryOf (int slot, const juce::String& id) const
    {
        const auto slots = processor.getSettingsSlots();
        for (const auto& e : slots.getEntries (slot))
            if (e.parameterId == id)
                return e.value;
        ADD_FAILURE() << "slot " << slot << " holds no " << id;
        return -1.0f;
    }

    /** Every parameter ID but `bypass`, in parameter order: what a captured slot holds. */
    std::vector<juce::String> capturedIds() const
    {
        std::vector<juce::String> ids;
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); withId->getParameterID() != "bypass")
                ids.push_back (withId->getParameterID());
        return ids;
    }

    // Runs one watcher tick by hand, so the preset's values are in place on return without waiting
    // for a running timer.
    void choosePreset (int index)
    {
        params.setPlain ("preset", static_cast<float> (index));
        processor.timerCallback();
    }

    // Declared before `params`, which is built from it: members are initialised in declaration
    // order.
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
};
} // namespace

TEST_F (Slots, ANewInstanceHasBothSlotsEmptyAndAActive)
{
    const auto slots = processor.getSettingsSlots();
    EXPECT_EQ (slots.getActive(), 0);
    EXPECT_EQ (processor.getActiveSlot(), 0);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_FALSE (slots.isValid (s));
        EXPECT_TRUE (slots.getEntries (s).isEmpty());
    }
    EXPECT_EQ (slots.getExcludedIds(), juce::StringArray { "bypass" });
}

TEST_F (Slots, FirstPressOfBCopiesAAndChangesNothing)
{
    params.setPlain ("separation", 81.0f);
    const auto before = params.all();
    ParameterEventLog log (processor);

    processor.selectSlot (1);

    EXPECT_TRUE (log.events.empty());
    EXPECT_TRUE (sameSettings (params.all(), before));
    const auto slots = processor.getSettingsSlots();
    EXPECT_EQ (slots.getActive(), 1);
    ASSERT_TRUE (slots.isValid (0));
    ASSERT_TRUE (slots.isValid (1));
    // The vectors compare in order, so this checks the sequence of entries as well as which IDs
    // are there.
    EXPECT_EQ (idsIn (0), capturedIds());
    EXPECT_EQ (idsIn (0).size(), 34u);
    EXPECT_EQ (idsIn (1), idsIn (0));
    for (int i = 0; i < slots.getEntries (0).size(); ++i)
        EXPECT_EQ (slots.getEntries (1)[i].value, slots.getEntries (0)[i].value);
    EXPECT_FLOAT_EQ (entryOf (0, "separation"), params["separation"].convertTo0to1 (81.0f));
}

TEST_F (Slots, RecallSendsOnlyTheChangedValuesEachAsOneGesture)
{
    processor.selectSlot (1);
    // The press above captured A with separation 40 and monitor 0. These two edits belong to B and
    // are stored only when B is left.
    params.setPlain ("separation", 77.0f);
    params.setPlain ("monitor", 3.0f);
    ParameterEventLog log (processor);

    processor.selectSlot (0);

    const float separationA = params["separation"].convertTo0to1 (40.0f);
    const std::vector<ParameterEventLog::Event> expected {
        { Kind::begin, "monitor", 0.0f },
        { Kind::change, "monitor", 0.0f },
        { Kind::end, "monitor", 0.0f },
        { Kind::begin, "separation", 0.0f },
        { Kind::change, "separation", separationA },
        { Kind::end, "separation", 0.0f },
    };
    // Only two of the 34 entries differ from the live values, so six events are expected, in this
    // order. Begin and end events carry 0 as their value.
    EXPECT_EQ (log.events, expected);
    EXPECT_EQ (processor.getActiveSlot(), 0);
    EXPECT_NEAR (params.plain ("separation"), 40.0f, 1e-4f);
    // Leaving B captured it first: 77 is stored normalised, and monitor 3, the top of its range,
    // as 1.0.
    EXPECT_FLOAT_EQ (entryOf (1, "separation"), params["separation"].convertTo0to1 (77.0f));
    EXPECT_FLOAT_EQ (entryOf (1, "monitor"), 1.0f);

    log.events.clear();
    processor.selectSlot (1);
    EXPECT_NEAR (params.plain ("separation"), 77.0f, 1e-4f);
    EXPECT_EQ (params.plain ("monitor"), 3.0f);
    EXPECT_EQ (log.gestureCount(), 2);
}

TEST_F (Slots, PressingTheActiveSlotDoesNothing)
{
    params.setPlain ("separation", 66.0f);
    ParameterEventLog log (processor);

    // A is already active, so no switch takes place, and without a switch nothing is captured
    // either: slot A stays invalid despite the edit.
    processor.selectSlot (0);
    processor.selectSlot (-5); // clamped to A

    EXPECT_TRUE (log.events.empty());
    const auto slots = processor.getSettingsSlots();
    EXPECT_FALSE (slots.isValid (0)) << "nothing was captured";
    EXPECT_TRUE (slots.getEntries (0).isEmpty());
    EXPECT_EQ (slots.getActive(), 0);
}

TEST_F (Slots, CopyMakesTheOtherSlotAnExactCopyAndKeepsTheActiveOne)
{
    params.setPlain ("separation", 77.0f);
    params.setPlain ("lfeMode", 1.0f);
    ParameterEventLog log (processor);

    processor.copyActiveToOther();

    EXPECT_TRUE (log.events.empty());
    const auto slots = processor.getSettingsSlots();
    EXPECT_EQ (slots.getActive(), 0);
    ASSERT_TRUE (slots.isValid (1));
    ASSERT_EQ (idsIn (1), idsIn (0));
    for (int i = 0; i < slots.getEntries (0).size(); ++i)
        EXPECT_EQ (slots.getEntries (1)[i].value, slots.getEntries (0)[i].value);

    // B now recalls what A had at the copy, not the defaults.
    params.setPlain ("separation", 10.0f);
    // Leaving A captures its 10 into slot A only; B still holds the 77 from the copy.
    processor.selectSlot (1);
    EXPECT_NEAR (params.plain ("separation"), 77.0f, 1e-4f);
    EXPECT_EQ (params.plain ("lfeMode"), 1.0f);
}

TEST_F (Slots, BypassIsNeverStoredNorRecalled)
{
    params.setPlain ("bypass", 1.0f);
    processor.selectSlot (1);
    EXPECT_EQ (params.plain ("bypass"), 1.0f);

    // A was captured while bypass was on. If the slot held it, going back to A would turn bypass
    // on again.
    params.setPlain ("bypass", 0.0f);
    processor.selectSlot (0);
    EXPECT_EQ (params.plain ("bypass"), 0.0f);

    params.setPlain ("bypass", 1.0f);
    processor.copyActiveToOther();
    processor.selectSlot (1);
    EXPECT_EQ (params.plain ("bypass"), 1.0f);

    for (int s = 0; s < 2; ++s)
        for (const auto& id : idsIn (s))
            EXPECT_NE (id, "bypass") << "slot " << s;
}

TEST_F (Slots, EditsMadeAfterAPresetSurviveSwitchingAwayAndBack)
{
    choosePreset (3); // "Wide Cinematic" in A
    params.setPlain ("separation", 12.0f);
    params.setPlain ("lfeGain", -3.0f);
    params.setPlain ("centerMode", 2.0f);
    params.setPlain ("heightHighCut", 9000.0f);
    const auto editedA = params.all();

    processor.selectSlot (1);
    choosePreset (4); // "Ambient Bloom" in B, then edited too
    params.setPlain ("decorrelation", 33.0f);
    params.setPlain ("rearLevel", 22.0f);
    const auto editedB = params.all();

    processor.selectSlot (0);
    // The recall moves the preset parameter from 4 back to 3. A watcher that took this for a new
    // choice would load preset 3 over edits such as separation 12; the second tick catches one
    // that reacts late.
    processor.timerCallback();
    processor.timerCallback();
    EXPECT_TRUE (sameSettings (params.all(), editedA));
    EXPECT_EQ (params.plain ("separation"), 12.0f);
    EXPECT_EQ (params.plain ("preset"), 3.0f);

    processor.selectSlot (1);
    processor.timerCallback();
    EXPECT_TRUE (sameSettings (params.all(), editedB));
    EXPECT_EQ (params.plain ("preset"), 4.0f);

    // The watcher still applies a preset that the user picks after the switch.
    choosePreset (2);
    EXPECT_EQ (params.plain ("separation"), 24.0f);
}
