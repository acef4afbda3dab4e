// Restoring hand-made and saved state blocks: what is taken, what is defaulted, what is kept.
#include "ParameterEventLog.h"
#include "ProcessorHarness.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace stateblocks;

namespace
{
/** A processor whose parameters, slots and view flag are all away from a new instance's. */
class Restore : public ::testing::Test
{
protected:
    // Leaves B active. Separation 66 and monitor 1 are set before the switch, so both slots hold
    // them; lfeGain -5 comes after it and lives only in the parameter until B is next captured.
    void SetUp() override
    {
        params.setPlain ("separation", 66.0f);
        params.setPlain ("monitor", 1.0f);
        processor.selectSlot (1);
        params.setPlain ("lfeGain", -5.0f);
        processor.uiExpanded = true;
    }

    // Gives the normalised entry, or -1 when the slot has none, which then fails the caller's
    // comparison with a 0..1 value.
    float entryOf (int slot, const juce::String& id) const
    {
        const auto slots = processor.getSettingsSlots();
        for (const auto& e : slots.getEntries (slot))
            if (e.parameterId == id)
                return e.value;
        return -1.0f;
    }

    // Slots store 0..1 while the PARAM values and most checks use real units: separation 12
    // becomes 0.12.
    float normalised (const char* id, float plain) const { return params[id].convertTo0to1 (plain); }

    /** A state with the given parameters and an "AB" element holding `abChildren`. */
    static juce::MemoryBlock withSlots (std::initializer_list<std::pair<const char*, juce::String>> values,
                                        std::function<void (juce::XmlElement&)> fillAb)
    {
        auto root = parametersXml (values);
        // The new element belongs to `root`; the callback only borrows it to add attributes and
        // children. Slot values written there are normalised, unlike those in `values`.
        fillAb (*root->createNewChildElement ("AB"));
        return blockOf (*root);
    }

    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
};
} // namespace

TEST_F (Restore, ASavedStateBringsBackParametersSlotsAndTheViewFlag)
{
    // B is active, so this makes A a copy of B with lfeGain -5. The directWidth edit after it is
    // captured into B alone when A is selected, which leaves A's settings live.
    processor.copyActiveToOther();
    params.setPlain ("directWidth", 90.0f);
    processor.selectSlot (0);
    const auto before = params.all();
    const auto block = saved (processor);

    BrellwickHalvaneUpmixProcessor fresh;
    restore (fresh, block);

    EXPECT_TRUE (sameSettings (ParameterAccess { fresh }.all(), before));
    EXPECT_TRUE (fresh.uiExpanded);
    EXPECT_EQ (fresh.getActiveSlot(), 0);
    EXPECT_EQ (textOf (saved (fresh)), textOf (block)) << "saving again gives the same block";

    // Recalls B from the restored block, showing that the inactive slot came across along with the
    // live parameters.
    fresh.selectSlot (1);
    EXPECT_NEAR (ParameterAccess { fresh }.plain ("directWidth"), 90.0f, 1e-4f);
    EXPECT_NEAR (ParameterAccess { fresh }.plain ("lfeGain"), -5.0f, 1e-4f);
}

TEST_F (Restore, WithoutAbBothSlotsAreInvalidAndAIsCapturedFromTheParameters)
{
    // SetUp left both slots valid and B active, so the checks below show that the old slots are
    // dropped and not merged.
    restore (processor, blockOf (*parametersXml ({ { "separation", "12" } })));

    EXPECT_EQ (params.plain ("separation"), 12.0f);
    EXPECT_FALSE (processor.uiExpanded) << "absent view flag reads as compact";
    const auto slots = processor.getSettingsSlots();
    EXPECT_EQ (slots.getActive(), 0);
    EXPECT_TRUE (slots.isValid (0));
    EXPECT_FALSE (slots.isValid (1));
    EXPECT_EQ (slots.getEntries (0).size(), 34);
    EXPECT_FLOAT_EQ (entryOf (0, "separation"), normalised ("separation", 12.0f));
}

TEST_F (Restore, ActiveSevenMakesBActiveWithoutRecallingIt)
{
    ParameterEventLog log (processor);
    restore (processor, withSlots ({ { "separation", "12" } }, [] (juce::XmlElement& ab) {
                 // 7 is limited to slot 1. The stored 0.9 would be separation 90 if it were
                 // recalled; instead the active slot is captured afresh from the parameters, so
                 // its one entry gives way to 34, with separation at 0.12.
                 ab.setAttribute ("active", 7);
                 auto* b = ab.createNewChildElement ("SLOT");
                 b->setAttribute ("index", 1);
                 b->setAttribute ("valid", 1);
                 b->setAttribute ("separation", 0.9);
             }));

    EXPECT_EQ (processor.getActiveSlot(), 1);
    EXPECT_EQ (params.plain ("separation"), 12.0f) << "the restored parameters win over the stored slot";
    EXPECT_FLOAT_EQ (entryOf (1, "separation"), normalised ("separation", 12.0f));
    EXPECT_EQ (processor.getSettingsSlots().getEntries (1).size(), 34);
    EXPECT_EQ (log.gestureCount(), 0);
}

TEST_F (Restore, IndexMinusThreeFillsSlotA)
{
    restore (processor, withSlots ({}, [] (juce::XmlElement& ab) {
                 // B is made active so that the capture of the active slot does not overwrite the
                 // two entries read into A.
                 ab.setAttribute ("active", 1);
                 auto* a = ab.createNewChildElement ("SLOT");
                 a->setAttribute ("index", -3);
                 a->setAttribute ("valid", 1);
                 a->setAttribute ("separation", 0.9);
                 a->setAttribute ("monitor", 1.0);
             }));

    const auto slots = processor.getSettingsSlots();
    ASSERT_TRUE (slots.isValid (0));
    // The index and valid attributes describe the slot and do not become entries; the rest keep
    // their written order.
    ASSERT_EQ (slots.getEntries (0).size(), 2);
    EXPECT_EQ (slots.getEntries (0)[0].parameterId, "separation");
    EXPECT_FLOAT_EQ (slots.getEntries (0)[0].value, 0.9f);
    EXPECT_EQ (slots.getEntries (0)[1].parameterId, "monitor");

    // Parameters the slot does not hold are left as they are on recall.
    params.setPlain ("lfeLpf", 100.0f);
    processor.selectSlot (0);
    EXPECT_NEAR (params.plain ("separation"), 90.0f, 1e-4f);
    EXPECT_EQ (params.plain ("monitor"), 3.0f);
    EXPECT_EQ (params.plain ("lfeLpf"), 100.0f);
}

TEST_F (Restore, SlotEntriesForUnknownOrExcludedParametersAreKeptAndSkippedOnRecall)
{
    restore (processor, withSlots ({}, [] (juce::XmlElement& ab) {
                 // A is the active slot, so B keeps just these three entries and is not captured
                 // over.
                 ab.setAttribute ("active", 0);
                 auto* b = ab.createNewChildElement ("SLOT");
                 b->setAttribute ("index", 1);
                 b->setAttribute ("valid", 1);
                 b->setAttribute ("noSuchParameter", 0.5);
                 b->setAttribute ("separation", 0.2);
                 b->setAttribute ("bypass", 1.0);
             }));
    ASSERT_EQ (processor.getSettingsSlots().getEntries (1).size(), 3);
    ParameterEventLog log (processor);

    processor.selectSlot (1);

    EXPECT_EQ (log.changedIds(), std::vector<juce::String> { "separation" }) << "bypass is never recalled, even from a stored slot";
    EXPECT_EQ (params.plain ("bypass"), 0.0f);
    EXPECT_NEAR (params.plain ("separation"), 20.0f, 1e-4f);
    // Recall reads the slot without pruning it, so the unknown ID is still first.
    EXPECT_EQ (processor.getSettingsSlots().getEntries (1)[0].parameterId, "noSuchParameter");
}

TEST_F (Restore, OutOfRangeValuesAreLimitedByTheParametersAndNonNumbersIgnored)
{
    // Known values set beforehand, so the checks below can tell that "nan" and "-inf" left them
    // alone.
    params.setPlain ("lfePhase", 45.0f);
    params.setPlain ("lfeLpf", 95.0f);
    // dropVox is turned on here so that its stored -0.5 has something to turn off on recall.
    restore (processor, withSlots ({ { "directWidth", "250" }, { "lfePhase", "nan" }, { "lfeLpf", "-inf" }, { "dropVox", "1" } }, [] (juce::XmlElement& ab) {
                 ab.setAttribute ("active", 0);
                 auto* b = ab.createNewChildElement ("SLOT");
                 b->setAttribute ("index", 1);
                 b->setAttribute ("valid", 1);
                 b->setAttribute ("separation", 1.7);
                 b->setAttribute ("outputGain", -0.5);
                 b->setAttribute ("monitor", "nan");
                 b->setAttribute ("lfeGain", "inf");
                 b->setAttribute ("kill", 1.7);
                 b->setAttribute ("dropVox", -0.5);
             }));

    EXPECT_EQ (params.plain ("directWidth"), 100.0f);
    EXPECT_EQ (params.plain ("lfePhase"), 45.0f) << "a value that is not a finite number leaves the parameter as it was";
    EXPECT_EQ (params.plain ("lfeLpf"), 95.0f);
    const float monitorBefore = params.plain ("monitor"), lfeGainBefore = params.plain ("lfeGain");
    const auto entries = processor.getSettingsSlots().getEntries (1);
    ASSERT_EQ (entries.size(), 4) << "entries that are not finite numbers are dropped";
    EXPECT_FLOAT_EQ (entries[0].value, 1.7f) << "kept as stored; the parameter limits it";

    processor.selectSlot (1);
    // 1.7 ends at the top of the range, 100, and -0.5 at the bottom, -24.
    EXPECT_EQ (params.plain ("separation"), 100.0f);
    EXPECT_EQ (params.plain ("outputGain"), -24.0f);
    // A switch does not limit its own value: the recall hands it the nearest end of 0..1.
    EXPECT_EQ (params["kill"].getValue(), 1.0f);
    EXPECT_EQ (params["dropVox"].getValue(), 0.0f);
    EXPECT_EQ (params.plain ("monitor"), monitorBefore);
    EXPECT_EQ (params.plain ("lfeGain"), lfeGainBefore);
    // Looks at the whole parameter set, since a NaN or infinity could have come in through either
    // the PARAM values or the slot.
    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST_F (Restore, TheViewFlagIsReadAsABool)
{
    const std::pair<const char*, bool> cases[] { { "1", true }, { "0", false }, { "true", true }, { "", false } };
    for (const auto& [text, expected] : cases)
    {
        auto root = parametersXml ({});
        if (*text != 0)
            root->setAttribute ("uiExpanded", text);
        // Starts from the opposite value, so a restore that leaves the flag alone fails each case.
        processor.uiExpanded = ! expected;
        restore (processor, blockOf (*root));
        EXPECT_EQ (processor.uiExpanded.load(), expected) << "uiExpanded=\"" << text << "\"";
    }
}

TEST_F (Restore, ARestoredPresetKeepsItsStoredValues)
{
    restore (processor, blockOf (*parametersXml ({ { "preset", "3" }, { "separation", "12" }, { "lfeGain", "-1" } })));
    // Restoring moves the preset parameter to 3, yet the watcher must not load that preset over
    // the stored 12 and -1. Two ticks also catch a late reaction.
    processor.timerCallback();
    processor.timerCallback();

    EXPECT_EQ (params.plain ("preset"), 3.0f);
    EXPECT_EQ (params.plain ("separation"), 12.0f);
    EXPECT_EQ (params.plain ("lfeGain"), -1.0f);
}

TEST_F (Restore, TheRootMatchesWithoutRegardToCaseAndIsSavedAsWritten)
{
    auto root = parametersXml ({ { "separation", "12" } });
    root->setTagName ("parameters");
    restore (processor, blockOf (*root));

    EXPECT_EQ (params.plain ("separation"), 12.0f);
    // find is case-sensitive, so a root saved back in lower case would fail.
    EXPECT_NE (textOf (saved (processor)).find ("<PARAMETERS "), std::string::npos);
}

TEST_F (Restore, ALengthFieldBeyondTheDataReadsTheTextToItsEnd)
{
    auto block = blockOf (*parametersXml ({ { "separation", "12" } }));
    // The field now claims 1000 bytes more than the whole block, so reading has to stop at the
    // data that is there.
    writeLittleEndian32 (block, 4, static_cast<std::uint32_t> (block.getSize() + 1000));
    restore (processor, block);
    EXPECT_EQ (params.plain ("separation"), 12.0f);
}

TEST (RestoreAndTheEngine, ARestoreBetweenBlocksReachesTheEngineByTheNextBlock)
{
    ProcessorHarness harness;
    harness.prepare();
    const auto programme = makeProgramme (2, 512);
    harness.render (programme, 512);
    // The engine runs on the default 40 before the restore, so the 12 below can only come from the
    // restored state.
    ASSERT_EQ (harness.processor->getEngine().settings().separation, 40.0f);

    restore (*harness.processor, blockOf (*parametersXml ({ { "separation", "12" }, { "lfeLpf", "100" } })));
    // The engine is checked only after this block, because while audio is running the next block
    // is what hands restored values over.
    harness.render (programme, 512);

    EXPECT_EQ (harness.processor->getEngine().settings().separation, 12.0f);
    EXPECT_EQ (harness.processor->getEngine().settings().lfeLpf, 100.0f);
}

TEST (RestoreAndTheEngine, WithNoProcessingARestoreRefreshesTheEngineAtOnce)
{
    for (bool releasedAfterPlaying : { false, true })
    {
        // A new harness for each pass, so the engine has not yet seen 12.
        ProcessorHarness harness;
        if (releasedAfterPlaying)
        {
            harness.prepare();
            harness.processor->releaseResources();
        }
        // No block is rendered afterwards, so the restore itself has to pass the settings on, both
        // before any prepare and after a release.
        restore (*harness.processor, blockOf (*parametersXml ({ { "separation", "12" } })));
        EXPECT_EQ (harness.processor->getEngine().settings().separation, 12.0f) << "released after playing: " << releasedAfterPlaying;
    }
}
