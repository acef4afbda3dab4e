// processBlock neither allocates, nor locks, nor enters the kernel: driven on an audited
// audio thread through every monitor mode, both stem modes, bypass off and on and every
// accepted bus layout, with one parameter changed before every block, from the first block
// after the host's preparation on.
//
// Cross-check with a tool that counts on its own: under valgrind (which replaces the C
// library's allocator; the system call trap stands down there) the heap totals must not grow
// with the number of blocks:
//   HALVANE_AUDIT_BLOCKS_PER_CASE=10 valgrind realtime_safety_tests --gtest_filter='AcceptedLayouts/*'
//   HALVANE_AUDIT_BLOCKS_PER_CASE=40 valgrind realtime_safety_tests --gtest_filter='AcceptedLayouts/*'
#include "AudioThreadAudit.h"
#include "GuardedHostBuffer.h"
#include "HostSupport.h"
#include "ProgrammeSource.h"
#include "TestNames.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int announcedBlockSize = 512;

// Sizes a host uses within what it announced: the full block, single samples, odd sizes and
// sizes around the engine's 64-sample chunks.
const std::vector<int> blockSizesWithinAnnounced { 512, 1, 63, 64, 65, 333, 17, 256, 2, 511 };

/** Blocks per combination of modes; the valgrind cross-check raises it to show that the
    allocation total does not grow with the number of blocks. */
int blocksPerCase()
{
    if (const char* text = std::getenv ("HALVANE_AUDIT_BLOCKS_PER_CASE"))
        return std::max (1, std::atoi (text));
    return 10;
}

struct AudioThreadRun
{
    audit::Counts counts;
    std::string trap;
    int blocks = 0;
    bool finite = true;
    bool guardsIntact = true;
};

bool isModeParameter (const juce::String& id)
{
    return id == hvup::ids::monitor || id == hvup::ids::stemMode || id == hvup::ids::bypass;
}

/** Runs every monitor mode x stem mode x bypass combination on an audited audio thread. The
    buffers, the input and the parameter changes are made on that thread too, but outside the
    audit window, which holds nothing but the processBlock call. */
AudioThreadRun driveEveryMode (BrellwickHalvaneUpmixProcessor& processor, const std::vector<int>& blockSizes)
{
    std::vector<std::unique_ptr<GuardedHostBuffer>> buffers;
    for (int size : blockSizes)
        buffers.push_back (std::make_unique<GuardedHostBuffer> (host::bufferChannels (processor), size));

    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : processor.getParameters())
        if (! isModeParameter (host::parameterId (*parameter)))
            automated.push_back (parameter);

    ProgrammeSource programme (sampleRate);
    juce::Random random (77);
    juce::MidiBuffer midi;
    const int inputs = processor.getTotalNumInputChannels();
    const int perCase = blocksPerCase();
    AudioThreadRun run;

    audit::resetCounts();
    audit::runOnAudioThread ([&] {
        for (int monitor = 0; monitor < 4; ++monitor)
            for (int stemMode = 0; stemMode < 2; ++stemMode)
                for (int bypass = 0; bypass < 2; ++bypass)
                {
                    host::setPlain (processor, hvup::ids::monitor, static_cast<float> (monitor));
                    host::setPlain (processor, hvup::ids::stemMode, static_cast<float> (stemMode));
                    host::setPlain (processor, hvup::ids::bypass, static_cast<float> (bypass));

                    for (int b = 0; b < perCase; ++b, ++run.blocks)
                    {
                        auto& block = *buffers[static_cast<size_t> (run.blocks) % buffers.size()];
                        const int n = block.numSamples();
                        float scratch[2][4096];
                        programme.render (scratch[0], scratch[1], n);
                        for (int c = 0; c < block.numChannels(); ++c)
                        {
                            if (c < inputs)
                                std::copy (scratch[c], scratch[c] + n, block.channel (c));
                            else
                                std::fill (block.channel (c), block.channel (c) + n, 0.75f); // what a host may leave there
                        }
                        host::setRandomLegalValue (*automated[static_cast<size_t> (run.blocks) % automated.size()], random);

                        {
                            const audit::AuditWindow window;
                            processor.processBlock (block.buffer(), midi);
                        }

                        for (int c = 0; c < block.numChannels(); ++c)
                            for (int i = 0; i < n; ++i)
                                run.finite = run.finite && std::isfinite (block.channel (c)[i]);
                        run.guardsIntact = run.guardsIntact && block.guardsIntact();
                    }
                }
    },
                             run.trap);
    run.counts = audit::counts();
    return run;
}

void expectClean (const AudioThreadRun& run, const std::string& what)
{
    std::cout << "[ audit    ] " << what << ": " << run.blocks << " blocks, " << run.counts.describe()
              << "; system call trap " << run.trap << std::endl;
    EXPECT_GT (run.blocks, 0);
    EXPECT_EQ (run.counts.allocations, 0) << what;
    EXPECT_EQ (run.counts.deallocations, 0) << what;
    EXPECT_EQ (run.counts.locks, 0) << what;
    EXPECT_EQ (run.counts.systemCalls, 0) << what << ": " << run.counts.describe();
    EXPECT_TRUE (run.finite) << what;
    EXPECT_TRUE (run.guardsIntact) << what;
}

class RealtimeSafetyPerLayout : public ::testing::TestWithParam<host::NamedLayout>
{
};
} // namespace

TEST_P (RealtimeSafetyPerLayout, ProcessBlockNeitherAllocatesNorLocksNorEntersTheKernel)
{
    auto processor = host::makeProcessor (GetParam().layout);
    ASSERT_NE (processor, nullptr);
    host::prepare (*processor, sampleRate, announcedBlockSize);
    expectClean (driveEveryMode (*processor, blockSizesWithinAnnounced), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P (AcceptedLayouts, RealtimeSafetyPerLayout, ::testing::ValuesIn (host::acceptedLayouts()), caseName<host::NamedLayout>);

namespace
{
/** What the host did between creating the instance and the audited blocks. */
struct HostHistory
{
    const char* name;
    void (*apply) (BrellwickHalvaneUpmixProcessor&);
};

void renderSomeAudio (BrellwickHalvaneUpmixProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> buffer (host::bufferChannels (processor), blockSize);
    juce::MidiBuffer midi;
    ProgrammeSource programme (sampleRate, 5);
    for (int b = 0; b < 20; ++b)
    {
        programme.render (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        processor.processBlock (buffer, midi);
    }
}

const HostHistory hostHistories[] {
    { "prepared once", [] (BrellwickHalvaneUpmixProcessor& p) { host::prepare (p, sampleRate, announcedBlockSize); } },
    { "prepared again at another rate and block size", [] (BrellwickHalvaneUpmixProcessor& p) {
         host::prepare (p, 96000.0, 128);
         renderSomeAudio (p, 128);
         host::prepare (p, sampleRate, announcedBlockSize);
     } },
    { "released and prepared again", [] (BrellwickHalvaneUpmixProcessor& p) {
         host::prepare (p, sampleRate, announcedBlockSize);
         renderSomeAudio (p, announcedBlockSize);
         p.releaseResources();
         host::prepare (p, sampleRate, announcedBlockSize);
     } },
    { "a saved state restored after preparing", [] (BrellwickHalvaneUpmixProcessor& p) {
         BrellwickHalvaneUpmixProcessor other;
         juce::Random random (3);
         host::randomiseEveryParameter (other, random);
         juce::MemoryBlock state;
         other.getStateInformation (state);
         host::prepare (p, sampleRate, announcedBlockSize);
         p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
     } },
};

class RealtimeSafetyAfterHostCalls : public ::testing::TestWithParam<HostHistory>
{
};
} // namespace

TEST_P (RealtimeSafetyAfterHostCalls, ProcessBlockNeitherAllocatesNorLocksNorEntersTheKernel)
{
    auto processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(), true, true, true));
    ASSERT_NE (processor, nullptr);
    GetParam().apply (*processor);
    expectClean (driveEveryMode (*processor, blockSizesWithinAnnounced), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P (Histories, RealtimeSafetyAfterHostCalls, ::testing::ValuesIn (hostHistories), caseName<HostHistory>);

TEST (RealtimeSafety, BlocksLongerThanAnnouncedNeitherAllocateNorLock)
{
    auto processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(), true, true, true));
    ASSERT_NE (processor, nullptr);
    host::prepare (*processor, sampleRate, 64);
    expectClean (driveEveryMode (*processor, { 4096, 65, 1000, 2049, 64 }), "blocks of up to 4096 samples after announcing 64");
}
