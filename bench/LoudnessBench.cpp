// The renderer's loudness meter on a minute of 12-channel 48 kHz noise, fed in the
// renderer's chunks, for each thing it can measure. Reports the real-time factor.
#include "renderer/render/LoudnessMeter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using hvup::render::LoudnessMeter;

constexpr int sampleRate = 48000;
constexpr int seconds = 60;
constexpr int chunkFrames = 4096;

const std::vector<std::string>& bed()
{
    static const std::vector<std::string> names { "FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR", "TFL", "TFR", "TBL", "TBR" };
    return names;
}

const std::vector<std::vector<float>>& noise()
{
    // Built on the first call and then shared by all the benchmarks. One generator runs on through
    // the channels, so they carry different noise. At 12 channels of 2,880,000 floats this holds
    // about 138 MB.
    static const auto audio = [] {
        std::mt19937 random (11);
        std::normal_distribution<float> gaussian (0.0f, 0.1f);
        std::vector<std::vector<float>> channels (bed().size(), std::vector<float> (static_cast<size_t> (sampleRate * seconds)));
        for (auto& channel : channels)
            for (auto& v : channel)
                v = gaussian (random);
        return channels;
    }();
    return audio;
}

void measure (benchmark::State& state, LoudnessMeter::Measures measures)
{
    // Fetched before the timed loop, so generating the noise is not measured.
    const auto& audio = noise();
    std::vector<const float*> pointers (audio.size());
    for (auto _ : state)
    {
        // Each iteration needs a fresh meter, because the loop ends by finishing it. Its
        // construction and finish() are therefore part of the measured time.
        LoudnessMeter meter (bed(), sampleRate, measures);
        for (size_t at = 0; at < audio[0].size(); at += chunkFrames)
        {
            // The last chunk is shorter: 2,880,000 frames make 703 full chunks of 4096 and one of
            // 512.
            const auto n = std::min<size_t> (chunkFrames, audio[0].size() - at);
            // The pointers move along the shared noise, so this loop copies no audio.
            for (size_t c = 0; c < audio.size(); ++c)
                pointers[c] = audio[c].data() + at;
            meter.add (pointers.data(), static_cast<int> (n));
        }
        benchmark::DoNotOptimize (meter.finish());
    }
    // Seconds of audio measured per second of run time: a pass over the 60 s that takes 30 ms
    // reports 2000.
    state.counters["realtime_x"] = benchmark::Counter (static_cast<double> (seconds) * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (measure, truePeak, LoudnessMeter::Measures::truePeak)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (measure, loudnessAndTruePeak, LoudnessMeter::Measures::loudnessAndTruePeak)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (measure, loudness, LoudnessMeter::Measures::loudness)->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
