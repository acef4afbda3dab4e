/*
 * Renders signals with known properties through a Harness and checks the readings the engine
 * reports. Most tests read the final meters, which describe the last block, while those about
 * change over time look into the readings stored per block. Clip state and past correlation live
 * in the engine across blocks and renders, so each case starts with settle, and a second render on
 * the same harness continues the first.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

TEST (EngineMeters, SilenceFreezesTheQualityControlReadings)
{
    auto x = programme (0, 48000, 48000.0), y = programme (1, 48000, 48000.0);
    x.resize (96000, 0.0f);
    y.resize (96000, 0.0f);
    Harness h;
    h.settle (EngineSettings {});
    h.render (x, &y);

    // 48000 / 512 is 93 after integer division; that block spans samples 47616 to 48127, so its
    // first 384 samples still carry programme.
    const auto& loud = h.blockMeters[48000 / 512]; // the last block with any input in it
    const auto& silent = h.blockMeters.back();
    EXPECT_EQ (silent.ituMatchPercent, loud.ituMatchPercent);
    EXPECT_EQ (silent.foldMatchPercent, loud.foldMatchPercent);
    EXPECT_EQ (silent.downmixErrorDb, loud.downmixErrorDb);
    EXPECT_EQ (silent.monoCompatibility, loud.monoCompatibility);
    EXPECT_EQ (silent.qcPass, loud.qcPass);
    EXPECT_EQ (silent.heightRatioDb, -200.0f);
    EXPECT_EQ (silent.inputPeakDb[0], -240.0f);
    // Only an upper limit, unlike the exact floors above.
    EXPECT_LT (silent.bedRmsDb[0], -150.0f);
    EXPECT_GT (loud.heightRatioDb, -60.0f);
}

TEST (EngineMeters, InputClipLatchesOnlyAboveFullScale)
{
    struct Case
    {
        float amplitude;
        bool clips;
    };
    // Full scale itself is legal; the flag needs a sample beyond 1.0.
    for (const auto c : { Case { 1.0f, false }, Case { 1.0001f, true } })
    {
        std::vector<float> square (4800);
        for (size_t n = 0; n < square.size(); ++n)
            square[n] = (n / 24) % 2 == 0 ? c.amplitude : -c.amplitude;
        Harness h;
        h.settle (EngineSettings {});
        h.render (square, &square);
        EXPECT_EQ (h.engine.meters().inputClip, c.clips) << c.amplitude;

        const auto quiet = sine (440.0, 0.1, 4800, 48000.0);
        // Continues on the same engine without a reset, so the flag from the first render must
        // survive clean input.
        h.render (quiet, &quiet);
        EXPECT_EQ (h.engine.meters().inputClip, c.clips) << "latched until reset";
        h.engine.reset();
        EXPECT_FALSE (h.engine.meters().inputClip);
        EXPECT_EQ (h.engine.meters().bedPeakDb[0], -200.0f);
    }
}

TEST (EngineMeters, VerdictPassesMonoAndWarnsOnAnOutOfPhaseProgramme)
{
    const auto x = programme (0, 48000, 48000.0);
    std::vector<float> inverted (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        inverted[n] = -x[n];

    Harness mono, antiphase;
    mono.settle (EngineSettings {});
    antiphase.settle (EngineSettings {});
    mono.render (x, &x);
    antiphase.render (x, &inverted);

    EXPECT_TRUE (mono.engine.meters().qcPass);
    EXPECT_GT (mono.engine.meters().monoCompatibility, 0.9f);
    EXPECT_FALSE (antiphase.engine.meters().qcPass);
    EXPECT_LT (antiphase.engine.meters().monoCompatibility, 0.4f);
    for (const auto* h : { &mono, &antiphase })
        for (const auto& m : h->blockMeters)
            ASSERT_EQ (m.qcPass, std::fabs (m.downmixErrorDb) < 3.0f && m.monoCompatibility > 0.4f);
}

TEST (EngineMeters, PhaseLockEngagesWhenTheFoldDownLosesCorrelation)
{
    // Partly correlated noise with wide settings: the fold-down correlates much less than the input.
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    std::vector<float> left (96000), right (96000);
    for (size_t n = 0; n < left.size(); ++n)
    {
        // The shared part has a variance of 1 against 0.49 for each separate part, so the inputs
        // correlate at about 1 / 1.49 = 0.67.
        const float common = noise (rng);
        left[n] = common + 0.7f * noise (rng);
        right[n] = common + 0.7f * noise (rng);
    }
    EngineSettings s;
    s.separation = s.directWidth = s.offPhase = s.surroundLevel = s.rearLevel = 100.0f;
    s.transientSens = 0.0f;

    Harness unlocked, locked;
    unlocked.settle (s);
    // Set after the first harness has taken the settings, which makes the lock the only difference
    // between the two renders.
    s.phaseLock = true;
    locked.settle (s);
    unlocked.render (left, &right);
    locked.render (left, &right);

    EXPECT_FALSE (unlocked.engine.meters().phaseLockEngaged);
    EXPECT_EQ (unlocked.engine.meters().phaseLockReductionDb, 0.0f);
    EXPECT_TRUE (locked.engine.meters().phaseLockEngaged);
    // A gain factor of about 0.35.
    EXPECT_NEAR (locked.engine.meters().phaseLockReductionDb, -9.1186f, 1.0e-4f);
    EXPECT_FALSE (locked.blockMeters.front().phaseLockEngaged) << "decided from earlier blocks";
    EXPECT_GT (locked.engine.meters().monoCompatibility, unlocked.engine.meters().monoCompatibility + 0.02f);
}

TEST (EngineMeters, StemSlotsMeasureTheirOwnBusesBeforeOutputGain)
{
    EngineSettings s;
    activateStems (s);
    s.outputGain = -12.0f;
    s.excludeAmbience = false; // the ambience bus stays silent
    Harness h;
    h.settle (s);
    const auto x = programme (0, 9600, 48000.0), y = programme (1, 9600, 48000.0);
    h.render (x, &y);
    const auto& m = h.engine.meters();
    // The meters cover the last block, here the 384 samples from 9216 on, so the peaks are
    // measured over the same stretch.
    const size_t lastBlock = 9600 - 9600 % 512;
    const double gain = std::pow (10.0, -12.0 / 20.0);
    // Dividing by the gain, about 0.251, undoes the -12 dB contained in the rendered stem. One
    // slot covers both sides and takes the louder.
    EXPECT_NEAR (m.stemPeakDb[0], dbOf (std::max (peak (h.direct[0], lastBlock), peak (h.direct[1], lastBlock)) / gain), 0.01);
    EXPECT_EQ (m.stemPeakDb[1], -240.0f);
    EXPECT_NEAR (m.stemPeakDb[2], dbOf (peak (h.lfe, lastBlock) / gain), 0.01);
    EXPECT_EQ (m.lfePeakDb, m.bedPeakDb[3]);
}
