// A NaN or infinite input sample must not poison the recursive filters and diffusers: the
// plug-in hears it as silence, keeps its output finite and is back to normal within 100 ms.
#include "HostRender.h"
#include "TestNames.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int burstStart = 48000;      // one second in: every recursion is busy
constexpr int recoverySamples = 4800;  // 100 ms
constexpr int comparedSamples = 14400; // the 300 ms after that
constexpr int totalSamples = burstStart + 48000;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Burst
{
    const char* name;
    int length;       // samples
    bool left, right; // channels hit
    float values[3];  // cycled through
    int monitor;      // monitor mode while it happens
};

const Burst bursts[] {
    { "one NaN on the left", 1, true, false, { nan, nan, nan }, 0 },
    { "one +Inf on the right", 1, false, true, { inf, inf, inf }, 0 },
    { "one -Inf on both", 1, true, true, { -inf, -inf, -inf }, 0 },
    { "10 ms of NaN, +Inf and -Inf on both", 480, true, true, { nan, inf, -inf }, 0 },
    { "a whole block of NaN", blockSize, true, true, { nan, nan, nan }, 0 },
    { "10 ms mixed burst heard through the binaural monitor", 480, true, true, { inf, nan, -inf }, 3 },
    { "10 ms mixed burst heard through the ITU downmix", 480, true, true, { -inf, inf, nan }, 1 },
};

class NonFiniteInput : public ::testing::TestWithParam<Burst>
{
protected:
    host::Run play (const host::Channels& input)
    {
        auto processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(), true, true, true));
        host::prepare (*processor, sampleRate, blockSize);
        host::setPlain (*processor, hvup::ids::monitor, static_cast<float> (GetParam().monitor));
        auto run = host::render (*processor, input);
        meters.push_back (processor->getPublishedMeters().bedMaxPeakDb.load());
        meters.push_back (processor->getPublishedMeters().bedRmsDb[0].load());
        meters.push_back (processor->getPublishedMeters().ituMatchPercent.load());
        meters.push_back (processor->getPublishedMeters().monoCompatibility.load());
        return run;
    }

    /** The programme with the burst written over it, and with silence there instead. */
    void makeInputs()
    {
        clean = host::makeProgramme (sampleRate, totalSamples);
        hostile = clean;
        silenced = clean;
        const auto& burst = GetParam();
        for (int i = 0; i < burst.length; ++i)
        {
            const auto n = static_cast<size_t> (burstStart + i);
            const float value = burst.values[i % 3];
            if (burst.left)
                hostile[0][n] = value, silenced[0][n] = 0.0f;
            if (burst.right)
                hostile[1][n] = value, silenced[1][n] = 0.0f;
        }
    }

    host::Channels clean, hostile, silenced;
    std::vector<float> meters;
};
} // namespace

TEST_P (NonFiniteInput, IsHeardAsSilenceAndTheOutputStaysFinite)
{
    makeInputs();
    const auto hostileRun = play (hostile);
    const auto silencedRun = play (silenced);

    EXPECT_TRUE (hostileRun.finite);
    EXPECT_TRUE (hostileRun.guardsIntact);
    // Bit for bit what the same programme with silence in place of the burst gives.
    for (size_t c = 0; c < hostileRun.output.size(); ++c)
        EXPECT_TRUE (hostileRun.output[c] == silencedRun.output[c]) << "channel " << c;
    for (size_t m = 0; m < meters.size() / 2; ++m)
    {
        EXPECT_TRUE (std::isfinite (meters[m])) << "published meter " << m;
        EXPECT_EQ (meters[m], meters[m + meters.size() / 2]) << "published meter " << m;
    }
}

TEST_P (NonFiniteInput, OutputIsBackToNormalWithin100Milliseconds)
{
    makeInputs();
    const auto hostileRun = play (hostile);
    const auto cleanRun = play (clean);

    // From 100 ms after the burst on, every channel that carries the programme plays at its
    // normal level again: within 1 dB of the run that never saw the burst.
    const int from = burstStart + GetParam().length + recoverySamples;
    int channelsCompared = 0;
    for (size_t c = 0; c < cleanRun.output.size(); ++c)
    {
        const double normal = host::energy (cleanRun.output[c], from, from + comparedSamples);
        if (normal < 1e-6)
            continue; // a channel silent in this mode (the binaural monitor's outer channels)
        const double after = host::energy (hostileRun.output[c], from, from + comparedSamples);
        EXPECT_NEAR (10.0 * std::log10 (after / normal), 0.0, 1.0) << "channel " << c;
        ++channelsCompared;
    }
    EXPECT_GE (channelsCompared, 2);
}

INSTANTIATE_TEST_SUITE_P (Bursts, NonFiniteInput, ::testing::ValuesIn (bursts), caseName<Burst>);
