/*
 * Starts a thread on construction that renders programme into a buffer, passes it through the
 * processor and checks every sample that comes back. The results reach other threads through
 * atomics: a growing block count and a finite flag that, once false, stays false. Destruction
 * raises the stop flag and joins, so the block in hand is finished first. The processor is held by
 * reference and must outlive the runner.
 */
#pragma once

#include "HostSupport.h"
#include "ProgrammeSource.h"

#include <atomic>
#include <thread>

/** A host's audio thread: processes programme through the processor block after block, as
    fast as it can, from construction until destruction. Checks every output sample. */
class AudioThreadRunner
{
public:
    static constexpr int blockSize = 512;

    explicit AudioThreadRunner (juce::AudioProcessor& p)
        : processor (p),
          buffer (host::bufferChannels (p), blockSize),
          thread ([this] { run(); })
    {
    }

    ~AudioThreadRunner()
    {
        stop = true;
        thread.join();
    }

    int64_t blocksProcessed() const { return blocks.load(); }
    bool outputFinite() const { return finite.load(); }

    /** Waits (yielding) until `count` more blocks have been processed. */
    void waitForBlocks (int64_t count) const
    {
        /* A block already under way counts towards the target. At 7 blocks, a count of 2 waits for
           9: the eighth may have begun before this call, but the ninth began after it. */
        const auto target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        juce::MidiBuffer midi;
        ProgrammeSource programme (48000.0, 11);
        const int inputs = processor.getTotalNumInputChannels();
        float scratch[2][blockSize];
        while (! stop.load())
        {
            programme.render (scratch[0], scratch[1], blockSize);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                /* The scratch array has two rows, so the processor may have at most two input
                   channels. */
                if (c < inputs)
                    juce::FloatVectorOperations::copy (buffer.getWritePointer (c), scratch[c], blockSize);
                else
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.75f, blockSize);
            }
            processor.processBlock (buffer, midi);

            bool blockFinite = true;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    blockFinite = blockFinite && std::isfinite (buffer.getSample (c, i));
            if (! blockFinite)
                finite = false;
            ++blocks;
        }
    }

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> blocks { 0 };
    std::atomic<bool> finite { true };
    /* Declared last because members are initialised in declaration order: run() starts at once and
       uses all the others. */
    std::thread thread;
};
