// The same music gets the same QC at every sample rate: the renderer plays the processor in
// blocks of one duration, so the readings it takes block by block cover the same stretch of
// music at 44.1 kHz as at 192 kHz, and a resampled input is played in the blocks of its new rate.
#include "RendererHarness.h"
#include "support/BandMixProgramme.h"

#include <cmath>
#include <iostream>

using namespace rendertest;

namespace
{
/** The verdict and the worst readings of a render, as its JSON report gives them. */
struct QcFigures
{
    std::string verdict;
    double ituMatchPercent = 0.0, downmixErrorDb = 0.0, monoCompatibility = 0.0;
};

QcFigures readQcFigures (const std::string& reportPath)
{
    const auto summary = juce::JSON::parse (juce::File (reportPath))["files"][0]["summary"];
    const auto& worst = summary["worst"];
    return { summary["verdict"].toString().toStdString(), static_cast<double> (worst["ituMatchPercent"]),
             static_cast<double> (worst["downmixErrorDb"]), static_cast<double> (worst["monoCompatibility"]) };
}
} // namespace

TEST_F (RendererTest, TheSameMusicGetsTheSameQcVerdictAndWorstReadingsAtEveryRate)
{
    struct Settings
    {
        const char* name;
        std::string options;
    };
    const Settings settings[] { { "defaults", "" }, { "delivery", " --preset \"Broadcast Safe\" --set \"lfeMode=Parallel Send\"" } };
    struct Rate
    {
        double inputRate;
        std::string options;
    };
    const Rate rates[] { { 48000.0, "" }, { 44100.0, "" }, { 88200.0, "" }, { 96000.0, "" }, { 192000.0, "" }, { 44100.0, " --rate 96000" } };

    for (const auto& s : settings)
    {
        QcFigures reference;
        for (const auto& r : rates)
        {
            const auto name = std::string (s.name) + " at " + std::to_string (static_cast<int> (r.inputRate)) + " Hz" + r.options;
            SCOPED_TRACE (name);
            const auto input = writeInput ("in.wav", testsupport::bandMixProgramme (4.0, r.inputRate), r.inputRate);
            const auto run = render (quote (input) + " --force -o " + quote (path ("out.wav")) + " --report " + quote (path ("qc.json")) + s.options + r.options);
            ASSERT_EQ (run.exitCode, 0) << run.err;
            const auto figures = readQcFigures (path ("qc.json"));
            std::cout << name << ": " << figures.verdict << ", lowest ITU match " << figures.ituMatchPercent << " %, furthest downmix error "
                      << figures.downmixErrorDb << " dB, lowest mono compatibility " << figures.monoCompatibility << std::endl;
            if (&r == &rates[0])
            {
                reference = figures; // 48 kHz, the rate whose blocks are 512 samples
                continue;
            }
            EXPECT_EQ (figures.verdict, reference.verdict);
            EXPECT_NEAR (figures.ituMatchPercent, reference.ituMatchPercent, 0.1);
            EXPECT_NEAR (figures.downmixErrorDb, reference.downmixErrorDb, 0.1);
            EXPECT_NEAR (figures.monoCompatibility, reference.monoCompatibility, 0.1);
        }
    }
}
