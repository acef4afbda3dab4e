// --loudness-target and --true-peak-max: one gain on the bed and every stem brings the bed to
// the target (FFmpeg's ebur128 filter as the referee); a true-peak overshoot is refused with
// the highest target that fits, and nothing is written.
#include "RendererHarness.h"

#include <cmath>
#include <regex>

using namespace rendertest;

namespace
{
// Returns the number after the last occurrence of key in the filter's log, such as "I:" or
// "Peak:"; std::stod skips the spaces before it and stops at the unit. An absent key gives NaN,
// which fails both EXPECT_NEAR and EXPECT_LE, so a failed measurement cannot pass as a result.
double ffmpegValue (const std::string& file, const std::string& key)
{
    // The filter reports on stderr, so 2>&1 is needed to bring its text into run.out.
    const auto run = runShell ("ffmpeg -nostats -hide_banner -i " + quote (file) + " -af ebur128=peak=true -f null - 2>&1");
    // The filter logs running values under the same label before its summary, so the search runs
    // from the end.
    const auto at = run.out.rfind (key);
    return at == std::string::npos ? std::nan ("") : std::stod (run.out.substr (at + key.size()));
}

// The empty suffix stands for the bed itself, out.wav.
const char* const stemSuffixes[] = { "", "-direct", "-ambience", "-lfe" };
const std::string bedInStems = " --stems --set \"stemMode=Full 7.1.4 Bed\"";
} // namespace

TEST_F (RendererTest, LoudnessTargetScalesTheBedAndEveryStemByOneGainToTheTarget)
{
    const auto input = writeProgramme ("in.wav", 2, 48000 * 6, 48000.0);
    // Separate folders let both renders use the same file names, so the loop below can pair them
    // by suffix.
    juce::File (path ("plain")).createDirectory();
    juce::File (path ("normalised")).createDirectory();
    // Without a target this render is the unscaled reference: its files are multiplied by the gain
    // below, and its changeLu is what the normalised runs must repeat.
    ASSERT_EQ (render (quote (input) + " -o " + quote (path ("plain/out.wav")) + " --bits 32f --loudness" + bedInStems + " --report " + quote (path ("p.json"))).exitCode, 0);
    const double upmixChangeLu = juce::JSON::parse (juce::File (path ("p.json")))["files"][0]["loudness"]["changeLu"];

    for (double target : { -30.0, -23.0 })
    {
        SCOPED_TRACE (target);
        const auto output = path ("normalised/out.wav");
        // A limit of 0 instead of the default -1.0 dBTP leaves the gain more room, so a peak
        // refusal is less likely to get in the way of the loudness check.
        const auto run = render (quote (input) + " -o " + quote (output) + " --bits 32f --force --true-peak-max 0" + bedInStems
                                 + " --loudness-target " + juce::String (target, 1).toStdString() + " --report " + quote (path ("n.json")) + " --force");
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NEAR (ffmpegValue (output, "I:"), target, 0.1);

        const auto report = juce::JSON::parse (juce::File (path ("n.json")))["files"][0];
        const double gainDb = report["normalisation"]["gainDb"];
        EXPECT_NEAR (static_cast<double> (report["loudness"]["bed"]["integratedLufs"]), target, 0.1);
        EXPECT_NE (run.out.find ("normalised         "), std::string::npos) << run.out;
        // If the gain were counted in, this reading would move by gainDb.
        EXPECT_NEAR (static_cast<double> (report["loudness"]["changeLu"]), upmixChangeLu, 0.011) << "the upmix's own change, without the gain";

        // Every file is the plain render times the one gain.
        const auto gain = static_cast<float> (std::pow (10.0, gainDb / 20.0));
        for (const auto* suffix : stemSuffixes)
        {
            const auto name = std::string ("out") + suffix + ".wav";
            const int channels = std::string (suffix).empty() ? 12 : (std::string (suffix) == "-lfe" ? 1 : 2);
            const auto plain = decodeWithFfmpeg (path ("plain/" + name), channels);
            const auto scaled = decodeWithFfmpeg (path ("normalised/" + name), channels);
            ASSERT_EQ (plain.size(), scaled.size()) << name;
            for (size_t c = 0; c < plain.size(); ++c)
            {
                // A copy, so that plain keeps the unscaled samples.
                auto expected = plain[c];
                for (auto& v : expected)
                    v *= gain;
                // Scaling in single precision may round differently here and in the renderer, so
                // the match is to a very low level, not to the bit.
                EXPECT_LT (differenceDb (scaled[c], expected), -120.0) << name << " channel " << c;
            }
        }
    }
}

TEST_F (RendererTest, ATruePeakOvershootIsRefusedWithTheHighestTargetThatFitsAndNothingWritten)
{
    const auto input = writeProgramme ("in.wav", 2, 48000 * 4, 48000.0);
    juce::File (path ("out")).createDirectory();
    const auto output = path ("out/bed.wav");

    // No --true-peak-max is given, so the default limit applies, which the message must name as
    // -1.0 dBTP.
    const auto refused = render (quote (input) + " -o " + quote (output) + bedInStems + " --loudness-target -5 --report " + quote (path ("r.json")));
    EXPECT_EQ (refused.exitCode, 1);
    const auto err = ownErrorOutput (refused.err);
    EXPECT_EQ (std::count (err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE (err.find (input + ": true peak would reach "), std::string::npos) << err;
    EXPECT_NE (err.find ("above the true-peak limit of -1.0 dBTP"), std::string::npos) << err;
    // The report path lies outside this folder, so an empty folder means that neither a bed nor a
    // stem was left behind.
    EXPECT_TRUE (folderContents ("out").empty());

    // The suggested target renders, and its true peak keeps to the limit.
    std::smatch match;
    // match holds iterators into err, so err must stay alive and unchanged while match is used.
    ASSERT_TRUE (std::regex_search (err, match, std::regex ("the highest target that fits is (-?[0-9.]+) LUFS"))) << err;
    const double fits = std::stod (match[1]);
    EXPECT_LT (fits, -5.0);
    // The captured text is passed on as printed, so no second rounding can move the target.
    const auto run = render (quote (input) + " -o " + quote (output) + bedInStems + " --bits 32f --loudness-target " + match[1].str());
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NEAR (ffmpegValue (output, "I:"), fits, 0.1);
    // ffmpeg prints the peak to one decimal, hence the margin of 0.1.
    EXPECT_LE (ffmpegValue (output, "Peak:"), -1.0 + 0.1);

    // A tenth of a decibel higher does not fit.
    juce::File (path ("out")).deleteRecursively();
    // The folder starts empty again, so whatever the last check finds can only come from the run
    // below.
    juce::File (path ("out")).createDirectory();
    const auto tooHigh = render (quote (input) + " -o " + quote (output) + bedInStems + " --loudness-target " + juce::String (fits + 0.2, 1).toStdString());
    EXPECT_EQ (tooHigh.exitCode, 1) << tooHigh.out;
    EXPECT_TRUE (folderContents ("out").empty());
}

TEST_F (RendererTest, NormalisationOptionsAreCheckedOnTheCommandLine)
{
    const auto input = writeProgramme ("in.wav", 2, 4800, 48000.0);
    // Each pair holds the arguments and a fragment of the message they must produce.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "--true-peak-max -2", "--true-peak-max applies with --loudness-target only" },
        { "--loudness-target loud", "--loudness-target loud: not a number" },
        { "--loudness-target 3", "out of range (-70 to 0 LUFS)" },
        { "--loudness-target -14 --true-peak-max 1dB", "--true-peak-max 1dB: not a number" },
    };
    for (const auto& [arguments, message] : cases)
    {
        SCOPED_TRACE (arguments);
        const auto run = render (quote (input) + " -o " + quote (path ("out.wav")) + " " + arguments);
        // Exit code 2 marks a command-line error, apart from the 1 of a render refused for its
        // true peak.
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_NE (run.err.find (message), std::string::npos) << run.err;
        EXPECT_FALSE (juce::File (path ("out.wav")).exists());
    }
}
