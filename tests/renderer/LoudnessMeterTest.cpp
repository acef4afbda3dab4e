// The renderer's loudness meter against FFmpeg's ebur128 filter, on a 5.1 programme where
// both apply the same BS.1770-4 weights (FL FR FC 1.0, SL SR 1.41, LFE left out).
#include "ExternalTools.h"
#include "renderer/render/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <fstream>
#include <random>
#include <sstream>

using namespace rendertest;

namespace
{
struct FfmpegLoudness
{
    double integratedLufs = 0.0, rangeLu = 0.0, truePeakDbtp = 0.0;
    double maxMomentaryLufs = -1000.0, maxShortTermLufs = -1000.0; // over its 100 ms readings
};

/** The largest value after `key` on any of ffmpeg's 100 ms lines. */
double largestReading (const std::string& log, const std::string& key)
{
    double largest = -1000.0;
    for (auto at = log.find (key); at != std::string::npos; at = log.find (key, at + 1))
        largest = std::max (largest, std::stod (log.substr (at + key.size())));
    return largest;
}

/** The value after `key` in the last summary that ffmpeg's ebur128 filter prints. */
double summaryValue (const std::string& log, const std::string& key)
{
    const auto at = log.rfind (key);
    return at == std::string::npos ? std::nan ("") : std::stod (log.substr (at + key.size()));
}

FfmpegLoudness measureWithFfmpeg (const std::string& rawPath, int channels, const std::string& layout, int rate)
{
    const auto run = runShell ("ffmpeg -nostats -hide_banner -f f32le -ar " + std::to_string (rate) + " -ch_layout " + quote (layout)
                               + " -i " + quote (rawPath) + " -af ebur128=peak=true -f null - 2>&1");
    (void) channels;
    FfmpegLoudness f;
    f.integratedLufs = summaryValue (run.out, "I:");
    f.rangeLu = summaryValue (run.out, "LRA:");
    f.truePeakDbtp = summaryValue (run.out, "Peak:");
    f.maxMomentaryLufs = largestReading (run.out, " M:");
    f.maxShortTermLufs = largestReading (run.out, " S:");
    return f;
}

/** Noise whose level swells and falls by 20 dB over the seconds (so that the loudness range
    is not zero), a different level on each channel, and on the first channel one 10 ms burst of
    a sine at a quarter of the sample rate, sampled 45 degrees off its crests: its true peak
    lies 3 dB above its sample peak and stands above everything else, while it is too short
    to move the short-term loudness on which the loudness range rests. */
std::vector<std::vector<float>> makeProgramme (int channels, int rate, int seconds)
{
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const int n = rate * seconds;
    std::vector<std::vector<float>> audio (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (n)));
    for (int c = 0; c < channels; ++c)
    {
        const float level = 0.03f + 0.01f * static_cast<float> (c);
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (i) / rate;
            const float swell = static_cast<float> (0.1 + 0.9 * std::abs (std::sin (0.4 * t + c)));
            float v = level * swell * noise (random);
            if (c == 0 && t >= 5.0 && t < 5.01)
                v += 0.5f * static_cast<float> (std::sin (0.5 * M_PI * i + 0.25 * M_PI));
            audio[static_cast<size_t> (c)][static_cast<size_t> (i)] = v;
        }
    }
    return audio;
}

void writeRaw (const std::string& path, const std::vector<std::vector<float>>& audio)
{
    std::ofstream out (path, std::ios::binary);
    for (size_t i = 0; i < audio[0].size(); ++i)
        for (const auto& channel : audio)
            out.write (reinterpret_cast<const char*> (&channel[i]), sizeof (float));
}

struct LayoutCase
{
    const char* ffmpegLayout;
    std::vector<std::string> channelNames; // in ffmpeg's channel order for that layout
};
} // namespace

TEST (LoudnessMeter, AgreesWithFfmpegOnStereoAnd51WithinATenthOfALuAndADecibel)
{
    const std::vector<LayoutCase> cases {
        { "stereo", { "L", "R" } },
        { "5.1(side)", { "FL", "FR", "FC", "LFE", "SL", "SR" } },
    };
    constexpr int rate = 48000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ffmpegLayout);
        const int channels = static_cast<int> (c.channelNames.size());
        // A minute: libebur128 takes a short-term block for the loudness range every second,
        // FFmpeg every 100 ms; over a minute their percentiles agree.
        const auto audio = makeProgramme (channels, rate, 60);
        const auto raw = "/tmp/loudness-meter-test-" + std::to_string (channels) + ".f32";
        writeRaw (raw, audio);
        const auto reference = measureWithFfmpeg (raw, channels, c.ffmpegLayout, rate);
        std::remove (raw.c_str());
        ASSERT_FALSE (std::isnan (reference.integratedLufs));

        // Fed in uneven pieces, as the renderer's chunks arrive.
        hvup::render::LoudnessMeter meter (c.channelNames, rate);
        std::vector<const float*> pointers (static_cast<size_t> (channels));
        for (size_t at = 0, piece = 1000; at < audio[0].size(); at += piece, piece = piece * 7 % 9000 + 300)
        {
            const auto n = std::min (piece, audio[0].size() - at);
            for (int ch = 0; ch < channels; ++ch)
                pointers[static_cast<size_t> (ch)] = audio[static_cast<size_t> (ch)].data() + at;
            meter.add (pointers.data(), static_cast<int> (n));
        }
        const auto measured = meter.finish();

        EXPECT_NEAR (measured.integratedLufs, reference.integratedLufs, 0.1);
        EXPECT_NEAR (measured.rangeLu, reference.rangeLu, 0.1);
        EXPECT_NEAR (measured.truePeakDbtpOverall, reference.truePeakDbtp, 0.1);
        EXPECT_NEAR (measured.maxMomentaryLufs, reference.maxMomentaryLufs, 0.1);
        EXPECT_NEAR (measured.maxShortTermLufs, reference.maxShortTermLufs, 0.1);
        EXPECT_GT (measured.rangeLu, 2.0) << "the programme's level swells";
        float samplePeak = 0.0f;
        for (const auto& channel : audio)
            for (float v : channel)
                samplePeak = std::max (samplePeak, std::abs (v));
        EXPECT_GT (measured.truePeakDbtpOverall, 20.0 * std::log10 (samplePeak) + 1.0) << "the burst's true peak lies above its sample peak";
        EXPECT_EQ (measured.shortTermLufsPerSecond.size(), 60u);
        std::cout << c.ffmpegLayout << ": integrated " << measured.integratedLufs << " vs " << reference.integratedLufs << " LUFS, range "
                  << measured.rangeLu << " vs " << reference.rangeLu << " LU, true peak " << measured.truePeakDbtpOverall << " vs "
                  << reference.truePeakDbtp << " dBTP, max momentary " << measured.maxMomentaryLufs << " vs " << reference.maxMomentaryLufs
                  << ", max short-term " << measured.maxShortTermLufs << " vs " << reference.maxShortTermLufs << " LUFS\n";
    }
}

TEST (LoudnessMeter, TheLfeIsLeftOutAndTheSidesWeighMoreThanTheRears)
{
    // The same noise on one channel at a time of the bed: the LFE adds no loudness, a side
    // channel reads 1.5 dB (10 log10 1.41) above a rear or a height channel.
    constexpr int rate = 48000;
    const std::vector<std::string> bed { "FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR", "TFL", "TFR", "TBL", "TBR" };
    const auto noise = makeProgramme (1, rate, 4)[0];
    const std::vector<float> silence (noise.size(), 0.0f);
    auto loudnessWithOnly = [&] (const std::string& name) {
        hvup::render::LoudnessMeter meter (bed, rate);
        std::vector<const float*> pointers;
        for (const auto& channel : bed)
            pointers.push_back (channel == name ? noise.data() : silence.data());
        meter.add (pointers.data(), static_cast<int> (noise.size()));
        return meter.finish();
    };
    const double front = loudnessWithOnly ("FL").integratedLufs;
    EXPECT_TRUE (std::isinf (loudnessWithOnly ("LFE").integratedLufs));
    EXPECT_GT (loudnessWithOnly ("LFE").truePeakDbtpOverall, -20.0) << "the LFE's true peak is still measured";
    for (const auto* name : { "FR", "FC", "BL", "BR", "TFL", "TFR", "TBL", "TBR" })
        EXPECT_NEAR (loudnessWithOnly (name).integratedLufs, front, 0.01) << name;
    for (const auto* name : { "SL", "SR" })
        EXPECT_NEAR (loudnessWithOnly (name).integratedLufs - front, 10.0 * std::log10 (1.41), 0.01) << name;
}
