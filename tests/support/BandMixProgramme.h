#pragma once

// A stereo mix as a band would deliver it, defined in time rather than in samples, so that
// the same music can be made at any sample rate: a centre lead, panned instruments, a wide
// pad partly out of phase between the sides, and a bass.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace testsupport
{
namespace bandmix
{
constexpr double pi = 3.14159265358979323846;

/** A note's level: a 10 ms attack, then a decay with the given time constant. */
inline double pluck (double sinceOnsetSeconds, double decaySeconds)
{
    if (sinceOnsetSeconds < 0.0)
        return 0.0;
    return std::min (1.0, sinceOnsetSeconds / 0.01) * std::exp (-sinceOnsetSeconds / decaySeconds);
}

/** The frequency of a semitone step from A3 (220 Hz). */
inline double note (int semitones) { return 220.0 * std::pow (2.0, semitones / 12.0); }

/** A tone with its first three harmonics falling 6 dB each, peak about 1.75 times `amplitude`. */
inline double tone (double hz, double t, double amplitude)
{
    return amplitude * (std::sin (2.0 * pi * hz * t) + 0.5 * std::sin (4.0 * pi * hz * t) + 0.25 * std::sin (6.0 * pi * hz * t));
}
} // namespace bandmix

/** The mix, `seconds` long at `sampleRate`: channel 0 left, channel 1 right. Every partial is
    below 4 kHz, so every rate from 44.1 kHz up carries the same music. */
inline juce::AudioBuffer<float> bandMixProgramme (double seconds, double sampleRate)
{
    using namespace bandmix;
    static constexpr int melody[] { 7, 9, 12, 9, 7, 4, 5, 7 };
    static constexpr int riff[] { 0, 3, 7, 10 };
    const int numSamples = static_cast<int> (std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> mix (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;

        // The lead: a sung line in the centre, a note every half second, with a 5 Hz vibrato.
        const int step = static_cast<int> (t / 0.5);
        const double vibrato = 1.0 + 0.004 * std::sin (2.0 * pi * 5.0 * t);
        const double lead = tone (note (melody[step % 8] + 12) * vibrato, t, 0.09 * pluck (t - step * 0.5, 0.6));

        // A guitar riff panned left, a piano chord panned right.
        const int pick = static_cast<int> (t / 0.25);
        const double guitar = tone (note (riff[pick % 4]), t, 0.07 * pluck (t - pick * 0.25, 0.15));
        const double piano = pluck (std::fmod (t, 1.0), 0.4)
            * (tone (note (-5), t, 0.03) + tone (note (-1), t, 0.03) + tone (note (2), t, 0.03));

        // The pad: two slow tones, one of them of opposite sign on the right, so that the
        // sides cancel in part when summed to mono.
        const double swell = 0.5 + 0.5 * std::sin (2.0 * pi * 0.3 * t);
        const double padCommon = 0.04 * swell * std::sin (2.0 * pi * note (-12) * t);
        const double padWide = 0.04 * swell * std::sin (2.0 * pi * note (-8) * 1.003 * t);

        // The bass: a plucked root under the riff, in the centre.
        const double bass = tone (55.0, t, 0.12 * pluck (t - pick * 0.25, 0.2));

        const double left = lead + 0.8 * guitar + 0.3 * piano + padCommon + padWide + bass;
        const double right = lead + 0.3 * guitar + 0.8 * piano + padCommon - padWide + bass;
        mix.setSample (0, i, static_cast<float> (left));
        mix.setSample (1, i, static_cast<float> (right));
    }
    return mix;
}
} // namespace testsupport
