/*
 * Feeds an UpmixEngine repeatable signals block by block and keeps what it writes, so that tests
 * can measure whole renders. A Harness prepares its engine on construction; a test then calls
 * settle to start from fixed settings, and render to fill the output buffers and store one meter
 * reading per block. A later render overwrites those buffers but carries on from the engine's
 * present state. The measuring functions take the resulting sample vectors in linear amplitude,
 * and dbOf turns a ratio into decibels.
 */
#pragma once

#include "UpmixEngine.h"
#include "support/TestSignals.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace enginetest
{
using namespace hvup::engine;

// The floor keeps the logarithm finite: a ratio of 0 gives -600 dB instead of minus infinity.
inline double dbOf (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

/** Programme-like stereo: a centred tone, a panned tone, a bass tone and independent noise,
    so that the two channels are related but different. */
inline std::vector<float> programme (int channel, int numSamples, double sampleRate, uint32_t seed = 1)
{
    // Gives each channel its own repeatable noise: seed 1 starts the two generators at 7919 and
    // 7920.
    std::mt19937 rng (seed * 7919u + (uint32_t) channel);
    std::normal_distribution<float> noise (0.0f, 0.08f);
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / sampleRate;
        // The slow modulation moves this tone's amplitude between 0.05 and 0.25 three times a
        // second, so the programme has level changes.
        const double lead = 0.25 * std::sin (2.0 * pi * 440.0 * t) * (0.6 + 0.4 * std::sin (2.0 * pi * 3.0 * t));
        const double pad = (channel == 0 ? 0.15 : 0.05) * std::sin (2.0 * pi * 659.0 * t + channel);
        const double bass = 0.2 * std::sin (2.0 * pi * 55.0 * t);
        out[(size_t) n] = (float) (lead + pad + bass) + noise (rng);
    }
    return out;
}

using testsupport::sine;

/** Every user setting drawn at random within its legal range. */
inline EngineSettings randomSettings (std::mt19937& rng)
{
    auto uniform = [&rng] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); };
    // The distribution includes its upper bound, hence count - 1: pick (3) yields 0, 1 or 2.
    auto pick = [&rng] (int count) { return std::uniform_int_distribution<int> (0, count - 1) (rng); };
    // All draws come from one generator in sequence, so adding or moving a line changes every
    // later setting that a given seed produces.
    EngineSettings s;
    s.centerMode = static_cast<CenterMode> (pick (3));
    s.dropVox = pick (2) == 1;
    s.directWidth = uniform (0, 100);
    s.onPhase = uniform (0, 100);
    s.offPhase = uniform (0, 100);
    s.heightRear = uniform (0, 100);
    s.heightHighCut = uniform (2000, 20000);
    s.rearHighCut = uniform (2000, 20000);
    s.separation = uniform (0, 100);
    s.transientSens = uniform (0, 100);
    s.decorrelation = uniform (0, 100);
    s.ambienceLevel = uniform (0, 150);
    s.surroundLevel = uniform (0, 100);
    s.rearLevel = uniform (0, 100);
    s.lfeMode = static_cast<LfeMode> (pick (3));
    s.lfeLpf = uniform (40, 120);
    s.lfeSlope = pick (2) == 1 ? LfeSlope::dB24 : LfeSlope::dB12;
    s.lfeGain = uniform (-24, 6);
    s.lfePhase = uniform (-180, 180);
    s.verticalLfeExclude = pick (2) == 1;
    s.auxDirectTrim = uniform (-24, 6);
    s.auxAmbienceTrim = uniform (-24, 6);
    s.auxLfeTrim = uniform (-24, 6);
    return s;
}

/** Owns the buffers around one engine and runs it block by block. */
struct Harness
{
    UpmixEngine engine;
    std::vector<std::vector<float>> bed = std::vector<std::vector<float>> (bedChannelCount);
    std::vector<std::vector<float>> direct = std::vector<std::vector<float>> (2);
    std::vector<std::vector<float>> ambience = std::vector<std::vector<float>> (2);
    std::vector<float> lfe;
    std::vector<EngineMeters> blockMeters;

    explicit Harness (double sampleRate = 48000.0)
    {
        engine.prepare (sampleRate);
    }

    /** New settings with every control already at its target, as after a reset. */
    void settle (const EngineSettings& s)
    {
        // The order matters: reset jumps the controls to the targets just applied. Applied after
        // the reset, the settings would glide in during the render.
        engine.applySettings (s);
        engine.reset();
    }

    /** Renders the whole input in blocks of blockSize. */
    void render (const std::vector<float>& left, const std::vector<float>* right, int blockSize = 512, int numInputs = -1)
    {
        const int total = (int) left.size();
        // Clears only the buffers; the engine is not reset, so consecutive calls play as one
        // continuous signal.
        for (auto* set : { &bed, &direct, &ambience })
            for (auto& ch : *set)
                ch.assign ((size_t) total, 0.0f);
        lfe.assign ((size_t) total, 0.0f);
        blockMeters.clear();
        // A negative numInputs means the count follows from the pointers: 2 with a right channel,
        // 1 without.
        const int inputs = numInputs >= 0 ? numInputs : (right != nullptr ? 2 : 1);

        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
            const int n = std::min (blockSize, total - start);
            const float* in[2] { left.data() + start, right != nullptr ? right->data() + start : nullptr };
            float* bedPtrs[bedChannelCount];
            for (int c = 0; c < bedChannelCount; ++c)
                bedPtrs[c] = bed[(size_t) c].data() + start;
            float* directPtrs[2] { direct[0].data() + start, direct[1].data() + start };
            float* ambiencePtrs[2] { ambience[0].data() + start, ambience[1].data() + start };
            float* lfePtr[1] { lfe.data() + start };
            engine.process (in, inputs, bedPtrs, bedChannelCount, directPtrs, 2, ambiencePtrs, 2, lfePtr, 1, n);
            blockMeters.push_back (engine.meters());
        }
    }

    /** ITU fold-down of the rendered bed (LFE left out). */
    float foldDown (int side, size_t n) const
    {
        // The centre feeds both sides at this gain; even channels from 4 to 10 go left and odd
        // ones from 5 to 11 go right. Index 3 is the LFE.
        const float h = 0.70710677f;
        if (side == 0)
            return bed[0][n] + h * (bed[2][n] + bed[4][n] + bed[6][n] + bed[8][n] + bed[10][n]);
        return bed[1][n] + h * (bed[2][n] + bed[5][n] + bed[7][n] + bed[9][n] + bed[11][n]);
    }
};

inline void activateStems (EngineSettings& s)
{
    s.directBusActive = s.ambienceBusActive = s.lfeBusActive = true;
}

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    // Turns the default end into the vector's length. An empty range, including one that starts
    // past the end, gives 0.
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t n = from; n < to; ++n)
        sum += (double) x[n] * x[n];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double p = 0.0;
    for (size_t n = from; n < to; ++n)
        p = std::max (p, (double) std::fabs (x[n]));
    return p;
}
} // namespace enginetest
