#pragma once

// Test signals, without any framework: the engine tests use them as well as the plug-in's.

#include <cmath>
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
} // namespace testsupport
