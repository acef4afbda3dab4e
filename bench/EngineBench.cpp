// Engine cost at 48 kHz in 512-sample blocks on four seconds of programme-like input.
// Reports nanoseconds per input sample and the real-time factor.
#include "UpmixEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace hvup::engine;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The length is 375 blocks of 512 exactly (375 * 512 = 192000), so the block loop below drops no
// tail.
constexpr int totalSamples = 4 * 48000;

std::vector<float> programme (int channel)
{
    // The fixed seeds, 17 for the left channel and 18 for the right, give the two channels
    // different noise that repeats from run to run.
    std::mt19937 rng (17u + (unsigned) channel);
    std::normal_distribution<float> noise (0.0f, 0.08f);
    std::vector<float> out (totalSamples);
    for (int n = 0; n < totalSamples; ++n)
    {
        const double t = n / sampleRate;
        // The 440 Hz and 55 Hz tones are equal in both channels, while the 659 Hz tone is three
        // times stronger on the left (0.15 against 0.05). The tones add up to at most 0.60 on the
        // left and 0.50 on the right before noise.
        out[(size_t) n] = (float) (0.25 * std::sin (2.0 * M_PI * 440.0 * t) + (channel == 0 ? 0.15 : 0.05) * std::sin (2.0 * M_PI * 659.0 * t)
                                   + 0.2 * std::sin (2.0 * M_PI * 55.0 * t))
            + noise (rng);
    }
    return out;
}

enum class Scenario
{
    defaults,
    stems,
    binaural
};

void runEngine (benchmark::State& state, Scenario scenario)
{
    const auto left = programme (0), right = programme (1);
    std::vector<std::vector<float>> bed (bedChannelCount, std::vector<float> (blockSize));
    // Five mono buffers serve as two direct, two ambience and one LFE channel, in that order.
    std::vector<std::vector<float>> stems (5, std::vector<float> (blockSize));

    UpmixEngine engine;
    engine.prepare (sampleRate);
    EngineSettings s;
    if (scenario != Scenario::defaults)
        s.directBusActive = s.ambienceBusActive = s.lfeBusActive = true;
    if (scenario == Scenario::binaural)
        s.monitor = MonitorMode::binaural;
    // Preparation, settings and reset all happen before the timed loop, so none of them is part of
    // the measured cost.
    engine.applySettings (s);
    engine.reset();

    float* bedPtrs[bedChannelCount];
    for (int c = 0; c < bedChannelCount; ++c)
        bedPtrs[c] = bed[(size_t) c].data();
    float* directPtrs[2] { stems[0].data(), stems[1].data() };
    float* ambiencePtrs[2] { stems[2].data(), stems[3].data() };
    float* lfePtr[1] { stems[4].data() };
    const bool withStems = scenario != Scenario::defaults;

    for (auto _ : state)
    {
        // The engine is not reset between iterations, so each pass starts from the state the
        // previous one left.
        for (int start = 0; start + blockSize <= totalSamples; start += blockSize)
        {
            const float* in[2] { left.data() + start, right.data() + start };
            // Without stems each optional bus gets a null pointer together with a channel count of
            // 0; the two must change together.
            engine.process (in, 2, bedPtrs, bedChannelCount,
                            withStems ? directPtrs : nullptr, withStems ? 2 : 0,
                            withStems ? ambiencePtrs : nullptr, withStems ? 2 : 0,
                            withStems ? lfePtr : nullptr, withStems ? 1 : 0, blockSize);
            benchmark::DoNotOptimize (bed[0][0]);
        }
    }

    const double samples = (double) (totalSamples / blockSize * blockSize) * (double) state.iterations();
    // The inverted rate is elapsed time divided by samples * 1e-9. One pass of 192000 samples in
    // 1.92 ms gives 10 ns per sample, and a real-time factor of 4 s / 1.92 ms, about 2083.
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runEngine, defaults_bed_only, Scenario::defaults)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (runEngine, stems_active, Scenario::stems)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (runEngine, stems_and_binaural, Scenario::binaural)->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
