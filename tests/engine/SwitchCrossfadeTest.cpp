// Routing switches crossfade, and once the crossfade is over the output is bit for bit what it
// would be had the switch been in its new position all along.
#include "EngineHarness.h"
#include "EngineInspector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>

using namespace enginetest;

namespace
{
// Renders one programme through an engine that changes a setting at block 40 and through one that
// had the new setting from the start, then compares the two. render() drives both runs, an empty
// second adjustment marking the one that never switches, and outputsOf() lines up their channels.
// The switch falls at sample 40 * 256 = 10240 and the fade ends at 11200, which leaves 12800
// samples that must match exactly. The other tests look at filter state, per-block meters and the
// sum of two LFE channels in runs made the same way.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int switchBlock = 40;
constexpr int totalSamples = 24000;
constexpr int fadeSamples = 960; // 20 ms

using Adjust = std::function<void (EngineSettings&)>;

// `after` is applied on top of what `before` left, so it holds just the change made by the switch;
// the never-switched render applies both in turn to reach the same settings.
struct SwitchCase
{
    const char* name;
    Adjust before, after;
};

// Every render starts from these settings, so an empty `before` in a case stands for exactly this.
EngineSettings withStems()
{
    EngineSettings s;
    activateStems (s);
    return s;
}

/** Renders with `before` settled, switching to `after` at the start of switchBlock; or, with
    no `after`, renders `before` throughout. */
std::unique_ptr<Harness> render (const Adjust& before, const Adjust& after)
{
    // The arguments are the same on every call, since two renders can be compared only if both are
    // fed the same input.
    auto left = programme (0, totalSamples, sampleRate, 3), right = programme (1, totalSamples, sampleRate, 3);
    auto owned = std::make_unique<Harness> (sampleRate);
    auto& h = *owned;
    auto s = withStems();
    before (s);
    h.settle (s);
    // Recording starts over at full length after settling: index 0 is the first sample of the loop
    // below, and the pointers taken at each start stay inside the buffers.
    for (auto* set : { &h.bed, &h.direct, &h.ambience })
        for (auto& ch : *set)
            ch.assign ((size_t) totalSamples, 0.0f);
    h.lfe.assign ((size_t) totalSamples, 0.0f);
    for (int start = 0, block = 0; start < totalSamples; start += blockSize, ++block)
    {
        // An empty std::function tests false, so passing nullptr never switches. The settings
        // change between two process() calls, which puts the switch exactly on a block boundary.
        if (after && block == switchBlock)
        {
            after (s);
            h.engine.settings() = s;
        }
        // 24000 / 256 is 93.75, so the last of the 94 blocks has 192 samples.
        const int n = std::min (blockSize, totalSamples - start);
        const float* in[2] { left.data() + start, right.data() + start };
        float* bed[bedChannelCount];
        for (int c = 0; c < bedChannelCount; ++c)
            bed[c] = h.bed[(size_t) c].data() + start;
        float* direct[2] { h.direct[0].data() + start, h.direct[1].data() + start };
        float* ambience[2] { h.ambience[0].data() + start, h.ambience[1].data() + start };
        float* lfe[1] { h.lfe.data() + start };
        h.engine.process (in, 2, bed, bedChannelCount, direct, 2, ambience, 2, lfe, 1, n);
        h.blockMeters.push_back (h.engine.meters());
    }
    return owned;
}

// The pointers refer to vectors inside h, so the harness must outlive the result. Two results can
// be compared index by index because the order is fixed: bed channels, two direct, two ambience,
// LFE stem.
std::vector<const std::vector<float>*> outputsOf (const Harness& h)
{
    std::vector<const std::vector<float>*> outputs;
    for (const auto& ch : h.bed)
        outputs.push_back (&ch);
    for (const auto* stem : { &h.direct[0], &h.direct[1], &h.ambience[0], &h.ambience[1], &h.lfe })
        outputs.push_back (stem);
    return outputs;
}

// The start of a name matters: the residual test picks its cases by the prefixes "exclude" and
// "stem mode", five of these ten, and a case renamed away from them drops out of it without a
// failure.
const SwitchCase switchCases[] {
    { "stem mode to Full 7.1.4 Bed", [] (EngineSettings&) {}, [] (EngineSettings& s) { s.stemMode = StemMode::fullBed; } },
    { "stem mode to Complementary Object", [] (EngineSettings& s) { s.stemMode = StemMode::fullBed; }, [] (EngineSettings& s) { s.stemMode = StemMode::complementaryObject; } },
    { "exclude direct off", [] (EngineSettings&) {}, [] (EngineSettings& s) { s.excludeDirect = false; } },
    { "exclude ambience on", [] (EngineSettings& s) { s.excludeAmbience = false; }, [] (EngineSettings& s) { s.excludeAmbience = true; } },
    { "exclude LFE off, trimmed", [] (EngineSettings& s) { s.auxLfeTrim = -6.0f; }, [] (EngineSettings& s) { s.excludeLfe = false; } },
    { "monitor bed to ITU downmix", [] (EngineSettings&) {}, [] (EngineSettings& s) { s.monitor = MonitorMode::ituDownmix; } },
    { "monitor ITU downmix to bed", [] (EngineSettings& s) { s.monitor = MonitorMode::ituDownmix; }, [] (EngineSettings& s) { s.monitor = MonitorMode::bed; } },
    { "monitor bed to Exact Source", [] (EngineSettings&) {}, [] (EngineSettings& s) { s.monitor = MonitorMode::exactSource; } },
    { "monitor Binaural to bed", [] (EngineSettings& s) { s.monitor = MonitorMode::binaural; }, [] (EngineSettings& s) { s.monitor = MonitorMode::bed; } },
    { "downmix includes LFE", [] (EngineSettings& s) { s.monitor = MonitorMode::ituDownmix; }, [] (EngineSettings& s) { s.downmixIncludeLfe = true; } },
};
} // namespace

TEST (SwitchCrossfade, OnceFadedTheOutputIsBitForBitTheNeverSwitchedRender)
{
    for (const auto& c : switchCases)
    {
        const auto switched = render (c.before, c.after);
        const auto never = render ([&c] (EngineSettings& s) { c.before (s); c.after (s); }, nullptr);
        const auto a = outputsOf (*switched), b = outputsOf (*never);
        const size_t fadeEnd = (size_t) (switchBlock * blockSize + fadeSamples);
        // Guards against an empty pass: a switch with no effect at all would also match after the
        // fade, so some output has to differ between samples 10240 and 11200.
        bool changedDuringFade = false;
        for (size_t ch = 0; ch < a.size(); ++ch)
        {
            // memcmp compares bit patterns, so even 0.0 against -0.0 counts as a difference, which
            // == would let through.
            ASSERT_EQ (0, std::memcmp (a[ch]->data() + fadeEnd, b[ch]->data() + fadeEnd, (a[ch]->size() - fadeEnd) * sizeof (float)))
                << c.name << ": output " << ch << " after the crossfade";
            for (size_t n = (size_t) switchBlock * blockSize; n < fadeEnd; ++n)
                changedDuringFade = changedDuringFade || (*a[ch])[n] != (*b[ch])[n];
        }
        EXPECT_TRUE (changedDuringFade) << c.name << ": the crossfade itself is heard";
    }
}

TEST (SwitchCrossfade, TheLfeBandOfEitherSlopeIsCurrentWhenTheSlopeChanges)
{
    // Both slopes filter all the time, so the one switched to has exactly the state it would
    // have had it been selected all along. (The mains that lost the band during the crossfade
    // carry it on through the diffusers, as after any smoothed change.)
    for (const auto& [from, to] : { std::pair { 24, 12 }, std::pair { 12, 24 } })
    {
        // The casts rely on the enumerators of LfeSlope having the values 12 and 24.
        const auto slopeFrom = static_cast<LfeSlope> (from), slopeTo = static_cast<LfeSlope> (to);
        const auto switched = render ([slopeFrom] (EngineSettings& s) { s.lfeSlope = slopeFrom; }, [slopeTo] (EngineSettings& s) { s.lfeSlope = slopeTo; });
        const auto never = render ([slopeTo] (EngineSettings& s) { s.lfeSlope = slopeTo; }, nullptr);
        for (int side = 0; side < 2; ++side)
        {
            const auto& a = UpmixEngineInspector::lfeLowPass (switched->engine, side);
            const auto& b = UpmixEngineInspector::lfeLowPass (never->engine, side);
            EXPECT_EQ (a.slope, to);
            for (const auto* sections : { &a.section1, &a.section2 })
            {
                // The address tells which section of a this is, so that it meets the same section
                // of b. Equality is exact because a tolerance could hide a filter that restarted
                // at the switch and has converged since.
                const auto& other = sections == &a.section1 ? b.section1 : b.section2;
                EXPECT_EQ (sections->ic1, other.ic1) << from << " to " << to << ", side " << side;
                EXPECT_EQ (sections->ic2, other.ic2) << from << " to " << to << ", side " << side;
            }
        }
    }
}

TEST (SwitchCrossfade, BedPlusExcludedComponentsStayTheFullRenderDuringTheCrossfade)
{
    for (const auto& c : switchCases)
    {
        // With position 0, rfind can match only at the start of the string, which makes it a
        // prefix test.
        if (std::string (c.name).rfind ("exclude", 0) != 0 && std::string (c.name).rfind ("stem mode", 0) != 0)
            continue;
        const auto h = render (c.before, c.after);
        // 960 / 256 is 3.75 and truncates to 3; the added 1 takes in the block where the fade
        // ends, so blocks 40 to 43 are checked.
        for (int block = switchBlock; block < switchBlock + fadeSamples / blockSize + 1; ++block)
            EXPECT_LT (h->blockMeters[(size_t) block].unityResidualDb, -60.0f) << c.name << ", block " << block;
    }

    // The LFE leaves the bed for its stem with gains that add to one: bed LFE + stem = the LFE.
    const auto fading = render ([] (EngineSettings&) {}, [] (EngineSettings& s) { s.excludeLfe = false; });
    // The reference has the new setting from the start. A stem trim of -6 dB, as in the table's
    // LFE case, would scale one part of the sum by about 0.5 and break the equality.
    const auto kept = render ([] (EngineSettings& s) { s.excludeLfe = false; }, nullptr);
    for (size_t n = (size_t) switchBlock * blockSize; n < (size_t) (switchBlock * blockSize + fadeSamples); ++n)
        ASSERT_NEAR (fading->bed[bedLfe][n] + fading->lfe[n], kept->bed[bedLfe][n], 1.0e-6f) << "sample " << n;
}
