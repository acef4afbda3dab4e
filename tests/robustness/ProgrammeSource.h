/*
 * Synthesises the signal sample by sample: oscillators and a noise generator are mixed in render,
 * and startBeat retunes the oscillators at each beat boundary. Phase, noise state and beat
 * position persist between calls, so a given seed and rate yield the same samples however the
 * calls are cut.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

/** Deterministic stereo programme: a bass line and a kick on the beat, a snare of noise, a
    three-note pad panned across the pair and a vibrato lead on the left, with different
    noise on each side. Cheap enough to feed hours of audio (recursive oscillators, no
    trigonometry per sample). Peaks stay below about -2 dBFS. */
class ProgrammeSource
{
public:
    /* The seed is scrambled modulo 2^32, seed 0 giving state 1. The state must not be zero,
       because the shifts and XORs in noise would keep it there. A beat lasts half a second, 24000
       samples at 48 kHz. */
    ProgrammeSource (double sampleRate, uint32_t seed = 1)
        : fs (sampleRate),
          noiseState (seed * 2654435761u + 1u),
          samplesPerBeat (static_cast<int64_t> (sampleRate * 0.5))
    {
        startBeat();
    }

    void render (float* left, float* right, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            /* Checked before the sample is made: at 48 kHz, sample 24000 is the first of beat 1. */
            if (positionInBeat == samplesPerBeat)
            {
                ++beat;
                startBeat();
            }
            const double decay = std::exp (-static_cast<double> (positionInBeat) / (0.08 * fs));
            /* The snare sounds on odd beats only and falls to 1/e after 50 ms, the kick after 80
               ms. */
            const double snareDecay = (beat % 2 == 1) ? std::exp (-static_cast<double> (positionInBeat) / (0.05 * fs)) : 0.0;
            ++positionInBeat;

            const double bass = 0.22 * bassOscillator.next();
            const double kick = 0.3 * decay * kickOscillator.next();
            const double pad0 = padOscillators[0].next(), pad1 = padOscillators[1].next(), pad2 = padOscillators[2].next();
            const double lead = 0.12 * leadOscillator.next();
            /* Both sides draw from one generator, left first; swapping the draws would change the
               programme. */
            const double noiseL = noise(), noiseR = noise();

            const double l = bass + kick + 0.09 * (pad0 + 0.6 * pad1 + 0.3 * pad2) + lead + 0.02 * noiseL + 0.12 * snareDecay * noiseL;
            const double r = bass + kick + 0.09 * (0.3 * pad0 + 0.6 * pad1 + pad2) + 0.3 * lead + 0.02 * noiseR + 0.12 * snareDecay * noiseR;
            left[i] = static_cast<float> (l);
            right[i] = static_cast<float> (r);
        }
    }

private:
    /* A unit vector turned by a fixed angle per sample; its imaginary part is the sine output. */
    struct Oscillator
    {
        double re = 1.0, im = 0.0, stepRe = 1.0, stepIm = 0.0;
        int sinceNormalised = 0;

        /* Changes the step but not the phase, so a retuned note continues without a jump. */
        void setFrequency (double hz, double sampleRate)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
            stepRe = std::cos (w);
            stepIm = std::sin (w);
        }

        double next()
        {
            /* The old re is still needed for im, hence the temporary. */
            const double r = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = r;
            /* Rounding slowly changes the vector's length, and with it the level, so it is scaled
               back to 1 every 4096 samples. */
            if (++sinceNormalised == 4096)
            {
                const double norm = 1.0 / std::sqrt (re * re + im * im);
                re *= norm;
                im *= norm;
                sinceNormalised = 0;
            }
            return im;
        }
    };

    void startBeat()
    {
        static constexpr double bassLine[] { 55.0, 55.0, 65.41, 73.42, 49.0, 49.0, 58.27, 61.74 };
        static constexpr double chords[][3] { { 220.0, 277.18, 329.63 }, { 196.0, 246.94, 293.66 }, { 174.61, 220.0, 261.63 }, { 164.81, 207.65, 246.94 } };
        const auto step = static_cast<size_t> (beat % 8);
        bassOscillator.setFrequency (bassLine[step], fs);
        /* The kick alone restarts from phase zero on each beat. */
        kickOscillator = Oscillator {};
        kickOscillator.setFrequency (50.0, fs);
        const auto chord = static_cast<size_t> ((beat / 4) % 4);
        for (size_t k = 0; k < 3; ++k)
            padOscillators[k].setFrequency (chords[chord][k], fs);
        /* Steps of five semitones wrapped into an octave: beats 0 to 3 give 0, 5, 10 and 3 above
           440 Hz. */
        leadOscillator.setFrequency (440.0 * std::pow (2.0, static_cast<double> ((beat * 5) % 12) / 12.0), fs);
        positionInBeat = 0;
    }

    double noise()
    {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        /* Maps the nonzero 32-bit state into the open range -1 to 1; a state of 2147483648 gives
           0. */
        return static_cast<double> (noiseState) / 2147483648.0 - 1.0;
    }

    double fs;
    uint32_t noiseState;
    int64_t samplesPerBeat;
    int64_t beat = 0;
    int64_t positionInBeat = 0;
    Oscillator bassOscillator, kickOscillator, leadOscillator, padOscillators[3];
};
