#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
struct EarResponse
{
    std::vector<float> left, right;
};

EarResponse respond (BinauralRenderer& r, int speaker, const std::vector<float>& x)
{
    EarResponse out;
    for (float v : x)
    {
        float frame[bedChannelCount] {};
        frame[speaker] = v;
        const auto ears = r.render (frame);
        out.left.push_back (ears.left);
        out.right.push_back (ears.right);
    }
    return out;
}

int firstNonZero (const std::vector<float>& x)
{
    for (size_t n = 0; n < x.size(); ++n)
        if (x[n] != 0.0f)
            return (int) n;
    return -1;
}
} // namespace

TEST (BinauralRenderer, CentreReachesBothEarsEquallyAfter325Microseconds)
{
    BinauralRenderer r;
    r.setup (48000.0);
    EXPECT_EQ (r.getDelayLine (0).length, 48);

    const auto& g = r.getGeometry (bedCentre);
    EXPECT_NEAR (g.leftGain, 0.70710678f, 1.0e-6f);
    EXPECT_NEAR (g.leftDelaySamples, 15.6f, 1.0e-4f);
    EXPECT_EQ (g.leftShadowAmount, 0.0f);

    const auto dc = respond (r, bedCentre, std::vector<float> (200, 1.0f));
    EXPECT_EQ (dc.left, dc.right);
    EXPECT_EQ (firstNonZero (dc.left), 15) << "15.6 samples: the interpolation starts one sample early";
    EXPECT_NEAR (dc.left[100], 0.70710678f * 0.62f, 1.0e-6f);
}

TEST (BinauralRenderer, SideLeftIsLouderAndEarlierOnTheLeftAndShadowedOnTheRight)
{
    BinauralRenderer r;
    r.setup (48000.0);
    const auto& g = r.getGeometry (bedSideLeft);
    EXPECT_NEAR (g.leftGain, std::sqrt (1.7125f / 2.0f), 1.0e-6f);
    EXPECT_NEAR (g.rightGain, std::sqrt (0.2875f / 2.0f), 1.0e-6f);
    EXPECT_NEAR (g.rightDelaySamples, 1.95f * 0.000325f * 48000.0f, 1.0e-3f);
    EXPECT_NEAR (g.rightShadowAmount, 0.7125f, 1.0e-6f);
    EXPECT_NEAR (r.getRightPath (bedSideLeft).shadowCutoffHz, 3300.0, 1.0e-6);

    std::vector<float> impulse (100, 0.0f);
    impulse[0] = 1.0f;
    const auto ir = respond (r, bedSideLeft, impulse);
    EXPECT_EQ (firstNonZero (ir.left), 1) << "the near ear's tiny delay is raised to one sample";
    EXPECT_NEAR (ir.left[1], g.leftGain * 0.62f, 1.0e-6f);
    EXPECT_EQ (firstNonZero (ir.right), 30) << "about 0.634 ms at the far ear";

    // Left, rear left and both left heights share a lateral position, so they sound the same.
    for (int speaker : { bedRearLeft, bedTopFrontLeft, bedTopRearLeft })
    {
        BinauralRenderer a, b;
        a.setup (48000.0);
        b.setup (48000.0);
        const auto x = programme (0, 2000, 48000.0);
        const auto ra = respond (a, bedLeft, x);
        const auto rb = respond (b, speaker, x);
        EXPECT_EQ (ra.left, rb.left);
        EXPECT_EQ (ra.right, rb.right);
    }
}

TEST (BinauralRenderer, SoundThatStopsInSilenceIsPlayedOutOnTime)
{
    // A tone that stops dead must still finish its last fraction of a millisecond at each ear
    // when due, and an isolated zero sample must not shift the speaker's timing.
    BinauralRenderer r, reference;
    r.setup (48000.0);
    reference.setup (48000.0);

    auto tone = sine (1000.0, 0.5, 480, 48000.0);
    std::vector<float> x = tone;
    x.resize (960, 0.0f);                         // the tone stops in digital silence
    x.insert (x.end(), tone.begin(), tone.end()); // and sounds again later
    x[1200] = 0.0f;                               // an exact zero inside the tone
    const auto out = respond (r, bedSideLeft, x);

    // The same signal with a tiny offset everywhere never counts as silence: an unskipped reference.
    std::vector<float> offset (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        offset[n] = x[n] + 1.0e-3f;
    std::vector<float> constant (x.size(), 1.0e-3f);
    const auto withOffset = respond (reference, bedSideLeft, offset);
    BinauralRenderer dcOnly;
    dcOnly.setup (48000.0);
    const auto dc = respond (dcOnly, bedSideLeft, constant);

    for (size_t n = 0; n < x.size(); ++n)
    {
        ASSERT_NEAR (out.left[n], withOffset.left[n] - dc.left[n], 1.0e-6f) << n;
        ASSERT_NEAR (out.right[n], withOffset.right[n] - dc.right[n], 1.0e-6f) << n;
    }
    // The tail after the stop is really there: the far ear is still sounding 20 samples later.
    EXPECT_GT (std::fabs (out.right[495]), 1.0e-3f);
    EXPECT_EQ (out.right[900], 0.0f) << "and fully silent once its paths have emptied";
}

TEST (BinauralRenderer, ASilentSpeakerNeverWritesItsPaths)
{
    BinauralRenderer r;
    r.setup (48000.0);
    float frame[bedChannelCount] {};
    frame[bedLeft] = 0.5f;
    frame[bedRearRight] = 5.0e-10f;
    for (int n = 0; n < 100; ++n)
        r.render (frame);
    EXPECT_EQ (r.getDelayLine (bedRearRight).taken, 0);
    EXPECT_EQ (r.getDelayLine (bedLeft).taken, 100);
}
