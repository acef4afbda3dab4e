#pragma once

// A programme for hosted-plug-in tests: a bass line and a noise shared by every channel, and
// noise of each channel's own.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace testsupport
{
/** A 0.3-peak sine at bassHz and a 0.1 noise common to all channels, plus 0.15 uniform noise
    on each channel; drawn from juce::Random with the seed, so the same arguments give the same
    samples. */
inline juce::AudioBuffer<float> bassAndNoiseProgramme (int numChannels, int numSamples, double sampleRate, float bassHz,
                                                       juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float bass = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * bassHz * static_cast<float> (i) / static_cast<float> (sampleRate));
        const float common = 0.1f * (random.nextFloat() * 2.0f - 1.0f);
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, bass + common + 0.15f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}
} // namespace testsupport
