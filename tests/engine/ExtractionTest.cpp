// How the input is split into direct and ambience, read from the two stems (which carry the
// direct pair and the level-scaled ambience pair before any further shaping).
#include "EngineHarness.h"
#include "EngineInspector.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
EngineSettings stemProbe (float separation, float sensitivity)
{
    EngineSettings s;
    activateStems (s);
    s.lfeMode = LfeMode::off; // the stems then carry the untouched input between them
    s.separation = separation;
    s.transientSens = sensitivity;
    return s;
}

/** Share of the signal routed to ambience over [from, to). */
double ambienceShare (const Harness& h, size_t from, size_t to)
{
    double ambience = 0.0, total = 0.0;
    for (size_t n = from; n < to; ++n)
        for (int side = 0; side < 2; ++side)
        {
            ambience += std::fabs (h.ambience[(size_t) side][n]);
            total += std::fabs (h.ambience[(size_t) side][n] + h.direct[(size_t) side][n]);
        }
    return ambience / total;
}
} // namespace

TEST (Extraction, ShareFollowsWidthAndSeparation)
{
    const int total = 96000;
    // 997 Hz rarely lands on an exact zero, where the width estimate briefly reads "centred".
    const auto tone = sine (997.0, 0.5, total, 48000.0);
    std::vector<float> inverted (tone.size());
    for (size_t n = 0; n < tone.size(); ++n)
        inverted[n] = -tone[n];

    struct Case
    {
        const char* name;
        const std::vector<float>* right;
        float separation, sensitivity;
        double expectedShare, tolerance;
    };
    const Case cases[] {
        { "mono, separation 40 %", &tone, 40.0f, 0.0f, 0.112, 1.0e-4 },
        { "mono, transient detector on", &tone, 40.0f, 60.0f, 0.108, 0.003 },
        { "R = -L, separation 100 %", &inverted, 100.0f, 0.0f, 1.0, 1.0e-4 },
        { "separation 0 %", &inverted, 0.0f, 60.0f, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        Harness h;
        h.settle (stemProbe (c.separation, c.sensitivity));
        h.render (tone, c.right);
        EXPECT_NEAR (ambienceShare (h, total / 2, total), c.expectedShare, c.tolerance) << c.name;
    }

    Harness mono;
    mono.settle (stemProbe (40.0f, 60.0f));
    mono.render (tone, &tone);
    EXPECT_NEAR (UpmixEngineInspector::extractionAmount (mono.engine), 0.112, 1.0e-6);
    EXPECT_EQ (UpmixEngineInspector::sideRatio (mono.engine), 0.0f);
}

TEST (Extraction, OneInputChannelBehavesLikeIdenticalChannels)
{
    const auto x = programme (0, 48000, 48000.0);
    Harness single, doubled;
    single.settle (EngineSettings {});
    doubled.settle (EngineSettings {});
    single.render (x, nullptr, 512, 1);
    doubled.render (x, &x);
    EXPECT_EQ (single.bed, doubled.bed);
    EXPECT_NEAR (UpmixEngineInspector::inputCorrelation (single.engine), 1.0f, 1.0e-6f);
}

TEST (Extraction, TransientsStayDirect)
{
    // Wide noise, a pause, then a loud wide burst: the attack keeps only about 3 % of the
    // extraction with full sensitivity, and the share recovers as the slow envelope catches up.
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> left (48000 + 9600 + 48000), right (left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        const bool pause = n >= 48000 && n < 57600;
        const float gain = n >= 57600 ? 5.0f : 1.0f;
        left[n] = pause ? 0.0f : gain * noise (rng);
        right[n] = pause ? 0.0f : gain * noise (rng);
    }
    Harness sensitive, deaf;
    sensitive.settle (stemProbe (100.0f, 100.0f));
    deaf.settle (stemProbe (100.0f, 0.0f));
    sensitive.render (left, &right);
    deaf.render (left, &right);

    auto ratioAt = [&] (double ms) {
        const size_t from = 57600 + (size_t) (ms * 48.0);
        return ambienceShare (sensitive, from, from + 24) / ambienceShare (deaf, from, from + 24);
    };
    auto steadyRatio = [&] (size_t from, size_t to) { return ambienceShare (sensitive, from, to) / ambienceShare (deaf, from, to); };
    EXPECT_LT (ratioAt (1.0), 0.05);
    EXPECT_LT (ratioAt (30.0), ratioAt (150.0)) << "recovery is gradual";
    // Noise keeps the detector slightly busy, so compare with the same programme before the pause.
    EXPECT_NEAR (ratioAt (400.0), steadyRatio (24000, 48000), 0.1);
}
