/*
 * Finds the first NaN or infinity in a block of interleaved samples and words the refusal that
 * names its place.
 */
#include "renderer/input/NonFiniteSamples.h"

#include <cmath>

namespace hvup::render
{
std::optional<NonFiniteSample> findNonFiniteSample (const float* interleaved, int numFrames, int numChannels, juce::int64 firstFrame)
{
    const auto count = static_cast<size_t> (numFrames) * static_cast<size_t> (numChannels);
    // Interleaved order means that the earliest frame is found first, then the lowest channel.
    // With two channels and firstFrame 8192, i = 5 gives frame 8194, channel 1.
    for (size_t i = 0; i < count; ++i)
        if (! std::isfinite (interleaved[i]))
            return NonFiniteSample { firstFrame + static_cast<juce::int64> (i / static_cast<size_t> (numChannels)),
                                     static_cast<int> (i % static_cast<size_t> (numChannels)), interleaved[i] };
    return std::nullopt;
}

juce::String nonFiniteSampleText (const NonFiniteSample& sample, int numChannels, double sampleRate)
{
    // NaN is tested first: it compares false with 0 and would otherwise be called -Inf.
    const juce::String what = std::isnan (sample.value) ? "NaN" : (sample.value > 0.0f ? "+Inf" : "-Inf");
    return "non-finite sample (" + what + ") at " + juce::String (static_cast<double> (sample.frame) / sampleRate, 3) + " s (sample "
        + juce::String (sample.frame) + "), channel " + juce::String (sample.channel + 1) + " of " + juce::String (numChannels)
        + "; the upmix takes finite samples only; no output written";
}
} // namespace hvup::render
