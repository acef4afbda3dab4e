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

    /** One channel's filter memory (transposed direct form II, two per biquad). */
    struct State
    {
        double shelf1 = 0.0, shelf2 = 0.0, highPass1 = 0.0, highPass2 = 0.0;
    };

    /** Filters n samples through `state` and returns the sum of their squares. */
    double sumOfSquares (const float* in, int n, State& state) const;
};
} // namespace hvup::render
