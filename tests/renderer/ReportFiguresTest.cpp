// How the summary and the QC page print a figure: the same text from the same stored value, and
// a QC figure beside its pass limit on the side of it where the figure lies.
#include "RendererHarness.h"

#include "renderer/report/FigureText.h"

#include <cmath>
#include <regex>

using namespace rendertest;
using namespace hvup::render;

namespace
{
/** The summary line that starts with `label` (after its indent), from the label on. */
std::string summaryLine (const std::string& summary, const std::string& label)
{
    const auto at = summary.find ("\n  " + label);
    if (at == std::string::npos)
        return {};
    return summary.substr (at + 3, summary.find ('\n', at + 1) - at - 3);
}

/** The text of the page's figure row `id`, entities read back. */
std::string pageFigure (const std::string& page, const std::string& id)
{
    std::smatch match;
    if (! std::regex_search (page, match, std::regex ("data-figure=\"" + id + "\"><th>[^<]*</th><td>([^<]*)</td>")))
        return {};
    return juce::String (match[1].str()).replace ("&lt;", "<").replace ("&gt;", ">").replace ("&quot;", "\"").replace ("&amp;", "&").toStdString();
}

std::vector<std::string> numbersIn (const std::string& text)
{
    std::vector<std::string> found;
    const std::regex number ("[-+]?[0-9]+\\.[0-9]+|-inf");
    for (auto it = std::sregex_iterator (text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        found.push_back (it->str());
    return found;
}

/** A stereo sine of `frequencyHz` at `amplitude` in both channels. */
juce::AudioBuffer<float> tone (double frequencyHz, float amplitude, double seconds, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * i / rate));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    return audio;
}

// The summary's label of each figure row of the page.
const std::pair<const char*, const char*> figureRows[] {
    { "ituMatch", "ITU match" },
    { "downmixError", "downmix error" },
    { "monoCompatibility", "mono compatibility" },
    { "loudness-input", "loudness input" },
    { "loudness-bed", "loudness bed" },
    { "loudness-programme", "loudness programme" },
    { "loudnessChange", "loudness change" },
    { "truePeak-input", "true peak input" },
    { "truePeak-bed", "true peak bed" },
    { "truePeak-programme", "true peak programme" },
    { "normalisation", "normalised" },
};
} // namespace

TEST (FigureText, AQcFigureReadsOnItsOwnSideOfThePassLimit)
{
    struct Case
    {
        juce::String (*text) (double);
        double stored;
        const char* printed;
    };
    const Case cases[] {
        { downmixErrorText, 6.44, "6.4" },    // far from the limit: one decimal
        { downmixErrorText, 3.04, "3.04" },   // fails: "3.0" would print the limit itself
        { downmixErrorText, -3.01, "-3.01" }, // either way
        { downmixErrorText, 2.97, "2.97" },   // passes: "3.0" would read as failing
        { downmixErrorText, 2.94, "2.9" },
        { downmixErrorText, -0.04, "0.0" }, // no "-0.0"
        { monoCompatibilityText, 0.91, "0.91" },
        { monoCompatibilityText, 0.404, "0.404" }, // passes above 0.4
        { monoCompatibilityText, 0.396, "0.396" }, // fails at 0.4 or less
        { monoCompatibilityText, 0.31, "0.31" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.stored).toStdString(), c.printed) << c.stored;
    EXPECT_EQ (figureText (-std::numeric_limits<double>::infinity()).toStdString(), "-inf");
}

TEST_F (RendererTest, TheSummaryAndTheQcPagePrintEveryFigureAlike)
{
    struct Case
    {
        const char* name;
        std::string input; // quoted, or empty for the demo
        const char* options;
    };
    // A 997 Hz tone at 0.09946 reads -20.047 LUFS: stored as -20.05, which printed from the
    // stored value and from the measurement would part by rounding.
    const auto quietTone = writeInput ("tone.wav", tone (997.0, 0.09946f, 4.0), 48000.0);
    const Case cases[] {
        { "a tone on a rounding edge", quote (quietTone), " --loudness" },
        { "the demo for the stores", "", " --adm-profile atmos --stems --loudness-target -18" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto page = path ("page.html");
        const auto run = render (c.input + " --force -o " + quote (path ("out.wav")) + " --report-html " + quote (page) + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto html = juce::File (page).loadFileAsString().toStdString();
        int compared = 0;
        for (const auto& [id, label] : figureRows)
        {
            const auto shown = pageFigure (html, id);
            const auto printed = summaryLine (run.out, label);
            ASSERT_EQ (shown.empty(), printed.empty()) << id << ": on the page \"" << shown << "\", in the summary \"" << printed << "\"";
            if (shown.empty())
                continue;
            // The page's figures are the first of the summary's line (which adds the true
            // peak of each channel).
            const auto onPage = numbersIn (shown);
            auto inSummary = numbersIn (printed);
            inSummary.resize (std::min (inSummary.size(), onPage.size()));
            EXPECT_EQ (onPage, inSummary) << id << ": \"" << shown << "\" against \"" << printed << "\"";
            ++compared;
        }
        EXPECT_GE (compared, 8);
    }
}

TEST_F (RendererTest, AFoldDownThatFailsJustBeyondItsLimitReadsBeyondIt)
{
    // A 90.5 Hz tone with the default LFE split folds down just over 3 dB louder than the input.
    const auto input = writeInput ("tone.wav", tone (90.5, 0.3f, 3.0), 48000.0);
    const auto page = path ("page.html"), report = path ("r.json");
    const auto run = render (quote (input) + " -o " + quote (path ("out.wav")) + " --report " + quote (report) + " --report-html " + quote (page));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto summary = juce::JSON::parse (juce::File (report))["files"][0]["summary"];
    const double furthest = summary["worst"]["downmixErrorDb"];
    ASSERT_EQ (summary["verdict"].toString(), "APPLE QC WARN");
    ASSERT_GT (furthest, 3.0);
    ASSERT_LT (furthest, 3.05) << "the tone should fail by less than the last printed decimal";

    const auto expected = "furthest " + juce::String (furthest, 2).toStdString() + " dB";
    EXPECT_NE (summaryLine (run.out, "downmix error").find (expected), std::string::npos) << run.out;
    EXPECT_NE (pageFigure (juce::File (page).loadFileAsString().toStdString(), "downmixError").find (expected), std::string::npos);
}
