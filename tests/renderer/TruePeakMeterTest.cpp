// The renderer's true-peak meter against libebur128's true peak and, where the signal has
// one, the peak of its band-limited waveform worked out directly.
#include "renderer/render/TruePeakMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

namespace
{
double toDb (double linear)
{
    return 20.0 * std::log10 (linear);
}

/** Fades a tone in and out over 10 ms (raised cosine): switched on at full level, its
    band-limited waveform would overshoot at the edges and read above the tone's own peak. */
std::vector<float> faded (std::vector<float> tone, int rate)
{
    const size_t fade = static_cast<size_t> (rate / 100);
    for (size_t i = 0; i < fade; ++i)
    {
        const auto gain = static_cast<float> (0.5 - 0.5 * std::cos (M_PI * static_cast<double> (i) / static_cast<double> (fade)));
        tone[i] *= gain;
        tone[tone.size() - 1 - i] *= gain;
    }
    return tone;
}

std::vector<float> sine (int rate, double frequencyHz, double phaseRadians, double amplitude)
{
    std::vector<float> out (static_cast<size_t> (rate)); // a second
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequencyHz * static_cast<double> (i) / rate + phaseRadians));
    return faded (out, rate);
}

/** A full-scale square wave, `period` samples long, repeated over a second. */
std::vector<float> square (int rate, int period)
{
    std::vector<float> out (static_cast<size_t> (rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (static_cast<int> (i) % period) < period / 2 ? 1.0f : -1.0f;
    return faded (out, rate);
}

std::vector<float> impulse (int rate, float height)
{
    std::vector<float> out (static_cast<size_t> (rate), 0.0f);
    out[out.size() / 3] = height;
    return out;
}

/** Noise below topHz that repeats every `period` samples (equal harmonics of the period,
    random phases), scaled so that its largest sample is 0.5. Being periodic, its waveform's
    peak can be worked out exactly. */
std::vector<float> periodicNoise (int rate, int period, double topHz)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * M_PI);
    std::vector<double> cycle (static_cast<size_t> (period), 0.0);
    for (int k = 1; k * rate <= topHz * period; ++k)
    {
        const double phi = phase (random);
        for (int n = 0; n < period; ++n)
            cycle[static_cast<size_t> (n)] += std::cos (2.0 * M_PI * k * n / period + phi);
    }
    const double largest = std::abs (*std::max_element (cycle.begin(), cycle.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));
    std::vector<float> out (static_cast<size_t> (rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (0.5 * cycle[i % cycle.size()] / largest);
    return faded (out, rate);
}

/** The peak of the band-limited waveform through one period of a periodic signal: its
    Fourier series (the signal's own DFT over one period, taken in the middle, away from the
    fades) read on a fine grid. */
double periodicPeak (const std::vector<float>& signal, int period)
{
    const size_t middle = signal.size() / 2 / static_cast<size_t> (period) * static_cast<size_t> (period);
    std::vector<std::complex<double>> bins (static_cast<size_t> (period / 2 + 1));
    for (int k = 0; k < static_cast<int> (bins.size()); ++k)
        for (int n = 0; n < period; ++n)
            bins[static_cast<size_t> (k)] += static_cast<double> (signal[middle + static_cast<size_t> (n)]) * std::polar (1.0, -2.0 * M_PI * k * n / period);
    double peak = 0.0;
    constexpr int pointsPerSample = 64;
    for (int step = 0; step < period * pointsPerSample; ++step)
    {
        const double t = static_cast<double> (step) / pointsPerSample;
        double v = bins[0].real() / period;
        for (int k = 1; k < static_cast<int> (bins.size()); ++k)
        {
            // The Nyquist bin of an even period stands once, the others for their mirror too.
            const double weight = (2 * k == period) ? 1.0 : 2.0;
            v += weight * std::real (bins[static_cast<size_t> (k)] * std::polar (1.0, 2.0 * M_PI * k * t / period)) / period;
        }
        peak = std::max (peak, std::abs (v));
    }
    return peak;
}

double libebur128TruePeak (const std::vector<float>& signal, int rate)
{
    auto* meter = ebur128_init (1, static_cast<unsigned> (rate), EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float (meter, signal.data(), signal.size());
    double peak = 0.0;
    ebur128_true_peak (meter, 0, &peak);
    ebur128_destroy (&meter);
    return peak;
}

/** The meter fed in uneven pieces, some shorter and some longer than its own blocks. */
double meterPeak (const std::vector<float>& signal, int rate)
{
    hvup::render::TruePeakMeter meter (1, static_cast<unsigned> (rate));
    for (size_t at = 0, piece = 700; at < signal.size(); at += piece, piece = piece * 5 % 3000 + 1)
    {
        const float* channels[] = { signal.data() + at };
        meter.add (channels, static_cast<int> (std::min (piece, signal.size() - at)));
    }
    return meter.peaks()[0];
}

struct PeakCase
{
    const char* name;
    int rate;
    std::function<std::vector<float> (int rate)> make;
    std::function<double (const std::vector<float>&)> exactPeak; // of the band-limited waveform
    double toleranceDb;                                          // against the exact peak
};
} // namespace

TEST (TruePeakMeter, ReadsBetweenTheSamplesAsLibebur128DoesAndFindsTheWaveformsPeak)
{
    const auto amplitude = [] (double a) { return [a] (const std::vector<float>&) { return a; }; };
    // Tolerances against the exact peak: over a second a tone's crests drift across the grid
    // of quarter samples, so some crest falls on or near a point; what remains is the
    // interpolator's ripple, within about 0.1 dB to 20 kHz. Against libebur128: 0.2 dB.
    const std::vector<PeakCase> cases {
        // Sampled 45 degrees off its crests: the sample peak lies 3 dB below the true peak.
        { "fs/4 sine at 45 degrees", 48000, [] (int rate) { return sine (rate, rate / 4.0, M_PI / 4.0, 0.5); }, amplitude (0.5), 0.02 },
        { "fs/4 sine at 45 degrees, 96 kHz (2x)", 96000, [] (int rate) { return sine (rate, rate / 4.0, M_PI / 4.0, 0.5); }, amplitude (0.5), 0.02 },
        { "19.7 kHz sine", 48000, [] (int rate) { return sine (rate, 19700.0, 0.3, 0.5); }, amplitude (0.5), 0.15 },
        { "10.1 kHz sine, 44.1 kHz", 44100, [] (int rate) { return sine (rate, 10100.0, 1.0, 0.7); }, amplitude (0.7), 0.1 },
        // Its band-limited waveform overshoots full scale (the Gibbs ripple of its harmonics).
        { "full-scale square, period 8", 48000, [] (int rate) { return square (rate, 8); }, [] (const std::vector<float>& s) { return periodicPeak (s, 8); }, 0.1 },
        { "full-scale square, period 4", 48000, [] (int rate) { return square (rate, 4); }, [] (const std::vector<float>& s) { return periodicPeak (s, 4); }, 0.02 },
        // The interpolated points ring below the sample itself.
        { "single-sample impulse", 48000, [] (int rate) { return impulse (rate, 0.5f); }, amplitude (0.5), 0.001 },
        // Noise up to 19 kHz. Above 20 kHz the two interpolators part: on full-band noise
        // at full scale this one reads up to a decibel above libebur128, still below the
        // waveform's own peak.
        { "noise up to 19 kHz", 48000, [] (int rate) { return periodicNoise (rate, 200, 19000.0); }, [] (const std::vector<float>& s) { return periodicPeak (s, 200); }, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto signal = c.make (c.rate);
        const double samplePeak = std::abs (*std::max_element (signal.begin(), signal.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        const double measured = meterPeak (signal, c.rate);
        const double reference = libebur128TruePeak (signal, c.rate);

        EXPECT_GE (measured, samplePeak) << "the original samples count too";
        EXPECT_NEAR (toDb (measured), toDb (reference), 0.2) << "libebur128 " << toDb (reference) << " dBTP";
        const double exact = c.exactPeak (signal);
        EXPECT_NEAR (toDb (measured), toDb (exact), c.toleranceDb) << "sample peak " << toDb (samplePeak) << " dBFS";
        std::cout << c.name << ": " << toDb (measured) << " dBTP, libebur128 " << toDb (reference) << ", exact " << toDb (exact) << ", sample peak " << toDb (samplePeak) << "\n";
    }
}

TEST (TruePeakMeter, ChannelsAreMeasuredApartAndSilenceReadsZero)
{
    constexpr int rate = 48000;
    const auto loud = sine (rate, rate / 4.0, M_PI / 4.0, 0.5);
    const std::vector<float> silence (loud.size(), 0.0f);
    hvup::render::TruePeakMeter meter (3, rate);
    const float* channels[] = { silence.data(), loud.data(), silence.data() };
    meter.add (channels, static_cast<int> (loud.size()));
    const auto peaks = meter.peaks();
    ASSERT_EQ (peaks.size(), 3u);
    EXPECT_EQ (peaks[0], 0.0);
    EXPECT_NEAR (peaks[1], 0.5, 0.001);
    EXPECT_EQ (peaks[2], 0.0) << "nothing of the loud channel leaks into the next one's history";
    EXPECT_EQ (meter.oversampling(), 4);
    EXPECT_EQ (hvup::render::TruePeakMeter (1, 96000).oversampling(), 2);
}
