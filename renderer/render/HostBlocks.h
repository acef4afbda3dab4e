// The blocks the renderer plays the processor in, as a DAW plays it in its buffers: the same
// duration at every sample rate.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** The block size the renderer plays the processor with at 48 kHz, a common DAW buffer. */
inline constexpr int hostBlockSizeAt48kHz = 512;

/** Where each block begins: blocks of 512 samples at 48 kHz (10.7 ms), and at every other rate
    blocks of the same duration that begin at the same moments of the programme (to the
    nearest sample): 1024 samples at 96 kHz, 2048 at 192 kHz, and 470 and 471 by turns at
    44.1 kHz (two blocks in five of 471). The processor takes its QC readings over each block
    and smooths them block by block, so the same music reads the same at every rate only if
    the blocks cover the same stretches of it. */
class HostBlocks
{
public:
    explicit HostBlocks (double sampleRate)
        : rateHz (juce::jmax<juce::int64> (1, juce::roundToInt (sampleRate)))
    {}

    /** The first sample of block `index`. */
    juce::int64 start (juce::int64 index) const
    {
        // index * 512 * rate / 48000, rounded to the nearest sample, in whole numbers so that
        // no error builds up over a long file.
        return (2 * index * hostBlockSizeAt48kHz * rateHz + 48000) / 96000;
    }

    /** The longest block, which the processor is prepared for. */
    int maximumSize() const { return static_cast<int> ((hostBlockSizeAt48kHz * rateHz + 47999) / 48000); }

private:
    juce::int64 rateHz;
};
} // namespace hvup::render
