// True peak of a programme (ITU-R BS.1770-4, Annex 2): the largest magnitude of each channel
// after oversampling by a polyphase FIR interpolator.
#pragma once

#include <vector>

namespace hvup::render
{
/** Per-channel true peak, fed in channel-separate blocks of any length.

    Below 96 kHz the signal is oversampled 4x, from 96 kHz on 2x (the content that matters
    then lies below a quarter of the sample rate). The interpolator is designed once, when
    the meter is made; adding audio neither allocates nor locks. The peak is the largest
    magnitude over the original samples and the interpolated points between them. */
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, unsigned sampleRate);

    /** channels[c] points to numFrames samples of channel c. */
    void add (const float* const* channels, int numFrames);

    /** The largest magnitude of each channel so far, linear (1.0 is 0 dBTP). */
    std::vector<double> peaks() const;

    /** How many points each original sample becomes: 4, or 2 from 96 kHz. */
    int oversampling() const { return factor; }

    // Each interpolated point is a weighted sum of the 16 samples around it: 8 before and 8
    // after, so each channel keeps the last 15 samples between blocks.
    static constexpr int tapsPerPhase = 16;

private:
    void addBlock (int channel, const float* in, int numFrames);

    static constexpr int historyLength = tapsPerPhase - 1;
    static constexpr int blockFrames = 1024;

    int factor;
    std::vector<float> coefficients;       // (factor - 1) phases of tapsPerPhase
    std::vector<std::vector<float>> lines; // per channel: history, then the block
    std::vector<float> channelPeaks;
};
} // namespace hvup::render
