// BS.1770-4's K-weighting pre-filter: a high shelf (+4 dB above about 1.7 kHz, the head's
// acoustic effect) followed by a high-pass at about 38 Hz, each a biquad.
#pragma once

namespace hvup::render
{
/** The two biquads' coefficients for one sample rate, re-derived from their analog
    prototypes so that at 48 kHz they are BS.1770-4's published ones. */
struct KWeighting
{
    explicit KWeighting (unsigned sampleRate);

    double shelfB0, shelfB1, shelfB2, shelfA1, shelfA2;
    double highPassA1, highPassA2; // its numerator is 1, -2, 1

    /** The filter memory (transposed direct form II, two per biquad) of `lanes` channels,
        which are filtered side by side: each channel's recursion is serial, so channels are
        what a vector register can hold. */
    static constexpr int lanes = 4;
    static constexpr int maxBanks = 3; // 12 channels: as many recursions as keep the processor busy
    struct Bank
    {
        double shelf1[lanes] {}, shelf2[lanes] {}, highPass1[lanes] {}, highPass2[lanes] {};
    };

    /** Filters n frames of 1 to maxBanks banks side by side (bank b's lane l of frame i at
        frames[(i * banks + b) * lanes + l]) and adds each lane's sum of squares to
        sums[b * lanes + l]. */
    void addSquares (const double* frames, int n, int banks, Bank* memory, double* sums) const;
};
} // namespace hvup::render
