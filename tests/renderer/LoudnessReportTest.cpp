// The loudness and true-peak figures of the QC summary and the JSON report, checked against
// FFmpeg's ebur128 filter on the files themselves where both weigh the channels alike: the
// stereo input, and the stereo render of the monitor mode "ITU Downmix".
#include "RendererHarness.h"

#include <cmath>

using namespace rendertest;

namespace
{
struct FfmpegLoudness
{
    double integratedLufs = 0.0, rangeLu = 0.0, truePeakDbtp = 0.0;
};

double summaryValue (const std::string& log, const std::string& key)
{
    const auto at = log.rfind (key);
    return at == std::string::npos ? std::nan ("") : std::stod (log.substr (at + key.size()));
}

FfmpegLoudness ffmpegLoudness (const std::string& file)
{
    const auto run = runShell ("ffmpeg -nostats -hide_banner -i " + quote (file) + " -af ebur128=peak=true -f null - 2>&1");
    return { summaryValue (run.out, "I:"), summaryValue (run.out, "LRA:"), summaryValue (run.out, "Peak:") };
}

void expectAgreement (const juce::var& reported, const FfmpegLoudness& reference)
{
    EXPECT_NEAR (static_cast<double> (reported["integratedLufs"]), reference.integratedLufs, 0.1);
    EXPECT_NEAR (static_cast<double> (reported["loudnessRangeLu"]), reference.rangeLu, 0.1);
    EXPECT_NEAR (static_cast<double> (reported["truePeakDbtp"]), reference.truePeakDbtp, 0.1);
}
} // namespace

TEST_F (RendererTest, LoudnessAndTruePeakOfInputAndBedAgreeWithFfmpeg)
{
    // 20 s of stereo pink noise, partly correlated, band-limited to 12 kHz as music mostly is
    // (near the Nyquist frequency the two true-peak interpolators part ways), whose level falls
    // by 12 dB after 10 s so that the loudness range is not zero.
    const auto input = path ("in.wav");
    ASSERT_EQ (runShell ("ffmpeg -v error -f lavfi -i anoisesrc=color=pink:seed=3:sample_rate=48000:duration=20:amplitude=0.3"
                         " -f lavfi -i anoisesrc=color=pink:seed=4:sample_rate=48000:duration=20:amplitude=0.2"
                         " -filter_complex \"[0][1]amix=inputs=2:normalize=0[l];[0]volume=0.7[r];[l][r]join=inputs=2:channel_layout=stereo,"
                         "lowpass=f=12000:poles=2,lowpass=f=12000:poles=2,volume=volume='if(lt(t,10),1,0.25)':eval=frame\" -c:a pcm_f32le "
                         + quote (input))
                   .exitCode,
               0);
    const auto output = path ("downmix.wav");
    const auto run = render (quote (input) + " -o " + quote (output) + " --monitor \"ITU Downmix\" --bits 32f --loudness --report " + quote (path ("r.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto report = juce::JSON::parse (juce::File (path ("r.json")));
    const auto& file = report["files"][0];
    const auto& loudness = file["loudness"];
    {
        SCOPED_TRACE ("input");
        expectAgreement (loudness["input"], ffmpegLoudness (input));
    }
    {
        SCOPED_TRACE ("bed");
        expectAgreement (loudness["bed"], ffmpegLoudness (output));
    }
    EXPECT_GT (static_cast<double> (loudness["input"]["loudnessRangeLu"]), 3.0);
    EXPECT_NEAR (static_cast<double> (loudness["changeLu"]),
                 static_cast<double> (loudness["bed"]["integratedLufs"]) - static_cast<double> (loudness["input"]["integratedLufs"]), 0.011);

    // One short-term reading per second, falling with the level.
    const auto* timeline = file["timeline"].getArray();
    ASSERT_NE (timeline, nullptr);
    ASSERT_EQ (timeline->size(), 20);
    const double early = (*timeline)[5]["shortTermLufs"]["input"];
    const double late = (*timeline)[18]["shortTermLufs"]["input"];
    EXPECT_NEAR (early - late, 12.0, 0.5);
    EXPECT_TRUE ((*timeline)[18]["shortTermLufs"]["bed"].isDouble());

    // The summary prints the same figures.
    const auto in = loudness["input"];
    EXPECT_NE (run.out.find ("loudness input     " + juce::String (static_cast<double> (in["integratedLufs"]), 1).toStdString() + " LUFS"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("true peak bed      " + juce::String (static_cast<double> (loudness["bed"]["truePeakDbtp"]), 1).toStdString() + " dBTP"),
               std::string::npos)
        << run.out;
    EXPECT_NE (run.out.find ("loudness change    "), std::string::npos) << run.out;
}

TEST_F (RendererTest, TheBedsTruePeakCoversEveryChannelAndLiesAboveItsSamplePeak)
{
    const auto input = writeProgramme ("in.wav", 2, 48000 * 4, 48000.0);
    const auto output = path ("bed.wav");
    const auto run = render (quote (input) + " -o " + quote (output) + " --bits 32f --loudness --report " + quote (path ("r.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto bed = juce::JSON::parse (juce::File (path ("r.json")))["files"][0]["loudness"]["bed"];

    // The file's own samples bound the true peak of each channel from below.
    const auto channels = decodeWithFfmpeg (output, 12);
    ASSERT_EQ (channels.size(), 12u);
    for (size_t k = 0; k < 12; ++k)
    {
        float peak = 0.0f;
        for (float v : channels[k])
            peak = std::max (peak, std::abs (v));
        const auto reported = bed["truePeakDbtpPerChannel"][juce::Identifier (bedChannelNames[k])];
        if (peak == 0.0f)
        {
            EXPECT_TRUE (reported.isVoid()) << bedChannelNames[k] << ": silence has no level in dB";
            continue;
        }
        const double truePeak = reported;
        EXPECT_GE (truePeak, 20.0 * std::log10 (peak) - 0.01) << bedChannelNames[k];
        EXPECT_LE (truePeak, 20.0 * std::log10 (peak) + 3.1) << bedChannelNames[k];
    }
    EXPECT_GT (static_cast<double> (bed["integratedLufs"]), -40.0);
}

TEST_F (RendererTest, LoudnessIsMeasuredOnlyWhenAskedFor)
{
    // Measuring costs several times the render, so a plain render leaves it out.
    const auto input = writeProgramme ("in.wav", 2, 48000 * 2, 48000.0);
    const auto run = render (quote (input) + " -o " + quote (path ("bed.wav")) + " --report " + quote (path ("r.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.out.find ("loudness"), std::string::npos) << run.out;
    EXPECT_EQ (run.out.find ("true peak"), std::string::npos) << run.out;
    const auto file = juce::JSON::parse (juce::File (path ("r.json")))["files"][0];
    EXPECT_TRUE (file["loudness"].isVoid());
    EXPECT_TRUE (file["timeline"][0]["shortTermLufs"].isVoid());
    EXPECT_TRUE (file["summary"].isObject());
}
