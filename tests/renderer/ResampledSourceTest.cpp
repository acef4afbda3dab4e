// The resampler between the input and the engine, measured as audio: where an impulse lands,
// how long the result is, the passband's flatness, how far an image of a tone near the top
// of a 44.1 kHz band stays down, and the noise it adds to a full-scale tone.
#include "renderer/input/ResampledSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

using namespace hvup::render;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A mono input made by a function of the sample index. */
class GeneratedSource final : public ProgrammeSource
{
public:
    GeneratedSource (double rateHz, juce::int64 frames, std::function<float (juce::int64)> sampleAt)
        : rate (rateHz), length (frames), generate (std::move (sampleAt)) {}

    int numChannels() const override { return 1; }
    double sampleRate() const override { return rate; }
    juce::int64 lengthInSamples() const override { return length; }
    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            destination.setSample (0, i, generate (start + i));
        return true;
    }

private:
    double rate;
    juce::int64 length;
    std::function<float (juce::int64)> generate;
};

/** The whole resampled signal, read as a render reads it: in blocks of 8192, in order. */
std::vector<float> resampled (double inRate, double outRate, juce::int64 frames, std::function<float (juce::int64)> sampleAt)
{
    auto source = resampleTo (std::make_unique<GeneratedSource> (inRate, frames, std::move (sampleAt)), outRate);
    std::vector<float> out (static_cast<size_t> (source->lengthInSamples()));
    juce::AudioBuffer<float> block (1, 8192);
    for (juce::int64 at = 0; at < source->lengthInSamples(); at += 8192)
    {
        const int n = static_cast<int> (std::min<juce::int64> (8192, source->lengthInSamples() - at));
        EXPECT_TRUE (source->read (block, at, n)) << source->readError();
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + at);
    }
    return out;
}

/** Amplitude of the component at `hz` and the RMS of what is left once it is removed, over
    the middle of the signal (a least-squares fit of a sine and a cosine). */
struct ToneFit
{
    double amplitude = 0.0, residualRms = 0.0;
};

ToneFit fitTone (const std::vector<float>& x, double rate, double hz)
{
    const size_t from = x.size() / 4, to = 3 * x.size() / 4;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double s = std::sin (2.0 * pi * hz * static_cast<double> (i) / rate), c = std::cos (2.0 * pi * hz * static_cast<double> (i) / rate);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double model = a * std::sin (2.0 * pi * hz * static_cast<double> (i) / rate) + b * std::cos (2.0 * pi * hz * static_cast<double> (i) / rate);
        residual += (x[i] - model) * (x[i] - model);
    }
    return { std::hypot (a, b), std::sqrt (residual / static_cast<double> (to - from)) };
}

double db (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

TEST (ResampledSource, AnImpulseLandsAtItsTimeAndTheLengthIsTheDurationRounded)
{
    struct Case
    {
        double inRate, outRate;
        juce::int64 frames, impulseAt;
    };
    const Case cases[] { { 44100, 48000, 44100, 10000 }, { 88200, 96000, 88201, 53 }, { 192000, 48000, 192003, 150001 },
                         { 44100, 96000, 30001, 29000 }, { 96000, 48000, 4801, 4800 }, { 48000, 96000, 12345, 6000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.inRate) + " -> " + std::to_string (c.outRate));
        const auto out = resampled (c.inRate, c.outRate, c.frames, [&] (juce::int64 i) { return i == c.impulseAt ? 1.0f : 0.0f; });
        EXPECT_EQ (static_cast<juce::int64> (out.size()), std::llround (static_cast<double> (c.frames) * c.outRate / c.inRate));
        const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - out.begin();
        EXPECT_NEAR (static_cast<double> (peak), static_cast<double> (c.impulseAt) * c.outRate / c.inRate, 1.0);
    }
    // At the same rate the source is passed through untouched.
    auto same = std::make_unique<GeneratedSource> (48000.0, 10, [] (juce::int64) { return 0.5f; });
    auto* raw = same.get();
    EXPECT_EQ (resampleTo (std::move (same), 48000.0).get(), raw);
}

TEST (ResampledSource, ThePassbandIsFlatTo20kHzAndImagesAndNoiseStayFarDown)
{
    // Passband: tones from 20 Hz to 20 kHz, 44.1 to 48 kHz, each at -6 dBFS.
    double lowest = 1e9, highest = -1e9;
    for (double hz : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 19000.0, 20000.0 })
    {
        const auto out = resampled (44100, 48000, 44100, [hz] (juce::int64 i) { return 0.5f * static_cast<float> (std::sin (2.0 * pi * hz * static_cast<double> (i) / 44100.0)); });
        const double gainDb = db (fitTone (out, 48000, hz).amplitude / 0.5);
        lowest = std::min (lowest, gainDb), highest = std::max (highest, gainDb);
    }
    std::cout << "passband ripple 20 Hz - 20 kHz: " << highest - lowest << " dB (" << lowest << " to " << highest << " dB)" << std::endl;
    EXPECT_LT (highest - lowest, 0.01);

    // The image of a 21 kHz tone sampled at 44.1 kHz would sit at 23.1 kHz, inside 48 kHz's band.
    const auto tone = resampled (44100, 48000, 88200, [] (juce::int64 i) { return 0.5f * static_cast<float> (std::sin (2.0 * pi * 21000.0 * static_cast<double> (i) / 44100.0)); });
    const double imageDb = db (fitTone (tone, 48000, 23100.0).amplitude / 0.5);
    std::cout << "image of a 21 kHz tone at 23.1 kHz: " << imageDb << " dB" << std::endl;
    EXPECT_LT (imageDb, -120.0);

    // The noise a -1 dBFS 997 Hz tone gains, in dBFS, with the tone fitted out.
    const double amplitude = std::pow (10.0, -1.0 / 20.0);
    const auto loud = resampled (44100, 48000, 88200, [amplitude] (juce::int64 i) { return static_cast<float> (amplitude * std::sin (2.0 * pi * 997.0 * static_cast<double> (i) / 44100.0)); });
    const double noiseDbfs = db (fitTone (loud, 48000, 997.0).residualRms * std::sqrt (2.0));
    std::cout << "noise floor of a -1 dBFS tone: " << noiseDbfs << " dBFS" << std::endl;
    EXPECT_LT (noiseDbfs, -120.0);
}
