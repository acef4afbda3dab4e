/*
 * Each test builds a bare processor that is never prepared or given audio, and checks what it
 * answers straight after construction. Together they pin the fixed replies to the host, the single
 * program that can't be changed, the editor's link to its processor, and the meter values shown
 * until processing starts.
 */
#include "ProcessorHarness.h"

TEST (ProcessorIdentity, AnswersTheHostsFixedQueries)
{
    BrellwickHalvaneUpmixProcessor processor;
    EXPECT_EQ (processor.getName(), "Brellwick Halvane Upmix");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The bypass parameter is an ordinary one that processBlock acts on; it is not handed to the
    // host as its designated bypass control.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    // In milliseconds, and already set by the constructor, with no prepareToPlay needed.
    EXPECT_EQ (processor.getTimerInterval(), 83);
    EXPECT_FALSE (processor.uiExpanded);
}

TEST (ProcessorIdentity, ProgramCallsChangeNothing)
{
    BrellwickHalvaneUpmixProcessor processor;
    // Index 3 lies beyond the only program and must be ignored rather than stored.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorIdentity, CreatesAnEditorForItself)
{
    BrellwickHalvaneUpmixProcessor processor;
    // The caller owns the editor. Declared after the processor, it is destroyed first, as an
    // editor must be gone before its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}

TEST (PublishedMetersBeforeTheFirstBlock, ShowTheIdleReadings)
{
    BrellwickHalvaneUpmixProcessor processor;
    const auto& m = processor.getPublishedMeters();
    EXPECT_TRUE (m.qcPass.load());
    EXPECT_EQ (m.ituMatchPercent.load(), 100.0f);
    EXPECT_EQ (m.foldMatchPercent.load(), 100.0f);
    EXPECT_EQ (m.frontCorrelation.load(), 1.0f);
    EXPECT_EQ (m.monoCompatibility.load(), 1.0f);
    EXPECT_EQ (m.unityResidualDb.load(), -240.0f);
    EXPECT_EQ (m.downmixErrorDb.load(), 0.0f);
    // A placeholder rate, replaced once prepareToPlay publishes the host's own.
    EXPECT_EQ (m.sampleRate.load(), 48000.0);
    EXPECT_EQ (m.latencySamples.load(), 0);
    for (const auto& level : m.bedPeakDb)
        EXPECT_EQ (level.load(), -200.0f);
    for (const auto& level : m.bedRmsDb)
        EXPECT_EQ (level.load(), -200.0f);
    for (const auto& level : m.inputPeakDb)
        EXPECT_EQ (level.load(), -200.0f);
    for (const auto& level : m.stemPeakDb)
        EXPECT_EQ (level.load(), -200.0f);
    EXPECT_EQ (m.lfePeakDb.load(), -200.0f);
    EXPECT_EQ (m.bedMaxPeakDb.load(), -200.0f);
    EXPECT_EQ (m.heightRatioDb.load(), -200.0f);
    // One check covers the three flags: if any of them is set, it fails.
    EXPECT_FALSE (m.directBusActive.load() || m.ambienceBusActive.load() || m.lfeBusActive.load());
}
