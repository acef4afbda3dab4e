// The calling contract, the lifecycle and tolerance of odd settings, rates and block sizes.
#include "EngineHarness.h"
#include "EngineInspector.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace
{
// Far above the level of the test signals, so a sample still holding exactly this value was not
// written.
constexpr float sentinel = 123.0f;

// Output channels prefilled with the sentinel, plus the pointer array that process expects. The
// pointers refer to the vectors' own storage, so a channel must not be reallocated while they are
// in use.
struct Buffers
{
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    explicit Buffers (int count, int length = 256)
        : channels ((size_t) count, std::vector<float> ((size_t) length, sentinel))
    {
        for (auto& c : channels)
            pointers.push_back (c.data());
    }
    bool untouched() const
    {
        for (const auto& c : channels)
            for (float v : c)
                if (v != sentinel)
                    return false;
        return true;
    }
};

// Compares exactly, without tolerance, because the callers check that a call left the readings
// alone. A NaN in a compared reading makes the result false, even against itself.
bool sameMeters (const EngineMeters& a, const EngineMeters& b)
{
    auto same = [] (const auto& x, const auto& y) { return std::equal (std::begin (x), std::end (x), std::begin (y)); };
    return same (a.inputPeakDb, b.inputPeakDb) && same (a.bedPeakDb, b.bedPeakDb) && same (a.stemPeakDb, b.stemPeakDb)
        && same (a.bedRmsDb, b.bedRmsDb) && a.lfePeakDb == b.lfePeakDb && a.bedMaxPeakDb == b.bedMaxPeakDb
        && a.ituMatchPercent == b.ituMatchPercent && a.foldMatchPercent == b.foldMatchPercent && a.heightRatioDb == b.heightRatioDb
        && a.frontCorrelation == b.frontCorrelation && a.unityResidualDb == b.unityResidualDb && a.inputClip == b.inputClip
        && a.outputClip == b.outputClip && a.monitorActive == b.monitorActive && a.downmixErrorDb == b.downmixErrorDb
        && a.monoCompatibility == b.monoCompatibility && a.qcPass == b.qcPass && a.phaseLockEngaged == b.phaseLockEngaged;
}
} // namespace

TEST (EngineContract, WritesNothingBeforePrepareOrForNoSamples)
{
    const auto x = sine (440.0, 0.5, 256, 48000.0);
    const float* in[2] { x.data(), x.data() };
    Buffers bed (12), direct (2), ambience (2), lfe (1);

    // Not prepared on purpose: process has to return without touching the outputs or the default
    // meter readings.
    UpmixEngine fresh;
    fresh.process (in, 2, bed.pointers.data(), 12, direct.pointers.data(), 2, ambience.pointers.data(), 2, lfe.pointers.data(), 1, 256);
    EXPECT_TRUE (bed.untouched() && direct.untouched() && ambience.untouched() && lfe.untouched());
    EXPECT_TRUE (sameMeters (fresh.meters(), EngineMeters {}));
    EXPECT_FALSE (fresh.isPrepared());

    UpmixEngine prepared;
    prepared.prepare (48000.0);
    for (int count : { 0, -5 })
    {
        // A copy, not a reference, so that it still holds the old readings after the call.
        const auto before = prepared.meters();
        prepared.process (in, 2, bed.pointers.data(), 12, direct.pointers.data(), 2, ambience.pointers.data(), 2, lfe.pointers.data(), 1, count);
        EXPECT_TRUE (bed.untouched() && direct.untouched());
        EXPECT_TRUE (sameMeters (prepared.meters(), before));
    }
}

TEST (EngineContract, WritesOnlyTheChannelsItIsGiven)
{
    const auto x = programme (0, 256, 48000.0), y = programme (1, 256, 48000.0);
    const float* in[2] { x.data(), y.data() };
    EngineSettings s;
    s.onPhase = 50.0f; // the heights sound from the first sample

    UpmixEngine engine;
    engine.prepare (48000.0);
    engine.applySettings (s);
    Buffers bed (12), direct (2), ambience (2);
    // An 8-channel bed, a direct stem with no channels and absent ambience and LFE stems.
    engine.process (in, 2, bed.pointers.data(), 8, direct.pointers.data(), 0, nullptr, 2, nullptr, 1, 256);
    // One sample from the middle of the block stands for the channel; the channels past the given
    // count must keep the sentinel although their pointers are valid.
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_NE (bed.channels[(size_t) ch][100], sentinel) << ch;
    for (int ch = 8; ch < 12; ++ch)
        EXPECT_EQ (bed.channels[(size_t) ch][100], sentinel) << ch;
    EXPECT_TRUE (direct.untouched());
    EXPECT_GT (engine.meters().bedPeakDb[bedTopFrontLeft], -100.0f) << "the meters still see all 12 channels";
}

TEST (EngineContract, InPlaceInputGivesTheSameOutputAsSeparateBuffers)
{
    const auto x = programme (0, 4096, 48000.0), y = programme (1, 4096, 48000.0);
    EngineSettings s;
    activateStems (s);
    for (MonitorMode monitor : { MonitorMode::bed, MonitorMode::exactSource, MonitorMode::binaural })
    {
        s.monitor = monitor;
        Harness separate;
        separate.settle (s);
        separate.render (x, &y);

        UpmixEngine engine;
        engine.prepare (48000.0);
        engine.applySettings (s);
        // Same sequence as Harness::settle, so both engines start from the same state and their
        // outputs can be compared bit for bit.
        engine.reset();
        // The five stem channels are direct left and right, ambience left and right, then the LFE.
        Buffers bed (12, 4096), stems (5, 4096);
        // The signal must have the channel's length of 4096, so that the copy fits the existing
        // storage. A longer one would reallocate it and leave the pointers in Buffers dangling.
        bed.channels[0] = x;
        bed.channels[1] = y;
        for (int start = 0; start < 4096; start += 512)
        {
            float* b[12];
            for (int c = 0; c < 12; ++c)
                b[c] = bed.pointers[(size_t) c] + start;
            // The inputs share memory with the first two bed channels. If the engine wrote an
            // output sample before it had read the input there, the result would differ from the
            // separate render.
            const float* in[2] { b[0], b[1] };
            float* d[2] { stems.pointers[0] + start, stems.pointers[1] + start };
            float* a[2] { stems.pointers[2] + start, stems.pointers[3] + start };
            float* l[1] { stems.pointers[4] + start };
            engine.process (in, 2, b, 12, d, 2, a, 2, l, 1, 512);
        }
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ (bed.channels[(size_t) c], separate.bed[(size_t) c]) << "monitor " << static_cast<int> (monitor) << " channel " << c;
        EXPECT_EQ (stems.channels[0], separate.direct[0]);
    }
}

TEST (EngineLifecycle, PrepareToleratesABadRate)
{
    UpmixEngine e;
    e.prepare (0.0);
    EXPECT_EQ (e.getSampleRate(), 48000.0);
    // 528 samples at 48 kHz last 11 ms, and so do the 1056 samples at 96 kHz below: the length
    // follows the rate, also when prepare is called again.
    EXPECT_EQ (UpmixEngineInspector::diffuser (e, 0).getStageLength (0), 528);
    e.prepare (96000.0);
    EXPECT_EQ (e.getSampleRate(), 96000.0);
    EXPECT_EQ (UpmixEngineInspector::diffuser (e, 0).getStageLength (0), 1056);
}

TEST (EngineLifecycle, ControlsGlideWithTheirTimeConstantAndResetJumps)
{
    // The ambience stem carries the ambience level times a level-independent signal, so the
    // ratio of two renders that differ only in the level reads the smoother directly.
    EngineSettings s;
    activateStems (s);
    const auto x = programme (0, 48000, 48000.0), y = programme (1, 48000, 48000.0);

    Harness steady, moved, jumped;
    // Both start at the default ambience level; only the third harness is settled at 0.
    for (auto* h : { &steady, &moved })
        h->settle (s);
    s.ambienceLevel = 0.0f;
    jumped.settle (s);
    // Applied without a reset, so the glide begins at the first rendered sample and a sample index
    // equals the time since the change.
    moved.engine.applySettings (s); // from 100 % to 0 % while playing

    for (auto* h : { &steady, &moved, &jumped })
        h->render (x, &y);
    // Sums five magnitudes around n, for example 958 to 962, so that a zero crossing of the signal
    // does not put a near-zero value in the divisor.
    auto ratioAt = [&] (size_t n) {
        double a = 0.0, b = 0.0;
        for (size_t k = n - 2; k <= n + 2; ++k)
        {
            a += std::fabs (moved.ambience[0][k]);
            b += std::fabs (steady.ambience[0][k]);
        }
        return a / b;
    };
    // 960 samples at 48 kHz are 20 ms, so about 0.368 of the old level remains.
    EXPECT_NEAR (ratioAt (960), std::exp (-1.0), 0.01) << "63 % of the way after one 20 ms time constant";
    // 96 samples are 2 ms, a tenth of the time constant, which leaves about 0.905.
    EXPECT_NEAR (ratioAt (96), std::exp (-0.1), 0.01);
    EXPECT_EQ (peak (jumped.ambience[0]), 0.0) << "after a reset the new value holds from the first sample";
}

TEST (EngineLifecycle, OutOfRangeSettingsBehaveLikeTheNearestLegalOnes)
{
    // Each function edits otherwise default settings. Plain function pointers suffice because the
    // lambdas capture nothing.
    struct Case
    {
        const char* name;
        void (*odd) (EngineSettings&);
        void (*legal) (EngineSettings&);
    };
    // The phase cases show a clamp and not a wrap: -720 degrees wrapped would be 0, yet it must
    // sound like -179. Likewise an unknown slope of 48 has to act as the steepest legal one.
    const Case cases[] {
        { "LFE low-pass above 240 Hz", [] (EngineSettings& s) { s.lfeLpf = 5000.0f; }, [] (EngineSettings& s) { s.lfeLpf = 240.0f; } },
        { "LFE low-pass below 30 Hz", [] (EngineSettings& s) { s.lfeLpf = 1.0f; }, [] (EngineSettings& s) { s.lfeLpf = 30.0f; } },
        { "LFE phase -720", [] (EngineSettings& s) { s.lfePhase = -720.0f; }, [] (EngineSettings& s) { s.lfePhase = -179.0f; } },
        { "LFE phase -180", [] (EngineSettings& s) { s.lfePhase = -180.0f; }, [] (EngineSettings& s) { s.lfePhase = -179.0f; } },
        { "centre mode 9", [] (EngineSettings& s) { s.centerMode = static_cast<CenterMode> (9); }, [] (EngineSettings& s) { s.centerMode = CenterMode::composite; } },
        { "decorrelation 400 %", [] (EngineSettings& s) { s.decorrelation = 400.0f; }, [] (EngineSettings& s) { s.decorrelation = 100.0f; } },
        { "LFE slope 48", [] (EngineSettings& s) { s.lfeSlope = static_cast<LfeSlope> (48); }, [] (EngineSettings& s) { s.lfeSlope = LfeSlope::dB24; } },
        { "high cuts at 20 kHz are off", [] (EngineSettings& s) { s.rearHighCut = s.heightHighCut = 20000.0f; },
          [] (EngineSettings& s) { s.rearHighCut = s.heightHighCut = 19999.0f; } },
    };
    const auto x = programme (0, 9600, 48000.0), y = programme (1, 9600, 48000.0);
    for (const auto& c : cases)
    {
        EngineSettings odd, legal;
        c.odd (odd);
        c.legal (legal);
        Harness a, b;
        a.settle (odd);
        b.settle (legal);
        a.render (x, &y);
        b.render (x, &y);
        // Compares all twelve channels exactly, so the odd value must end up as the same setting
        // and not merely a similar one.
        EXPECT_EQ (a.bed, b.bed) << c.name;
    }

    EngineSettings s;
    // Pins the switching point: a cut at 19998 Hz still filters at that very frequency, while
    // 19999 Hz turns the filter off.
    s.rearHighCut = 19998.0f;
    Harness h;
    h.settle (s);
    EXPECT_TRUE (UpmixEngineInspector::rearHighCut (h.engine, 0).active);
    EXPECT_EQ (UpmixEngineInspector::rearHighCut (h.engine, 0).cutoffHz, 19998.0);
    s.rearHighCut = 19999.0f;
    // Settles the same engine again, so a filter that was running must also switch off.
    h.settle (s);
    EXPECT_FALSE (UpmixEngineInspector::rearHighCut (h.engine, 0).active);
}

TEST (EngineLifecycle, AnyRateAndBlockSizeRendersTheSameAudio)
{
    // Audio does not depend on how the host slices it (meters do, by design).
    for (double rate : { 8000.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        // A quarter of a second at each rate: 2000 samples at 8 kHz and 96000 at 384 kHz.
        const int total = (int) (rate * 0.25);
        const auto x = programme (0, total, rate), y = programme (1, total, rate);
        EngineSettings s;
        activateStems (s);
        Harness reference (rate);
        reference.settle (s);
        reference.render (x, &y, 512);
        for (float v : reference.bed[6])
            ASSERT_TRUE (std::isfinite (v));
        // Guards the comparisons below, which two silent renders would also pass.
        EXPECT_GT (rms (reference.direct[0]), 0.01) << rate;

        // Covers single samples, a size that does not divide 512, and one larger than the
        // reference block. At 8 kHz the last runs the whole signal as a single block of 2000.
        for (int block : { 1, 37, 8192 })
        {
            // A new engine for each size, so no state carries over from the previous render.
            Harness h (rate);
            h.settle (s);
            h.render (x, &y, block);
            EXPECT_EQ (h.bed, reference.bed) << rate << " Hz in blocks of " << block;
            EXPECT_EQ (h.direct, reference.direct) << rate << " Hz in blocks of " << block;
        }
    }
}

TEST (EngineLifecycle, NonFiniteInputIsTreatedAsSilence)
{
    auto x = programme (0, 48000, 48000.0), y = programme (1, 48000, 48000.0);
    const auto cleanX = x, cleanY = y;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // Damages 10 ms in both channels with a different kind of bad value on each side: sample 9600
    // gets NaN on the left and plus infinity on the right.
    for (size_t n = 9600; n < 9600 + 480; ++n)
    {
        x[n] = bad[n % 3];
        y[n] = bad[(n + 1) % 3];
    }
    auto silenced = cleanX, silencedY = cleanY;
    std::fill (silenced.begin() + 9600, silenced.begin() + 9600 + 480, 0.0f);
    std::fill (silencedY.begin() + 9600, silencedY.begin() + 9600 + 480, 0.0f);

    EngineSettings s;
    activateStems (s);
    Harness hostile, reference;
    hostile.settle (s);
    reference.settle (s);
    hostile.render (x, &y);
    reference.render (silenced, &silencedY);
    // NaN never equals itself, so this also proves that none reached the bed. Samples after the
    // gap must match too, which shows that no filter or delay kept a bad value.
    EXPECT_EQ (hostile.bed, reference.bed);
    // Checks each block, since a reading spoilt during the gap could have recovered by the end.
    for (const auto& m : hostile.blockMeters)
        ASSERT_TRUE (std::isfinite (m.ituMatchPercent) && std::isfinite (m.bedRmsDb[0]) && std::isfinite (m.monoCompatibility));
}
