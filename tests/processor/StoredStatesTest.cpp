// States saved by an earlier build (tests/fuzz/corpus, written by state_seed_writer) load
// with everything they held: a project saved today must open in every later build.
#include "ParameterEventLog.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

namespace
{
// A file that cannot be read leaves the block empty; the load test's size assertion turns that
// into a failure.
juce::MemoryBlock storedState (const char* fileName)
{
    juce::MemoryBlock block;
    juce::File (HALVANE_STORED_STATES_DIR).getChildFile (fileName).loadFileAsData (block);
    return block;
}

struct StoredCase
{
    const char* fileName;
    // Only the telling parameters of each file are listed; the text comparison at the end of the
    // load test covers the rest.
    std::vector<std::pair<const char*, float>> plainValues;
    bool uiExpanded;
    // Slots are numbered 0 and 1, so the other one is 1 - activeSlot: with slot 1 active, slot 0
    // is checked against otherSlotValid.
    int activeSlot;
    bool otherSlotValid;
};

const StoredCase storedCases[] {
    { "new-instance.state", { { "separation", 40.0f }, { "preset", 0.0f }, { "lfeMode", 2.0f } }, false, 0, false },
    { "preset-edited-expanded.state",
      { { "preset", 3.0f }, { "separation", 12.0f }, { "monitor", 3.0f }, { "centerMode", 1.0f }, { "lfeGain", 2.0f }, { "rearHighCut", 18000.0f } },
      true,
      0,
      false },
    { "slot-b-active.state", { { "outputGain", -6.0f }, { "lfeMode", 0.0f }, { "rearHighCut", 5000.0f } }, false, 1, true },
    { "every-value-at-its-top.state",
      { { "preset", 10.0f }, { "bypass", 1.0f }, { "outputGain", 12.0f }, { "ambienceLevel", 150.0f }, { "lfePhase", 180.0f } },
      false,
      0,
      true },
};
} // namespace

TEST (StoredStates, LoadWithTheirParametersSlotsAndView)
{
    for (const auto& c : storedCases)
    {
        SCOPED_TRACE (c.fileName);
        const auto block = storedState (c.fileName);
        ASSERT_GT (block.getSize(), 9u);

        BrellwickHalvaneUpmixProcessor processor;
        stateblocks::restore (processor, block);
        // Called by hand before any value is read, so that a preset applied a second time would
        // overwrite edits such as separation 12 under preset 3 and fail the checks below.
        processor.timerCallback(); // a restored preset is not applied again

        ParameterAccess params { processor };
        for (const auto& [id, value] : c.plainValues)
            EXPECT_NEAR (params.plain (id), value, 1e-3f) << id;
        EXPECT_EQ (processor.uiExpanded.load(), c.uiExpanded);
        const auto slots = processor.getSettingsSlots();
        EXPECT_EQ (slots.getActive(), c.activeSlot);
        EXPECT_TRUE (slots.isValid (c.activeSlot));
        EXPECT_EQ (slots.isValid (1 - c.activeSlot), c.otherSlotValid);
        // Compares the whole state as text, so a parameter or slot value missing from the table
        // still counts if it changes on the way through.
        EXPECT_EQ (stateblocks::textOf (stateblocks::saved (processor)), stateblocks::textOf (block)) << "saved again unchanged";
    }
}

TEST (StoredStates, TheInactiveSlotOfAStoredStateRecallsItsOwnValues)
{
    BrellwickHalvaneUpmixProcessor processor;
    stateblocks::restore (processor, storedState ("slot-b-active.state"));
    // The file was saved with slot 1 active, where lfeMode is 0 and rearHighCut 5000. Reading 2
    // and 16000 after this call shows that the values came from slot 0; outputGain is -6 on both
    // sides of the switch.
    processor.selectSlot (0);

    ParameterAccess params { processor };
    EXPECT_EQ (params.plain ("lfeMode"), 2.0f);
    EXPECT_EQ (params.plain ("rearHighCut"), 16000.0f);
    EXPECT_EQ (params.plain ("outputGain"), -6.0f);
}
