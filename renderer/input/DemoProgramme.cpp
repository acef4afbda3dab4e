#include "renderer/input/DemoProgramme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hvup::render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatSeconds = 0.5; // 120 BPM
constexpr float targetPeak = 0.5f;  // -6 dBFS leaves the upmix headroom

/** A small deterministic noise source, so the demo is the same on every machine. */
struct Noise
{
    std::uint32_t state;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
};

double noteHz (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Attack-release envelope of one note lasting `length` seconds, at time t into it. */
double noteEnvelope (double t, double length, double attack, double release)
{
    if (t < 0.0 || t > length)
        return 0.0;
    const double rise = std::min (1.0, t / attack);
    const double fall = std::min (1.0, (length - t) / release);
    return rise * fall;
}

/** Bass: a sine line on E1, A1 and D1 (41, 55 and 37 Hz), one note per bar, centred. */
void addBass (juce::AudioBuffer<float>& out)
{
    const int notes[] { 28, 33, 26, 33 };
    const double fs = demoSampleRate;
    double phase = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const int bar = static_cast<int> (t / (4 * beatSeconds));
        const double inBeat = std::fmod (t, beatSeconds);
        phase += twoPi * noteHz (notes[bar % 4]) / fs;
        // Each beat plucks the note again so the low end moves with the rhythm.
        const double level = 0.32 * (0.6 + 0.4 * std::exp (-inBeat * 6.0));
        const auto v = static_cast<float> (level * std::sin (phase));
        out.addSample (0, i, v);
        out.addSample (1, i, v);
    }
}

/** Lead: a melody of bright tones with vibrato, identical on both sides (a centred voice). */
void addLead (juce::AudioBuffer<float>& out)
{
    const int melody[] { 69, 72, 76, 74, 72, 69, 67, 69, 76, 79, 77, 76, 74, 72, 74, 76 };
    const double noteSeconds = 2 * beatSeconds;
    const double fs = demoSampleRate;
    double phase = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const int index = static_cast<int> (t / noteSeconds);
        const double inNote = t - index * noteSeconds;
        const double vibrato = 1.0 + 0.004 * std::sin (twoPi * 5.5 * t);
        phase += twoPi * noteHz (melody[index % 16]) * vibrato / fs;
        const double tone = std::sin (phase) + 0.45 * std::sin (2 * phase) + 0.25 * std::sin (3 * phase) + 0.12 * std::sin (4 * phase);
        const auto v = static_cast<float> (0.16 * noteEnvelope (inNote, noteSeconds * 0.92, 0.02, 0.15) * tone);
        out.addSample (0, i, v);
        out.addSample (1, i, v);
    }
}

/** Pad: a slow chord whose voices are detuned differently on each side, so the two sides
    drift in and out of phase and the pad sounds wide. */
void addPad (juce::AudioBuffer<float>& out)
{
    const int chord[] { 57, 60, 64, 67, 71 };
    const double fs = demoSampleRate;
    const double detuneCents[2][5] { { -7, 5, -4, 8, -6 }, { 6, -8, 7, -5, 4 } };
    for (int side = 0; side < 2; ++side)
    {
        for (int voice = 0; voice < 5; ++voice)
        {
            const double hz = noteHz (chord[voice]) * std::pow (2.0, detuneCents[side][voice] / 1200.0);
            double phase = 0.37 * (voice + 1) * (side + 1);
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const double t = i / fs;
                phase += twoPi * hz / fs;
                const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.1 * t + side * 1.7 + voice);
                const double tone = std::sin (phase) + 0.3 * std::sin (2 * phase + 0.5);
                out.addSample (side, i, static_cast<float> (0.028 * swell * tone));
            }
        }
    }
}

/** Transients: a noise snare on beats 2 and 4 (centred) and closed hats on every eighth
    note, alternating a little left and right. */
void addTransients (juce::AudioBuffer<float>& out)
{
    Noise noise { 0x5eed1234u };
    const double fs = demoSampleRate;
    const auto eighthSamples = static_cast<int> (beatSeconds * fs / 2);
    float hatState = 0.0f;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const int eighth = i / eighthSamples;
        const double sinceEighth = (i % eighthSamples) / fs;
        const float n = noise.next();

        // A first difference makes the hat bright; the snare keeps the full noise band.
        const float bright = n - hatState;
        hatState = n;
        const auto hat = static_cast<float> (0.12 * std::exp (-sinceEighth * 90.0)) * bright;
        const float hatLeft = (eighth % 2 == 0) ? 0.8f : 0.45f;

        const bool snareBeat = (eighth % 4) == 2;
        const float snare = snareBeat ? static_cast<float> (0.3 * std::exp (-sinceEighth * 28.0)) * n : 0.0f;

        out.addSample (0, i, hat * hatLeft + snare);
        out.addSample (1, i, hat * (1.25f - hatLeft) + snare);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoProgramme()
{
    const auto numSamples = static_cast<int> (demoSeconds * demoSampleRate);
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();

    addBass (out);
    addLead (out);
    addPad (out);
    addTransients (out);

    const float peak = out.getMagnitude (0, numSamples);
    if (peak > 0.0f)
        out.applyGain (targetPeak / peak);

    // Short fades so the programme starts and ends without a click.
    const auto fade = static_cast<int> (0.05 * demoSampleRate);
    for (int c = 0; c < 2; ++c)
    {
        out.applyGainRamp (c, 0, fade, 0.0f, 1.0f);
        out.applyGainRamp (c, numSamples - fade, fade, 1.0f, 0.0f);
    }
    return out;
}
} // namespace hvup::render
