// 64 instances processing on two threads at once, each sounding exactly like one instance
// processing alone with the same input and settings: no instance shares state with another.
#include "HostRender.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numInstances = 64;
constexpr int numThreads = 2;
constexpr int numSettings = 8;

/** A minute of audio; HALVANE_MANY_INSTANCES_SECONDS shortens it for the sanitizer runs. */
int numBlocks()
{
    double seconds = 60.0;
    if (const char* text = std::getenv ("HALVANE_MANY_INSTANCES_SECONDS"))
        seconds = std::max (1.0, std::atof (text));
    return static_cast<int> (seconds * sampleRate / blockSize);
}

/** Eight different settings: each layout with and without stems, every monitor mode, a
    different factory preset, phase lock on some. */
std::unique_ptr<BrellwickHalvaneUpmixProcessor> makeInstance (int settings)
{
    auto processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(),
                                                          settings % 2 == 1, settings % 2 == 1, settings % 4 == 1));
    processor->applyFactoryPreset (1 + settings);
    host::setPlain (*processor, hvup::ids::monitor, static_cast<float> (settings % 4));
    host::setPlain (*processor, hvup::ids::phaseLock, settings % 3 == 0 ? 1.0f : 0.0f);
    host::setPlain (*processor, hvup::ids::outputGain, -1.5f * static_cast<float> (settings));
    host::prepare (*processor, sampleRate, blockSize);
    return processor;
}

/** An instance with its buffer and a fingerprint of every block it put out. */
struct Instance
{
    explicit Instance (int s)
        : settings (s),
          processor (makeInstance (s)),
          buffer (host::bufferChannels (*processor), blockSize),
          fingerprints (static_cast<size_t> (numBlocks()))
    {
    }

    void processBlock (const host::Channels& input, int blockIndex)
    {
        const int inputs = processor->getTotalNumInputChannels();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            if (c < inputs)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (c), input[static_cast<size_t> (c)].data() + blockIndex * blockSize, blockSize);
            else
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.75f, blockSize);
        }
        processor->processBlock (buffer, midi);

        // FNV-1a over the bits of every output sample: equal fingerprints, equal blocks.
        uint64_t hash = 14695981039346656037ull;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                uint32_t bits;
                const float x = buffer.getSample (c, i);
                std::memcpy (&bits, &x, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        fingerprints[static_cast<size_t> (blockIndex)] = hash;
    }

    int settings;
    std::unique_ptr<BrellwickHalvaneUpmixProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<uint64_t> fingerprints;
};
} // namespace

TEST (ManyInstances, SixtyFourOnTwoThreadsSoundLikeOneAlone)
{
    const int blocks = numBlocks();
    const auto input = host::makeProgramme (sampleRate, blocks * blockSize, 21);

    // One instance of each setting, alone on this thread.
    std::vector<std::unique_ptr<Instance>> alone;
    for (int s = 0; s < numSettings; ++s)
    {
        alone.push_back (std::make_unique<Instance> (s));
        for (int b = 0; b < blocks; ++b)
            alone.back()->processBlock (input, b);
    }

    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back (std::make_unique<Instance> (i % numSettings));

    // Each thread takes every other instance and runs them a block at a time, interleaved.
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            for (int b = 0; b < blocks; ++b)
                for (int i = t; i < numInstances; i += numThreads)
                    instances[static_cast<size_t> (i)]->processBlock (input, b);
        });
    for (auto& thread : threads)
        thread.join();

    for (const auto& instance : instances)
    {
        const auto& reference = alone[static_cast<size_t> (instance->settings)]->fingerprints;
        const auto mismatch = std::mismatch (instance->fingerprints.begin(), instance->fingerprints.end(), reference.begin());
        EXPECT_TRUE (mismatch.first == instance->fingerprints.end())
            << "settings " << instance->settings << ": first different block " << (mismatch.first - instance->fingerprints.begin());
    }
    // The settings really differ: no two references alike.
    for (int s = 1; s < numSettings; ++s)
        EXPECT_NE (alone[static_cast<size_t> (s)]->fingerprints, alone[0]->fingerprints) << "settings " << s;
}
