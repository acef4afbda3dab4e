/*
 * Checks the engine's Butterworth filter, phase rotator and allpass diffuser one at a time against
 * known gains, phases, stage lengths and energies. The two steady-state helpers drive a per-sample
 * callable with a sine and measure only after a second or half a second of settling. The blocks
 * carry state from sample to sample, so each Butterworth gain is measured on a newly designed
 * filter. Cutoff, slope, frequency and phase are plain fields that have to be written before
 * setSampleRate() or design() is called.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
template <typename Process>
double steadyGainDb (Process&& process, double hz, double sampleRate)
{
    const int total = (int) sampleRate; // one second; the second half is measured
    const auto x = sine (hz, 0.5, total, sampleRate);
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = (float) process ((double) x[n]);
    return dbOf (rms (y, x.size() / 2) / rms (x, x.size() / 2));
}

/** Phase of a steady sine response in degrees, measured against the input over whole periods. */
template <typename Process>
double steadyPhaseDegrees (Process&& process, double hz, double sampleRate)
{
    const int periods = 40;
    const int settle = (int) sampleRate;
    // Whole periods let the products that oscillate cancel out of both sums. At 80 Hz and 48 kHz
    // the 40 periods are 24000 samples.
    const int measured = (int) std::lround (periods * sampleRate / hz);
    double s = 0.0, c = 0.0;
    for (int n = 0; n < settle + measured; ++n)
    {
        const double phase = 2.0 * pi * hz * n / sampleRate;
        const double y = process (std::sin (phase));
        if (n >= settle)
        {
            s += y * std::sin (phase);
            c += y * std::cos (phase);
        }
    }
    // For an output A sin(phase + t), s grows with A cos t and c with A sin t, so the quotient
    // drops the level and leaves t; a lag comes out negative.
    return std::atan2 (c, s) * 180.0 / pi;
}

ButterworthFilter designed (double cutoffHz, int slope, double sampleRate = 48000.0)
{
    ButterworthFilter f;
    f.cutoffHz = cutoffHz;
    f.slope = slope;
    f.setSampleRate (sampleRate);
    return f;
}
} // namespace

TEST (ButterworthFilter, LowPassMagnitudeAtCutoffAndOctaveAbove)
{
    struct Case
    {
        int slope;
        double hz, expectedDb, toleranceDb;
    };
    // The figures follow the Butterworth curve 1 / sqrt(1 + (f/fc)^(2n)). An octave above cutoff
    // that is 1/sqrt(17), or -12.3 dB, for 12 dB/oct and 1/sqrt(257), or -24.1 dB, for 24.
    const Case cases[] {
        { 24, 80.0, -3.01, 0.05 },
        { 24, 160.0, -24.1, 0.5 },
        { 24, 20.0, 0.0, 0.01 },
        { 12, 80.0, -3.01, 0.05 },
        { 12, 160.0, -12.3, 0.5 },
        { 12, 20.0, 0.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        auto f = designed (80.0, c.slope);
        EXPECT_NEAR (steadyGainDb ([&] (double x) { return f.lowPass (x); }, c.hz, 48000.0), c.expectedDb, c.toleranceDb)
            << c.slope << " dB/oct at " << c.hz << " Hz";
    }
}

TEST (ButterworthFilter, InactiveAtFortyFivePercentOfTheRatePassesBitExactly)
{
    // 0.45 * 48000 is 21600, and the limit itself already counts as inactive; 1 Hz lower the
    // filter runs.
    auto f = designed (21600.0, 24);
    EXPECT_FALSE (f.active);
    const auto x = sine (1234.5, 0.9, 4800, 48000.0);
    for (float v : x)
        ASSERT_EQ ((float) f.lowPass (v), v);
    // Bypassing must not touch the filter state either.
    EXPECT_EQ (f.section1.ic1, 0.0);

    auto justBelow = designed (21599.0, 24);
    EXPECT_TRUE (justBelow.active);
}

TEST (ButterworthFilter, HighPassAt110HzRemovesDcAndPassesOneKilohertz)
{
    auto f = designed (110.0, 24);
    // Starts at 1.0 so that the zero checked below can only have come from the filter.
    double last = 1.0;
    for (int n = 0; n < 48000; ++n)
        last = f.highPass (1.0);
    EXPECT_EQ (last, 0.0) << "DC must decay to exactly zero (flushed), not linger";

    auto g = designed (110.0, 24);
    EXPECT_NEAR (steadyGainDb ([&] (double x) { return g.highPass (x); }, 1000.0, 48000.0), 0.0, 0.01);
    auto h = designed (110.0, 24);
    EXPECT_NEAR (steadyGainDb ([&] (double x) { return h.highPass (x); }, 110.0, 48000.0), -3.01, 0.05);
}

TEST (PhaseRotator, SearchesTheCoefficientForTheRequestedPhase)
{
    PhaseRotator r;
    r.sampleRate = 48000.0;
    r.frequencyHz = 80.0;
    r.phaseDegrees = -90.0;
    r.design();
    EXPECT_NEAR (r.a, -0.98958, 1.0e-5);
    EXPECT_NEAR (steadyPhaseDegrees ([&] (double x) { return r.process (x); }, 80.0, 48000.0), -90.0, 0.05);

    struct Case
    {
        double requested, expectedA;
    };
    // Beyond the reachable range the search ends at its bounds.
    for (const auto c : { Case { 90.0, 0.999 }, Case { -179.0, -0.999 }, Case { 0.005, 0.0 } })
    {
        // -179 degrees lies beyond the -169.1 that a = -0.999 reaches at 80 Hz, so the search
        // stops there; 90 ends at the opposite bound. 0.005 falls under the bypass threshold and
        // gives 0.
        r.phaseDegrees = c.requested;
        r.design();
        EXPECT_NEAR (r.a, c.expectedA, 1.0e-9) << c.requested;
    }
    EXPECT_NEAR (PhaseRotator::phaseAt (-0.999, 2.0 * pi * 80.0 / 48000.0), -169.1, 0.1);
}

TEST (PhaseRotator, BypassedBelowAHundredthOfADegree)
{
    PhaseRotator r;
    r.phaseDegrees = 0.005;
    r.design();
    for (double x : { 0.5, -0.25, 1.0 })
        EXPECT_EQ (r.process (x), x);
    EXPECT_EQ (r.x1, 0.0);
}

TEST (AllpassDiffuser, StageLengthsFollowTheRateWithAFloorOfEight)
{
    AllpassDiffuser d;
    d.setup (48000.0, 0.6f, { 11, 19, 31 });
    EXPECT_EQ (d.getStageLength (0), 528);
    EXPECT_EQ (d.getStageLength (1), 912);
    EXPECT_EQ (d.getStageLength (2), 1488);

    // 0.5 ms at 8 kHz would be 4 samples and is raised to 8, while 19 ms gives 152 unchanged.
    d.setup (8000.0, 0.6f, { 0.5, 19, 31 });
    EXPECT_EQ (d.getStageLength (0), 8);
    EXPECT_EQ (d.getStageLength (1), 152);

    d.setup (0.0, 2.0f, { 11, 19, 31 });
    EXPECT_EQ (d.getStageLength (0), 528) << "a rate of 0 runs at 48 kHz";
    // The requested gain of 2.0 is limited to 0.85; at 1 or more the feedback of an allpass stage
    // would not decay.
    EXPECT_EQ (d.getGain(), 0.85f);
}

TEST (AllpassDiffuser, KeepsImpulseEnergyAndSettlesToAConstant)
{
    AllpassDiffuser d;
    d.setup (48000.0, 0.75f, { 11, 19, 31 });
    double energy = 0.0;
    int firstNonZero = -1;
    for (int n = 0; n < 48000 * 4; ++n)
    {
        const float y = d.process (n == 0 ? 1.0f : 0.0f);
        energy += (double) y * y;
        if (firstNonZero < 0 && n > 0 && y != 0.0f)
            firstNonZero = n;
    }
    // An allpass changes phase but not energy, so the squared output of a unit impulse sums to 1.
    EXPECT_NEAR (energy, 1.0, 1.0e-4);
    EXPECT_EQ (firstNonZero, 528) << "the energy is spread over time, not left at the impulse";

    // Removes what is left of the impulse response before the constant is fed in.
    d.clear();
    float y = 0.0f;
    for (int n = 0; n < 48000 * 4; ++n)
        y = d.process (0.3f);
    EXPECT_NEAR (y, 0.3f, 1.0e-5f);
}
