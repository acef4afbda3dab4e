#pragma once

// Test signals, without any framework: the engine tests use them as well as the plug-in's.

#include <cmath>
#include <random>
#include <vector>

namespace testsupport
{
/** A sine of the given frequency and peak amplitude, starting at the phase (radians). */
inline std::vector<float> sine (double hz, double amplitude, int numSamples, double sampleRate, double phase = 0.0)
{
    constexpr double pi = 3.14159265358979323846;
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        out[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * n / sampleRate + phase));
    return out;
}

/** Noise falling 3 dB an octave (pink, within about 0.5 dB above 10 Hz at 44.1 to 96 kHz),
    about unit RMS: white noise through three one-pole low-passes of staggered corners. */
inline std::vector<float> pinkNoise (int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<double> white (0.0, 1.0);
    std::vector<float> out ((size_t) numSamples);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        const double w = white (random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        out[(size_t) n] = (float) (0.25 * (b0 + b1 + b2 + w * 0.1848));
    }
    return out;
}
} // namespace testsupport
