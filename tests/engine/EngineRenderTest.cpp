// Properties of the whole render: fold-down compatibility, stems against the full bed,
// monitor modes and the output stage.
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
constexpr int twoSeconds = 96000;

struct Programme
{
    std::vector<float> left = programme (0, twoSeconds, 48000.0);
    std::vector<float> right = programme (1, twoSeconds, 48000.0);
};

// The programme is built on the first call and then shared by the tests as const, so each one
// renders the same input and none can alter it for the next.
const Programme& stereo()
{
    static const Programme p;
    return p;
}

/** The low band that the engine splits from one input channel, computed independently. */
std::vector<float> lowBand (const std::vector<float>& x, const EngineSettings& s)
{
    ButterworthFilter f;
    // A setting of 20 Hz is filtered at 30 and one of 300 Hz at 240. The comparisons hold only
    // while the engine designs its split with the same limits, so a change to its range has to be
    // repeated here.
    f.cutoffHz = std::clamp ((double) s.lfeLpf, 30.0, 240.0);
    f.slope = s.lfeSlope >= LfeSlope::dB24 ? 24 : 12;
    f.setSampleRate (48000.0);
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = (float) f.lowPass (x[n]);
    return y;
}
} // namespace

TEST (EngineRender, ExactFoldDownReproducesTheBassSplitInput)
{
    // The fixed seed makes the eight random settings the same on each run, so a reported trial
    // number can be reproduced.
    std::mt19937 rng (42);
    for (int trial = 0; trial < 8; ++trial)
    {
        auto s = randomSettings (rng);
        // These overrides come after randomSettings, which would otherwise replace them with its
        // own choice.
        s.compatibility = DownmixCompatibility::exact;
        s.downmixIncludeLfe = false;
        s.stemMode = static_cast<StemMode> (trial % 2); // the fold-down is of the full render either way: no stems active
        Harness h;
        h.settle (s);
        h.render (stereo().left, &stereo().right);

        const auto lowL = lowBand (stereo().left, s);
        const auto lowR = lowBand (stereo().right, s);
        // With the bass split the low band has left the mains, and the LFE that holds it is kept
        // out of the fold-down, so input minus low band is expected. In the other modes the factor
        // 0 leaves the plain input as the target.
        const float split = s.lfeMode == LfeMode::bassSplit ? 1.0f : 0.0f;
        double worst = 0.0;
        for (size_t n = 0; n < stereo().left.size(); ++n)
        {
            worst = std::max (worst, (double) std::fabs (h.foldDown (0, n) - (stereo().left[n] - split * lowL[n])));
            worst = std::max (worst, (double) std::fabs (h.foldDown (1, n) - (stereo().right[n] - split * lowR[n])));
        }
        // -110 dB is a worst sample error of about 3.2e-6, from 10^(-110/20).
        EXPECT_LT (dbOf (worst), -110.0) << "trial " << trial << " lfeMode " << static_cast<int> (s.lfeMode);
        // After a bass split the fold-down lacks the low band, so a near-perfect match with the
        // input is demanded only in the other modes.
        if (s.lfeMode != LfeMode::bassSplit)
        {
            EXPECT_GT (h.engine.meters().ituMatchPercent, 99.99f);
        }
    }
}

TEST (EngineRender, ComplementaryStemsTakeTheirComponentsOutOfTheBed)
{
    std::mt19937 rng (7);
    for (int trial = 0; trial < 4; ++trial)
    {
        auto base = randomSettings (rng);
        base.compatibility = static_cast<DownmixCompatibility> (trial % 2);
        // Each call copies base and starts a new Harness, so two renders of a trial differ only in
        // the stem mode, the exclusions and the trim. The buses are activated in each case,
        // because an exclusion has no effect without its bus.
        auto renderWith = [&] (StemMode stemMode, bool d, bool a, bool l, float trimDb = 0.0f) {
            auto s = base;
            s.stemMode = stemMode;
            s.excludeDirect = d;
            s.excludeAmbience = a;
            s.excludeLfe = l;
            s.auxDirectTrim = s.auxAmbienceTrim = s.auxLfeTrim = trimDb;
            activateStems (s);
            auto h = std::make_unique<Harness>();
            h->settle (s);
            h->render (stereo().left, &stereo().right);
            return h;
        };

        // The exclusions are on here as well: the full-bed mode has to ignore them, which makes
        // this render the reference for the others.
        const auto full = renderWith (StemMode::fullBed, true, true, true);
        for (const auto* stem : { &full->direct[0], &full->direct[1], &full->ambience[0], &full->ambience[1], &full->lfe })
            EXPECT_EQ (peak (*stem), 0.0) << "the full-bed mode leaves active stems silent";

        const auto noDirect = renderWith (StemMode::complementaryObject, true, false, false);
        const auto noAmbience = renderWith (StemMode::complementaryObject, false, true, false);
        const auto noLfe = renderWith (StemMode::complementaryObject, false, false, true);
        const auto nothing = renderWith (StemMode::complementaryObject, true, true, true);
        const auto noDirectTrimmed = renderWith (StemMode::complementaryObject, true, false, false, -6.0f);
        // About 0.501, the linear factor for -6 dB.
        const float t = std::pow (10.0f, -6.0f / 20.0f);

        for (int ch = 0; ch < bedChannelCount; ++ch)
        {
            double componentError = 0.0, emptyBed = 0.0, trimError = 0.0;
            for (size_t n = 0; n < stereo().left.size(); ++n)
            {
                const float f = full->bed[(size_t) ch][n];
                // Each one-component bed lacks exactly that component, and the three add to the full render.
                const float sumOfThree = noDirect->bed[(size_t) ch][n] + noAmbience->bed[(size_t) ch][n] + noLfe->bed[(size_t) ch][n];
                // With f = d + a + l the three beds hold a + l, d + l and d + a, which sum to 2f.
                // For d = 0.3, a = 0.1 and l = 0.05 they are 0.15, 0.35 and 0.4, together 0.9,
                // twice the full 0.45.
                componentError = std::max (componentError, (double) std::fabs (sumOfThree - 2.0f * f));
                emptyBed = std::max (emptyBed, (double) std::fabs (nothing->bed[(size_t) ch][n]));
                const float directComponent = f - noDirect->bed[(size_t) ch][n];
                // The direct part is found as the difference between two beds. The trim scales
                // what is taken out of the bed, so at -6 dB about 0.501 of it goes and 0.499
                // stays.
                trimError = std::max (trimError, (double) std::fabs (noDirectTrimmed->bed[(size_t) ch][n] - (f - t * directComponent)));
            }
            EXPECT_LT (componentError, 1.0e-5) << "channel " << ch;
            EXPECT_LT (emptyBed, 1.0e-5) << "channel " << ch;
            EXPECT_LT (trimError, 1.0e-5) << "channel " << ch;
        }
        // Checked for each block, so a residual that rises only briefly is caught too.
        for (const auto& m : nothing->blockMeters)
            ASSERT_LT (m.unityResidualDb, -60.0f);
        EXPECT_TRUE (nothing->engine.meters().directExcluded && nothing->engine.meters().ambienceExcluded && nothing->engine.meters().lfeExcluded);
        // An engine that put out nothing would also leave an empty bed; these lower bounds show
        // that the components went to the stems.
        EXPECT_GT (peak (nothing->direct[0]), 0.01);
        EXPECT_GT (peak (nothing->ambience[1]), 0.001);
    }
}

TEST (EngineRender, AnExclusionNeedsItsBusActive)
{
    EngineSettings s; // Complementary Object with every exclusion on, but no stem bus active
    Harness withoutBuses, fullBed;
    withoutBuses.settle (s);
    s.stemMode = StemMode::fullBed;
    fullBed.settle (s);
    withoutBuses.render (stereo().left, &stereo().right);
    fullBed.render (stereo().left, &stereo().right);
    // Exact equality of all samples: an exclusion without its bus must leave the bed as the
    // full-bed mode renders it, not merely close to it.
    EXPECT_EQ (withoutBuses.bed, fullBed.bed);
    EXPECT_FALSE (withoutBuses.engine.meters().directExcluded);
}

TEST (EngineRender, MonitorModesReplaceTheBedOnTheFirstTwoChannels)
{
    EngineSettings s;
    activateStems (s);
    s.downmixIncludeLfe = true;
    // Copied after downmixIncludeLfe is set and before a monitor mode is chosen, so the reference
    // differs from the monitored renders only in stem mode and monitor.
    auto full = s;
    full.stemMode = StemMode::fullBed;
    Harness fullRender;
    fullRender.settle (full);
    fullRender.render (stereo().left, &stereo().right);

    // A value past the named modes: the engine must still report monitoring as active and give
    // silence, not fall back to the bed.
    const auto beyondLastMode = static_cast<MonitorMode> (7);
    for (MonitorMode monitor : { MonitorMode::ituDownmix, MonitorMode::exactSource, MonitorMode::binaural, beyondLastMode })
    {
        s.monitor = monitor;
        Harness h;
        h.settle (s);
        h.render (stereo().left, &stereo().right);
        for (int ch = 2; ch < bedChannelCount; ++ch)
            EXPECT_EQ (peak (h.bed[(size_t) ch]), 0.0) << "monitor " << static_cast<int> (monitor) << " channel " << ch;
        for (const auto* stem : { &h.direct[0], &h.ambience[0], &h.lfe })
            EXPECT_EQ (peak (*stem), 0.0) << "monitor " << static_cast<int> (monitor);
        // -240 dB is what the meters read for a silent channel.
        EXPECT_EQ (h.engine.meters().stemPeakDb[0], -240.0f);
        EXPECT_EQ (h.engine.meters().bedPeakDb[5], -240.0f);
        EXPECT_TRUE (h.engine.meters().monitorActive);

        // The step of 7 only thins out the comparison.
        for (size_t n = 0; n < h.bed[0].size(); n += 7)
        {
            if (monitor == MonitorMode::ituDownmix) // the downmix of the full render, LFE added at unity
            {
                ASSERT_NEAR (h.bed[0][n], fullRender.foldDown (0, n) + fullRender.bed[3][n], 1.0e-6f) << n;
                ASSERT_NEAR (h.bed[1][n], fullRender.foldDown (1, n) + fullRender.bed[3][n], 1.0e-6f) << n;
            }
            if (monitor == MonitorMode::exactSource)
            {
                // Equality without a tolerance: this mode may not add any gain, filtering or
                // rounding to the input.
                ASSERT_EQ (h.bed[0][n], stereo().left[n]);
                ASSERT_EQ (h.bed[1][n], stereo().right[n]);
            }
            if (monitor == beyondLastMode)
            {
                ASSERT_EQ (h.bed[0][n], 0.0f);
            }
        }
        // Binaural output has no closed form to compare with here, so the test asks only for an
        // audible level.
        if (monitor == MonitorMode::binaural)
        {
            EXPECT_GT (rms (h.bed[0]), 0.05);
        }
    }
}

TEST (EngineRender, OutputGainScalesEverythingAndKillFadesToSilence)
{
    EngineSettings s;
    activateStems (s);
    Harness unity, quiet, killed;
    // unity and killed settle at 0 dB before the gain is lowered for quiet; moving these lines
    // below the change would spoil both.
    unity.settle (s);
    killed.settle (s);
    s.outputGain = -24.0f;
    quiet.settle (s);
    for (auto* h : { &unity, &quiet })
        h->render (stereo().left, &stereo().right);

    s.outputGain = 0.0f;
    s.kill = true; // arrives while playing: it fades
    // Only applySettings is called, without settling again, so the change to kill takes place
    // inside the render that follows.
    killed.engine.applySettings (s);
    killed.render (stereo().left, &stereo().right);

    // About 0.063, the linear factor for -24 dB.
    const float g = std::pow (10.0f, -24.0f / 20.0f);
    for (size_t n = 0; n < unity.bed[0].size(); n += 11)
    {
        ASSERT_NEAR (quiet.bed[6][n], g * unity.bed[6][n], 1.0e-7f);
        ASSERT_NEAR (quiet.direct[0][n], g * unity.direct[0][n], 1.0e-7f);
        ASSERT_NEAR (quiet.ambience[1][n], g * unity.ambience[1][n], 1.0e-7f);
        ASSERT_NEAR (quiet.lfe[n], g * unity.lfe[n], 1.0e-7f);
    }
    // At 48 kHz, 48 samples are the first millisecond, 4800 to 9600 is the span from 100 to 200
    // ms, and 48000 onwards is the last second. The three checks follow the fade from still
    // audible, through nearly silent, to exact zeros.
    EXPECT_GT (peak (killed.direct[0], 0, 48), 0.01) << "kill is a fade, not a cut";
    EXPECT_LT (peak (killed.direct[0], 4800, 9600), 1.0e-4) << "silent within 100 ms";
    for (int ch = 0; ch < bedChannelCount; ++ch)
        EXPECT_EQ (peak (killed.bed[(size_t) ch], 48000), 0.0) << "exactly silent once the gate has settled";
    for (const auto* stem : { &killed.direct[0], &killed.ambience[1], &killed.lfe })
        EXPECT_EQ (peak (*stem, 48000), 0.0);
}

TEST (EngineRender, BassSplitIsAnExactCrossoverAndTheLfeCarriesBothLowBands)
{
    EngineSettings s;
    activateStems (s); // the direct and ambience stems together are the split main signal
    Harness h;
    h.settle (s);
    h.render (stereo().left, &stereo().right);
    const auto lowL = lowBand (stereo().left, s);
    const auto lowR = lowBand (stereo().right, s);
    for (size_t n = 0; n < lowL.size(); n += 3)
    {
        ASSERT_NEAR (h.direct[0][n] + h.ambience[0][n] + lowL[n], stereo().left[n], 1.0e-6f) << n;
        ASSERT_NEAR (h.direct[1][n] + h.ambience[1][n] + lowR[n], stereo().right[n], 1.0e-6f) << n;
        // The low bands are summed at unity, not averaged: equal bass of 0.2 in both channels
        // gives 0.4 in the LFE.
        ASSERT_NEAR (h.lfe[n], lowL[n] + lowR[n], 1.0e-6f) << n;
    }
    EXPECT_EQ (peak (h.bed[3]), 0.0) << "the excluded LFE leaves bed channel 3";

    // The mains of a subtractive 4th-order split: 30 Hz is barely touched, 80 Hz is lifted.
    struct Case
    {
        double hz, expectedDb;
    };
    // The mains are the input minus its low-passed copy, so phase matters as much as level. At the
    // 80 Hz cutoff the low-pass gives 0.707 turned by 180 degrees, and subtracting it yields
    // 1.707, or 4.65 dB. At 30 Hz it passes nearly full level but lags by about 57 degrees, which
    // leaves 0.96, or -0.36 dB.
    for (const auto c : { Case { 30.0, -0.36 }, Case { 80.0, 4.65 } })
    {
        const auto tone = sine (c.hz, 0.3, twoSeconds, 48000.0);
        Harness m;
        m.settle (s);
        m.render (tone, &tone);
        std::vector<float> mains (tone.size());
        for (size_t n = 0; n < tone.size(); ++n)
            mains[n] = m.direct[0][n] + m.ambience[0][n];
        // Measured over the second half only, once the filters have settled on the tone.
        EXPECT_NEAR (dbOf (rms (mains, 48000) / rms (tone, 48000)), c.expectedDb, 0.05) << c.hz << " Hz";
    }

    // With no LFE the low band is not split off, so the two stems alone have to add up to the
    // input.
    s.lfeMode = LfeMode::off;
    Harness off;
    off.settle (s);
    off.render (stereo().left, &stereo().right);
    EXPECT_EQ (peak (off.lfe), 0.0);
    for (size_t n = 0; n < lowL.size(); n += 3)
        ASSERT_NEAR (off.direct[0][n] + off.ambience[0][n], stereo().left[n], 1.0e-7f);
}
