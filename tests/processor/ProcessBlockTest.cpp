/*
 * Audio is pushed through the processor as a host would do it, and the output channels, engine
 * state and published meters are checked afterwards. The harness builds each in-place buffer from
 * the current bus layout, with input in the first channels and a nonzero fill in the rest, so
 * output that the processor fails to write shows up. Many tests run a second processor as
 * reference and compare the two channel by channel. The cases cover bypass, empty blocks,
 * preparation, layout changes between blocks, and buffers longer or narrower than announced.
 */
#include "ProcessorHarness.h"

namespace
{
using Set = juce::AudioChannelSet;

constexpr int blockSize = 256;

// Demands exact zero, so even a tiny residue counts as sound.
bool isSilent (const juce::AudioBuffer<float>& buffer, int channel)
{
    return peakOf (buffer.getReadPointer (channel), buffer.getNumSamples()) == 0.0f;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// The ASSERT lines leave only this helper; the calling test carries on. Both buffers may be wider
// than numChannels, and the surplus is ignored.
void expectSameChannels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels)
{
    ASSERT_GE (a.getNumChannels(), numChannels);
    ASSERT_GE (b.getNumChannels(), numChannels);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < numChannels; ++c)
        EXPECT_LT (maxAbsDifference (a.getReadPointer (c), b.getReadPointer (c), a.getNumSamples()), 1e-6f) << "channel " << c;
}

/** A prepared processor with every stem bus enabled. */
class ProcessBlock : public ::testing::Test
{
protected:
    // Seventeen channels in bus order: the bed in 0 to 11, direct in 12 and 13, ambience in 14 and
    // 15, and LFE in 16.
    ProcessorHarness harness { ProcessorHarness::withAllStems() };
    // Exactly four blocks of signal, so blockAt accepts indices 0 to 3.
    juce::AudioBuffer<float> programme = makeProgramme (2, 4 * blockSize);

    void SetUp() override { harness.prepare (44100.0, blockSize); }

    // The width is taken from the layout at the time of the call, so a block has to be made after
    // any layout change it is meant for.
    juce::AudioBuffer<float> blockAt (int index) { return harness.makeBuffer (programme, index * blockSize, blockSize); }
};
} // namespace

// Channels 2 to 16 start out filled with 0.75, so their silence proves that bypass clears them.
// The fronts must match the input exactly, with no gain or rounding applied.
TEST_F (ProcessBlock, BypassCopiesTheInputToTheFrontsAndSilencesEverythingElse)
{
    harness.setPlain ("bypass", 1.0f);
    auto block = blockAt (0);
    harness.process (block);

    ASSERT_EQ (block.getNumChannels(), 17);
    EXPECT_EQ (maxAbsDifference (block.getReadPointer (0), programme.getReadPointer (0), blockSize), 0.0f);
    EXPECT_EQ (maxAbsDifference (block.getReadPointer (1), programme.getReadPointer (1), blockSize), 0.0f);
    for (int c = 2; c < 17; ++c)
        EXPECT_TRUE (isSilent (block, c)) << "channel " << c;
}

TEST_F (ProcessBlock, BypassLeavesTheEngineAloneButPublishesBusStateAndRate)
{
    harness.setPlain ("bypass", 1.0f);
    // A marker value: had the engine taken on the settings during bypass, its output gain would
    // read -12 instead of 0.
    harness.setPlain ("outputGain", -12.0f);
    auto block = blockAt (0);
    harness.process (block);

    const auto& engine = harness.processor->getEngine();
    EXPECT_EQ (engine.settings().outputGain, 0.0f) << "no settings reached the engine";
    EXPECT_EQ (engine.meters().inputPeakDb[0], -200.0f) << "the engine processed nothing";

    // The bus flags and rate are published even though the engine did not run, while the peak
    // meter keeps its idle -200.
    const auto& published = harness.processor->getPublishedMeters();
    EXPECT_TRUE (published.directBusActive.load());
    EXPECT_TRUE (published.ambienceBusActive.load());
    EXPECT_TRUE (published.lfeBusActive.load());
    EXPECT_EQ (published.sampleRate.load(), 44100.0);
    EXPECT_EQ (published.latencySamples.load(), 0);
    EXPECT_EQ (published.inputPeakDb[0].load(), -200.0f);
}

// The second block is silent, so meters that followed the input would drop. Unchanged readings
// show that bypass holds the last processed ones.
TEST_F (ProcessBlock, BypassedBlocksRepublishTheLastProcessedMeters)
{
    auto first = blockAt (0);
    harness.process (first);
    const auto& published = harness.processor->getPublishedMeters();
    const float inputPeakAfterProcessing = published.inputPeakDb[0].load();
    const float stemPeakAfterProcessing = published.stemPeakDb[0].load();
    // Rules out the idle -200, without which the equality checks below could pass on meters that
    // had never moved.
    ASSERT_GT (inputPeakAfterProcessing, -100.0f);
    ASSERT_GT (stemPeakAfterProcessing, -100.0f);

    harness.setPlain ("bypass", 1.0f);
    juce::AudioBuffer<float> silent (17, blockSize);
    silent.clear();
    harness.process (silent);
    EXPECT_EQ (published.inputPeakDb[0].load(), inputPeakAfterProcessing);
    EXPECT_EQ (published.stemPeakDb[0].load(), stemPeakAfterProcessing);
}

// One processor gets block 0, two bypassed blocks, then block 3; the reference gets only blocks 0
// and 3. Equal output means that bypass neither advances nor resets the engine's state.
TEST_F (ProcessBlock, LeavingBypassResumesTheEngineWhereItStopped)
{
    ProcessorHarness neverBypassed { ProcessorHarness::withAllStems() };
    neverBypassed.prepare (44100.0, blockSize);

    auto a0 = blockAt (0), b0 = blockAt (0);
    harness.process (a0);
    neverBypassed.process (b0);

    harness.setPlain ("bypass", 1.0f);
    for (int i = 1; i < 3; ++i)
    {
        auto skipped = blockAt (i);
        harness.process (skipped);
    }
    harness.setPlain ("bypass", 0.0f);

    auto a3 = blockAt (3), b1 = blockAt (3);
    harness.process (a3);
    neverBypassed.process (b1);
    expectSameChannels (a3, b1, 17);
}

// The single input must not be copied to the right front as well. Channel 1 arrives holding the
// fill value, so it has to be cleared along with the other ten.
TEST (ProcessBlockMono, BypassFeedsOnlyTheLeftFront)
{
    ProcessorHarness harness (ProcessorHarness::layoutOf (Set::mono(), Set::create7point1point4()));
    harness.prepare (48000.0, blockSize);
    harness.setPlain ("bypass", 1.0f);
    const auto programme = makeProgramme (1, blockSize);
    auto block = harness.makeBuffer (programme, 0, blockSize);
    // The buffer is as wide as the larger side, here the 12-channel bed; the stem buses are
    // disabled.
    ASSERT_EQ (block.getNumChannels(), 12);
    harness.process (block);

    EXPECT_EQ (maxAbsDifference (block.getReadPointer (0), programme.getReadPointer (0), blockSize), 0.0f);
    for (int c = 1; c < 12; ++c)
        EXPECT_TRUE (isSilent (block, c)) << "channel " << c;
}

// The same reference is read before and after a real block. The later change shows that the idle
// readings came from the empty block being skipped, not from meters that never update.
TEST_F (ProcessBlock, AnEmptyBlockPublishesNothing)
{
    const auto& published = harness.processor->getPublishedMeters();
    juce::AudioBuffer<float> empty (17, 0);
    harness.process (empty);
    EXPECT_FALSE (published.directBusActive.load());
    EXPECT_EQ (published.inputPeakDb[0].load(), -200.0f);

    auto block = blockAt (0);
    harness.process (block);
    EXPECT_TRUE (published.directBusActive.load());
    EXPECT_GT (published.inputPeakDb[0].load(), -100.0f);
}

// No block is processed, so the rate must already be published by prepareToPlay itself. Block
// sizes from a single sample upwards are tried, and latency must stay 0 for each.
TEST (PrepareToPlay, PreparesTheEngineAtTheHostRateForAnyBlockSize)
{
    struct Case
    {
        double sampleRate;
        int hostBlock;
    };
    for (const auto& c : { Case { 48000.0, 16 }, Case { 44100.0, 1 }, Case { 96000.0, 31 }, Case { 48000.0, 32 }, Case { 88200.0, 480 } })
    {
        BrellwickHalvaneUpmixProcessor processor;
        processor.prepareToPlay (c.sampleRate, c.hostBlock);
        const auto& engine = processor.getEngine();
        EXPECT_TRUE (engine.isPrepared());
        EXPECT_EQ (engine.getSampleRate(), c.sampleRate);
        EXPECT_EQ (processor.getPublishedMeters().sampleRate.load(), c.sampleRate);
        EXPECT_EQ (processor.getLatencySamples(), 0);
    }
}

TEST_F (ProcessBlock, AStemBusTheHostDisablesIsInactiveFromTheNextBlock)
{
    auto first = blockAt (0);
    harness.process (first);
    const auto& published = harness.processor->getPublishedMeters();
    // Establishes that the bus was active and its share excluded, so the later false readings are
    // a real change.
    ASSERT_TRUE (harness.processor->getEngine().settings().directBusActive);
    ASSERT_TRUE (published.directExcluded.load());

    // There is no second prepare here, so the next block alone has to pick up the new layout.
    ASSERT_TRUE (harness.processor->setBusesLayout (
        ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4(), Set::disabled(), Set::stereo(), Set::mono())));
    auto next = blockAt (1);
    // Two fewer than before: 12 for the bed, 2 for ambience and 1 for LFE.
    ASSERT_EQ (next.getNumChannels(), 15);
    harness.process (next);

    EXPECT_FALSE (harness.processor->getEngine().settings().directBusActive);
    EXPECT_TRUE (harness.processor->getEngine().settings().ambienceBusActive);
    EXPECT_FALSE (published.directBusActive.load());
    EXPECT_FALSE (published.directExcluded.load()) << "the direct share is back in the bed";
    EXPECT_TRUE (published.ambienceExcluded.load());
}

// Both are prepared for 64 samples. One then gets 32 blocks of 64 and the other a single block of
// 2048, and the results must agree on all 17 channels.
TEST (HostMisbehaviour, ABlockLongerThanAnnouncedGivesTheSameOutputAsShortOnes)
{
    const auto programme = makeProgramme (2, 2048);
    ProcessorHarness announced { ProcessorHarness::withAllStems() };
    ProcessorHarness oversize { ProcessorHarness::withAllStems() };
    announced.prepare (48000.0, 64);
    oversize.prepare (48000.0, 64);

    const auto expected = announced.render (programme, 64);
    const auto got = oversize.render (programme, 2048);
    EXPECT_TRUE (allFinite (got));
    expectSameChannels (got, expected, 17);
}

// One processor is prepared in the first layout and switched without a new prepare; the reference
// is prepared in the second layout from the start. They must match from the first block on,
// whether the output shrinks, grows, or only the input changes.
TEST (HostMisbehaviour, ALayoutChangedAfterPrepareIsRenderedInTheNewLayout)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout prepared, playing;
    };
    const Case cases[] {
        { "stems dropped, bed to stereo", ProcessorHarness::withAllStems(), ProcessorHarness::layoutOf (Set::stereo(), Set::stereo()) },
        { "stereo bed grows to 7.1.4 with stems", ProcessorHarness::layoutOf (Set::stereo(), Set::stereo()), ProcessorHarness::withAllStems() },
        { "input to mono", ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4()), ProcessorHarness::layoutOf (Set::mono(), Set::create7point1point4()) },
    };
    const auto programme = makeProgramme (2, 8 * blockSize);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness changed (c.prepared);
        changed.prepare (48000.0, blockSize);
        ASSERT_TRUE (changed.processor->setBusesLayout (c.playing));

        ProcessorHarness reference (c.playing);
        reference.prepare (48000.0, blockSize);

        const auto got = changed.render (programme, blockSize);
        const auto expected = reference.render (programme, blockSize);
        ASSERT_EQ (got.getNumChannels(), expected.getNumChannels());
        expectSameChannels (got, expected, got.getNumChannels());
    }
}

// The widths include no channels at all, one channel short of the 12-channel bed (11), and a
// direct stem cut in half (13). The comparison covers at most the first six channels, so width 4
// checks four while 11 and 13 check six.
TEST (HostMisbehaviour, ABufferNarrowerThanTheLayoutIsNeverOverrun)
{
    const auto programme = makeProgramme (2, blockSize);
    ProcessorHarness full { ProcessorHarness::withAllStems() };
    full.prepare (48000.0, blockSize);
    auto expected = full.makeBuffer (programme, 0, blockSize);
    full.process (expected);

    for (int width : { 0, 1, 4, 11, 13 })
    {
        SCOPED_TRACE (width);
        ProcessorHarness narrow { ProcessorHarness::withAllStems() };
        narrow.prepare (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (width, blockSize);
        // Channel 0 gets the left input and each later channel a copy of the right, so the
        // channels past the input hold signal rather than the harness's usual fill.
        for (int c = 0; c < width; ++c)
            buffer.copyFrom (c, 0, programme, std::min (c, 1), 0, blockSize);
        narrow.process (buffer);
        EXPECT_TRUE (allFinite (buffer));
        // With both inputs present, the fronts and sides that fit match a full render
        // (a one-channel buffer leaves the engine a mono input).
        if (width >= 2)
            expectSameChannels (buffer, expected, std::min (width, 6));
    }
}
