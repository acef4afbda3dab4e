#pragma once

#include "GuardedHostBuffer.h"
#include "HostSupport.h"
#include "ProgrammeSource.h"

#include <functional>
#include <vector>

/** Offline runs of a processor the way a host plays a file through it. */
namespace host
{
/** Sample vectors, one per channel. */
using Channels = std::vector<std::vector<float>>;

inline Channels makeProgramme (double sampleRate, int numSamples, uint32_t seed = 1)
{
    Channels programme (2, std::vector<float> (static_cast<size_t> (numSamples)));
    ProgrammeSource (sampleRate, seed).render (programme[0].data(), programme[1].data(), numSamples);
    return programme;
}

struct Run
{
    Channels output;          // every channel of the host's buffer, whole run
    bool guardsIntact = true; // no block wrote outside its channels
    bool finite = true;       // every output sample is finite
};

/** How the host cuts the run into blocks and what it does before each one. */
struct Schedule
{
    std::function<int (int blockIndex)> blockSize = [] (int) { return 512; };
    std::function<void (int blockIndex)> beforeBlock = [] (int) {};
    int bufferChannels = -1; // the host's buffer width; -1: as wide as the processor's buses
};

/** Plays `input` through the processor block by block in guarded host buffers (the input
    in the first channels, what a host may leave in the others), as scheduled. A block of 0
    samples is handed over as it is and takes no input. */
inline Run render (juce::AudioProcessor& processor, const Channels& input, const Schedule& schedule = {})
{
    const int total = static_cast<int> (input[0].size());
    const int channels = schedule.bufferChannels >= 0 ? schedule.bufferChannels : bufferChannels (processor);
    const int inputs = processor.getTotalNumInputChannels();
    juce::MidiBuffer midi;
    Run run;
    run.output.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (total)));

    for (int start = 0, blockIndex = 0; start < total; ++blockIndex)
    {
        const int n = std::min (schedule.blockSize (blockIndex), total - start);
        schedule.beforeBlock (blockIndex);
        GuardedHostBuffer block (channels, n);
        for (int c = 0; c < channels; ++c)
        {
            if (c < inputs)
                std::copy_n (input[static_cast<size_t> (c)].begin() + start, n, block.channel (c));
            else
                std::fill_n (block.channel (c), n, 0.75f);
        }

        processor.processBlock (block.buffer(), midi);

        run.guardsIntact = run.guardsIntact && block.guardsIntact();
        for (int c = 0; c < channels; ++c)
        {
            const float* out = block.channel (c);
            for (int i = 0; i < n; ++i)
                run.finite = run.finite && std::isfinite (out[i]);
            std::copy_n (out, n, run.output[static_cast<size_t> (c)].begin() + start);
        }
        start += n;
    }
    return run;
}

inline double energy (const std::vector<float>& x, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    return sum;
}
} // namespace host
