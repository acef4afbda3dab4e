// Every switch and choice flipped during playback, through processBlock: no output channel or
// stem may step. Around the flip, each channel's largest sample-to-sample difference stays
// within 1.5x of the largest one in its steady programme (before the flip or once settled
// after it, since a switch may rightly change a level), and its energy above 10 kHz in any
// 5 ms window stays within 6 dB of the steady programme's.
#include "ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int switchAt = 48 * blockSize + 200; // mid-block, about 0.5 s in
constexpr int totalSamples = switchAt + 48000;
constexpr int window = 240; // 5 ms

struct SwitchCase
{
    const char* parameterId;
    float from, to;
    const char* context = nullptr; // a parameter set first, where the switch is heard only with it
    float contextValue = 0.0f;
};

std::vector<SwitchCase> switchCases()
{
    std::vector<SwitchCase> cases;
    auto onOff = [&cases] (const char* id, const char* context = nullptr, float contextValue = 0.0f) {
        cases.push_back ({ id, 0.0f, 1.0f, context, contextValue });
        cases.push_back ({ id, 1.0f, 0.0f, context, contextValue });
    };
    // Each value of a choice is reached from the one before it, and the last leads back to the first.
    auto choice = [&cases] (const char* id, int count, const char* context = nullptr, float contextValue = 0.0f) {
        for (int v = 0; v < count; ++v)
            cases.push_back ({ id, (float) v, (float) ((v + 1) % count), context, contextValue });
    };
    choice ("monitor", 4);
    cases.push_back ({ "monitor", 0.0f, 2.0f });
    cases.push_back ({ "monitor", 3.0f, 1.0f });
    onOff ("kill");
    choice ("centerMode", 3);
    onOff ("dropVox");
    choice ("compatibility", 2);
    choice ("lfeMode", 3);
    choice ("lfeSlope", 2);
    onOff ("verticalLfeExclude");
    onOff ("downmixIncludeLfe", "monitor", 1.0f);
    choice ("stemMode", 2);
    onOff ("excludeDirect");
    onOff ("excludeAmbience");
    onOff ("excludeLfe");
    onOff ("phaseLock");
    // bypass is an ordinary parameter that stops the engine where it stands, without a fade.
    return cases;
}

juce::AudioBuffer<float> toneProgramme()
{
    const auto tone = testsupport::sine (1000.0, 0.5, totalSamples, sampleRate);
    juce::AudioBuffer<float> input (2, totalSamples);
    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom (channel, 0, tone.data(), totalSamples);
    return input;
}

/** Independent noise on each side with a bass line in common: wide, and feeding the LFE. */
juce::AudioBuffer<float> wideNoiseProgramme()
{
    juce::AudioBuffer<float> input (2, totalSamples);
    std::mt19937 rng (17);
    std::normal_distribution<float> noise (0.0f, 0.12f);
    for (int n = 0; n < totalSamples; ++n)
    {
        const auto bass = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * n / sampleRate));
        input.setSample (0, n, bass + noise (rng));
        input.setSample (1, n, bass + noise (rng));
    }
    return input;
}

/** A 4th-order Butterworth high-pass at 10 kHz (two biquad sections). */
std::vector<double> highPassed (const float* x, int numSamples)
{
    std::vector<double> y (x, x + numSamples);
    for (const double q : { 0.54119610, 1.30656296 })
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * 10000.0 / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q), cosw = std::cos (w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + cosw) / 2.0 / a0, b1 = -(1.0 + cosw) / a0, b2 = b0;
        const double a1 = -2.0 * cosw / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double in = v;
            v = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = v;
        }
    }
    return y;
}

float largestStep (const float* x, int from, int to)
{
    float largest = 0.0f;
    for (int n = from + 1; n < to; ++n)
        largest = std::max (largest, std::abs (x[n] - x[n - 1]));
    return largest;
}

double largestWindowEnergy (const std::vector<double>& hf, int from, int to)
{
    double largest = 0.0;
    for (int start = from; start + window <= to; start += window / 4)
    {
        double sum = 0.0;
        for (int n = start; n < start + window; ++n)
            sum += hf[(size_t) n] * hf[(size_t) n];
        largest = std::max (largest, sum / window);
    }
    return largest;
}

struct Measured
{
    float stepRatio = 0.0f; // largest step around the switch over the steady programme's
    int stepChannel = -1;
    double hfRiseDb = -300.0; // high-frequency energy around the switch over the steady programme's
    int hfChannel = -1;
};

/** The worst channel of one switch on one programme. */
Measured measureSwitch (const SwitchCase& c, const juce::AudioBuffer<float>& input)
{
    ProcessorHarness h (ProcessorHarness::withAllStems());
    if (c.context != nullptr)
        h.setPlain (c.context, c.contextValue);
    h.setPlain (c.parameterId, c.from);
    h.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> output (h.totalChannels(), totalSamples);
    for (int start = 0; start < totalSamples;)
    {
        // The host delivers the change between blocks; the block that holds the switch sample
        // is split there, as a host with sample-accurate automation splits it.
        int n = std::min (blockSize, totalSamples - start);
        if (start < switchAt && start + n > switchAt)
            n = switchAt - start;
        if (start == switchAt)
            h.setPlain (c.parameterId, c.to);
        auto block = h.makeBuffer (input, start, n);
        h.process (block);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
        start += n;
    }

    const int steadyBefore = switchAt - 9600, transitionStart = switchAt - window, transitionEnd = switchAt + 2400;
    const int settledAfter = switchAt + 28800;
    Measured worst;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const float* x = output.getReadPointer (ch);
        const float steadyStep = std::max (largestStep (x, steadyBefore, switchAt), largestStep (x, settledAfter, totalSamples));
        const float stepRatio = largestStep (x, transitionStart, transitionEnd) / std::max (steadyStep, 1.0e-4f);

        const auto hf = highPassed (x, totalSamples);
        const double steadyHf = std::max (largestWindowEnergy (hf, steadyBefore, switchAt), largestWindowEnergy (hf, settledAfter, totalSamples));
        // A floor at -100 dBFS: energy below it is no click, whatever the steady programme holds.
        const double hfRiseDb = 10.0 * std::log10 (std::max (largestWindowEnergy (hf, transitionStart, transitionEnd), 1.0e-10) / std::max (steadyHf, 1.0e-10));
        if (stepRatio > worst.stepRatio)
        {
            worst.stepRatio = stepRatio;
            worst.stepChannel = ch;
        }
        if (hfRiseDb > worst.hfRiseDb)
        {
            worst.hfRiseDb = hfRiseDb;
            worst.hfChannel = ch;
        }
    }
    return worst;
}
} // namespace

TEST (SwitchClicks, NoSwitchOrChoiceStepsAnyOutputDuringPlayback)
{
    const std::pair<const char*, juce::AudioBuffer<float>> programmes[] {
        { "1 kHz tone", toneProgramme() },
        { "wide noise", wideNoiseProgramme() },
    };
    for (const auto& c : switchCases())
    {
        for (const auto& [programmeName, input] : programmes)
        {
            const auto m = measureSwitch (c, input);
            const auto what = std::string (c.parameterId) + " " + std::to_string ((int) c.from) + " -> " + std::to_string ((int) c.to)
                + (c.context != nullptr ? std::string (" with ") + c.context : std::string()) + ", " + programmeName;
            std::printf ("%-48s step %6.2fx (channel %2d)  above 10 kHz %+7.1f dB (channel %2d)\n", what.c_str(),
                         (double) m.stepRatio, m.stepChannel, m.hfRiseDb, m.hfChannel);
            EXPECT_LE (m.stepRatio, 1.5f) << what << ": a step " << m.stepRatio << "x the steady programme's largest, channel " << m.stepChannel;
            EXPECT_LE (m.hfRiseDb, 6.0) << what << ": energy above 10 kHz up " << m.hfRiseDb << " dB, channel " << m.hfChannel;
        }
    }
}
