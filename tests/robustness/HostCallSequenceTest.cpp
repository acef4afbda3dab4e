// The calls a host makes around the audio: preparing twice, releasing, changing the layout
// between preparations, blocks longer than announced, empty blocks, bypass toggled on every
// block and buffers that do not match the layout. The output stays what it should be and
// nothing is written outside the host's buffers (read too, under AddressSanitizer).
#include "HostRender.h"
#include "TestNames.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
using host::Set;

/** A few settings away from the defaults, the same for every instance of a comparison. */
void applySettings (BrellwickHalvaneUpmixProcessor& processor)
{
    host::setPlain (processor, hvup::ids::centerMode, 1.0f);
    host::setPlain (processor, hvup::ids::separation, 62.0f);
    host::setPlain (processor, hvup::ids::heightHighCut, 9000.0f);
    host::setPlain (processor, hvup::ids::lfeSlope, 0.0f);
    host::setPlain (processor, hvup::ids::outputGain, -3.0f);
}

// Returns nullptr when the layout is refused. The settings go in before the preparation, so
// prepareToPlay already sees them.
std::unique_ptr<BrellwickHalvaneUpmixProcessor> freshInstance (const host::Layout& layout, double sampleRate, int blockSize)
{
    auto processor = host::makeProcessor (layout);
    if (processor != nullptr)
    {
        applySettings (*processor);
        host::prepare (*processor, sampleRate, blockSize);
    }
    return processor;
}

// The size must be above zero, since render would never advance on constant empty blocks. It also
// clamps the last block: 24000 samples in blocks of 512 give 46 full blocks and one of 448.
host::Schedule blocksOf (int size)
{
    host::Schedule schedule;
    schedule.blockSize = [size] (int) { return size; };
    return schedule;
}

// Samples are compared exactly, with no tolerance. The size assertion comes first so that the loop
// cannot index past the reference. Finiteness and guards are checked for the first run alone.
void expectSameOutput (const host::Run& run, const host::Run& reference)
{
    EXPECT_TRUE (run.finite);
    EXPECT_TRUE (run.guardsIntact);
    ASSERT_EQ (run.output.size(), reference.output.size());
    for (size_t c = 0; c < run.output.size(); ++c)
        EXPECT_TRUE (run.output[c] == reference.output[c]) << "channel " << c;
}

const auto stereoBed = host::layoutOf (Set::stereo(), Set::stereo());
const auto bedOnly = host::layoutOf (Set::stereo(), Set::create7point1point4());
// 12 bed channels plus 2 direct, 2 ambience and 1 LFE make the 17 output channels that later
// checks count on.
const auto allStems = host::layoutOf (Set::stereo(), Set::create7point1point4(), true, true, true);
const auto monoAllStems = host::layoutOf (Set::mono(), Set::create7point1point4(), true, true, true);

// What the host announces for one phase of a sequence. The phase's audio is then played in blocks
// of exactly the announced size.
struct Preparation
{
    host::Layout layout;
    double sampleRate;
    int blockSize;
};

struct Sequence
{
    const char* name;
    Preparation first;
    // When false, the new layout and the second prepareToPlay arrive while the first preparation
    // is still in force.
    bool releaseBetween;
    Preparation second;
};

// The table copies the layouts above, so it has to stay below them: namespace-scope objects in one
// source file are initialised in order of declaration.
const Sequence sequences[] {
    { "prepared at 44.1 kHz for 512, then at 96 kHz for 128", { allStems, 44100.0, 512 }, false, { allStems, 96000.0, 128 } },
    { "prepared at 192 kHz for 64, then at 48 kHz for 2048", { allStems, 192000.0, 64 }, false, { allStems, 48000.0, 2048 } },
    { "released and prepared again alike", { allStems, 48000.0, 512 }, true, { allStems, 48000.0, 512 } },
    { "stems enabled between preparations", { bedOnly, 48000.0, 512 }, true, { allStems, 48000.0, 256 } },
    { "stems disabled between preparations", { allStems, 48000.0, 256 }, true, { bedOnly, 44100.0, 512 } },
    { "stereo bed to 7.1.4 with no release", { stereoBed, 48000.0, 512 }, false, { allStems, 48000.0, 512 } },
    { "mono input to stereo input", { monoAllStems, 96000.0, 480 }, true, { allStems, 96000.0, 480 } },
};

class HostCallSequence : public ::testing::TestWithParam<Sequence>
{
};
} // namespace

TEST_P (HostCallSequence, SecondPreparationPlaysLikeAFreshInstance)
{
    const auto& s = GetParam();
    auto processor = freshInstance (s.first.layout, s.first.sampleRate, s.first.blockSize);
    ASSERT_NE (processor, nullptr);
    // Half a second of seed 9, while the compared run plays seed 1. State left over from here
    // would therefore show up as a difference below.
    const auto firstRun = host::render (*processor, host::makeProgramme (s.first.sampleRate, static_cast<int> (s.first.sampleRate / 2), 9),
                                        blocksOf (s.first.blockSize));
    EXPECT_TRUE (firstRun.finite && firstRun.guardsIntact);

    if (s.releaseBetween)
        processor->releaseResources();
    // Called even when the layout stays the same. The settings are not applied again afterwards,
    // so the comparison also requires them to survive the release, the layout change and the new
    // preparation.
    ASSERT_TRUE (processor->setBusesLayout (s.second.layout));
    host::prepare (*processor, s.second.sampleRate, s.second.blockSize);

    auto reference = freshInstance (s.second.layout, s.second.sampleRate, s.second.blockSize);
    const auto input = host::makeProgramme (s.second.sampleRate, static_cast<int> (s.second.sampleRate));
    expectSameOutput (host::render (*processor, input, blocksOf (s.second.blockSize)),
                      host::render (*reference, input, blocksOf (s.second.blockSize)));
    // Where the two rates differ, a value left from the first preparation fails here.
    EXPECT_EQ (processor->getPublishedMeters().sampleRate.load(), s.second.sampleRate);
}

INSTANTIATE_TEST_SUITE_P (Sequences, HostCallSequence, ::testing::ValuesIn (sequences), caseName<Sequence>);

namespace
{
class AnnouncedBlockSize : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (AnnouncedBlockSize, LongerBlocksPlayAsIfTheyHadBeenAnnounced)
{
    host::Schedule randomSizes;
    // Sizes run from 1 to 4096, so the reference never gets more than it was told. The generator
    // lives inside the schedule, which render takes by reference: the second run continues the
    // random sequence instead of restarting it. The two runs are thus cut differently, and equal
    // output also requires independence from block boundaries.
    randomSizes.blockSize = [random = juce::Random (12)] (int) mutable { return 1 + random.nextInt (4096); };

    const auto input = host::makeProgramme (48000.0, 3 * 48000);
    auto processor = freshInstance (allStems, 48000.0, GetParam());
    auto reference = freshInstance (allStems, 48000.0, 4096);
    expectSameOutput (host::render (*processor, input, randomSizes), host::render (*reference, input, randomSizes));
}

// With 0 announced, every block that carries audio is longer than promised; with 512, only the
// larger random ones are.
INSTANTIATE_TEST_SUITE_P (HostCallSequence, AnnouncedBlockSize, ::testing::Values (0, 1, 16, 64, 512));

TEST (HostCallSequence, EmptyBlocksChangeNothing)
{
    const auto input = host::makeProgramme (48000.0, 48000);
    auto processor = freshInstance (allStems, 48000.0, 512);
    auto reference = freshInstance (allStems, 48000.0, 512);

    host::Schedule withEmptyBlocks;
    // Blocks 0, 2, 4 and so on carry 300 samples and the odd ones none. The 48000 samples thus
    // need 160 filled blocks with 159 empty ones between them, against the same 160 in a row for
    // the reference.
    withEmptyBlocks.blockSize = [] (int blockIndex) { return blockIndex % 2 == 1 ? 0 : 300; };
    expectSameOutput (host::render (*processor, input, withEmptyBlocks), host::render (*reference, input, blocksOf (300)));

    const auto& meters = processor->getPublishedMeters();
    const float peakBefore = meters.bedMaxPeakDb.load(), itu = meters.ituMatchPercent.load(), rms = meters.bedRmsDb[2].load();
    // Full bus width but no samples. The call is made directly because render, given an input of
    // zero length, would return without calling processBlock. The meters must keep exactly the
    // values read just before.
    juce::AudioBuffer<float> empty (host::bufferChannels (*processor), 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (meters.bedMaxPeakDb.load(), peakBefore);
    EXPECT_EQ (meters.ituMatchPercent.load(), itu);
    EXPECT_EQ (meters.bedRmsDb[2].load(), rms);
}

TEST (HostCallSequence, BypassToggledOnEveryBlockPausesTheUpmixWithoutDisturbingIt)
{
    constexpr int block = 256;
    constexpr int blocks = 120;
    const auto input = host::makeProgramme (48000.0, block * blocks);

    auto toggled = freshInstance (allStems, 48000.0, block);
    host::Schedule everyOtherBlockBypassed = blocksOf (block);
    // render calls this before handing over each block, so the new bypass state applies from that
    // block's first sample: even blocks are upmixed, odd ones bypassed.
    everyOtherBlockBypassed.beforeBlock = [&] (int blockIndex) {
        host::setPlain (*toggled, hvup::ids::bypass, blockIndex % 2 == 1 ? 1.0f : 0.0f);
    };
    const auto run = host::render (*toggled, input, everyOtherBlockBypassed);

    // The upmix only ever hears the blocks that were not bypassed, one after the other.
    host::Channels heard (2);
    // Joins the 60 even blocks into 15360 samples per channel, so block 4 of the toggled run
    // becomes block 2 here.
    for (int b = 0; b < blocks; b += 2)
        for (size_t c = 0; c < 2; ++c)
            heard[c].insert (heard[c].end(), input[c].begin() + b * block, input[c].begin() + (b + 1) * block);
    auto reference = freshInstance (allStems, 48000.0, block);
    const auto upmixed = host::render (*reference, heard, blocksOf (block));

    EXPECT_TRUE (run.finite && run.guardsIntact);
    for (int b = 0; b < blocks; ++b)
        for (size_t c = 0; c < run.output.size(); ++c)
        {
            const auto begin = run.output[c].begin() + b * block;
            // Upmixed blocks must match from their first sample, which leaves no room for a fade
            // after bypass. Block 4, samples 1024 to 1279, is compared with samples 512 to 767 of
            // the reference. A bypassed block must carry the input undelayed in the first two
            // channels and zeros in the others; render filled those with 0.75 beforehand, so
            // leaving them untouched fails.
            if (b % 2 == 0)
                ASSERT_TRUE (std::equal (begin, begin + block, upmixed.output[c].begin() + (b / 2) * block)) << "block " << b << " channel " << c;
            else if (c < 2)
                ASSERT_TRUE (std::equal (begin, begin + block, input[c].begin() + b * block)) << "bypassed block " << b << " channel " << c;
            else
                ASSERT_TRUE (std::all_of (begin, begin + block, [] (float x) { return x == 0.0f; })) << "bypassed block " << b << " channel " << c;
        }
}

namespace
{
struct BufferWidth
{
    const char* name;
    // Width of the buffer handed to processBlock, whatever the negotiated layout says.
    int channels;
};

// Four widths fall short of the 17 bus channels and one exceeds them. With no channels there are
// no samples to inspect, so that case rests on the call returning and the guards holding.
const BufferWidth bufferWidths[] {
    { "no channels", 0 },
    { "the input only", 2 },
    { "part of the bed", 7 },
    { "the bed but no stems", 12 },
    { "two channels more than the buses", 19 },
};

class HostBufferWidth : public ::testing::TestWithParam<BufferWidth>
{
};
} // namespace

TEST_P (HostBufferWidth, ABufferThatDoesNotMatchTheLayoutIsHandledWithinItsChannels)
{
    auto processor = freshInstance (allStems, 48000.0, 512);
    host::Schedule schedule = blocksOf (512);
    // Replaces the default of -1, which would make render use the width of the buses.
    schedule.bufferChannels = GetParam().channels;
    const auto run = host::render (*processor, host::makeProgramme (48000.0, 24000), schedule);

    EXPECT_TRUE (run.finite);
    EXPECT_TRUE (run.guardsIntact);
    // Channels beyond the 17 of the buses belong to nobody: the host's contents stay.
    for (int c = host::bufferChannels (*processor); c < GetParam().channels; ++c)
        EXPECT_TRUE (std::all_of (run.output[static_cast<size_t> (c)].begin(), run.output[static_cast<size_t> (c)].end(),
                                  [] (float x) { return x == 0.75f; }))
            << "channel " << c;
}

// The prefix gives these tests full names starting with HostCallSequence/, next to the
// unparameterised ones above.
INSTANTIATE_TEST_SUITE_P (HostCallSequence, HostBufferWidth, ::testing::ValuesIn (bufferWidths), caseName<BufferWidth>);
