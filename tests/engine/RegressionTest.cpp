// A fixed programme rendered with a handful of settings, compared against a stored reference,
// so that no optimisation changes the sound unnoticed. Set HALVANE_WRITE_REFERENCE=1 to
// rewrite the reference after an intended change of sound.
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace enginetest;

namespace
{
struct Configuration
{
    const char* name;
    double sampleRate;
    int blockSize;
    // A plain function pointer, so the lambdas below cannot capture; each one changes default
    // settings in place.
    void (*adjust) (EngineSettings&);
};

// The names are the keys of the reference file and are read back with >>, so they must be unique
// and free of spaces. A changed name, rate, block size or setting needs the reference rewritten.
const Configuration configurations[] {
    { "defaults", 48000.0, 512, [] (EngineSettings&) {} },
    { "stems", 48000.0, 512, [] (EngineSettings& s) { activateStems (s); } },
    { "itu", 48000.0, 512, [] (EngineSettings& s) { s.monitor = MonitorMode::ituDownmix; s.downmixIncludeLfe = true; } },
    { "source", 48000.0, 512, [] (EngineSettings& s) { s.monitor = MonitorMode::exactSource; } },
    { "binaural", 44100.0, 100, [] (EngineSettings& s) { s.monitor = MonitorMode::binaural; activateStems (s); } },
    { "exact", 48000.0, 512, [] (EngineSettings& s) {
          s.compatibility = DownmixCompatibility::exact; s.centerMode = CenterMode::discrete; s.onPhase = 50.0f; s.dropVox = true; s.phaseLock = true;
          s.rearHighCut = 6000.0f; s.heightHighCut = 9000.0f; activateStems (s); s.auxAmbienceTrim = -6.0f; } },
    { "lfe", 96000.0, 333, [] (EngineSettings& s) {
          s.lfeMode = LfeMode::parallelSend; s.lfePhase = -90.0f; s.lfeSlope = LfeSlope::dB12; s.lfeGain = 3.0f; s.outputGain = -3.0f; s.centerMode = CenterMode::composite;
          s.directWidth = 80.0f; s.ambienceLevel = 150.0f; s.decorrelation = 100.0f; s.lfeBusActive = true; } },
};

struct Render
{
    std::vector<std::vector<float>> channels; // 12 bed, then direct L R, ambience L R, LFE
};

Render renderConfiguration (const Configuration& c)
{
    const int total = (int) (c.sampleRate * 0.75);
    auto left = programme (0, total, c.sampleRate, 99), right = programme (1, total, c.sampleRate, 99);
    // Sits in the middle of the render, with the same value on both sides: from sample 18000 of
    // 36000 at 48 kHz.
    for (size_t n = (size_t) total / 2; n < (size_t) total / 2 + 64; ++n)
        left[n] = right[n] = 0.9f; // a transient
    EngineSettings s;
    c.adjust (s);
    Harness h (c.sampleRate, c.blockSize);
    h.engine.applySettings (s);
    h.render (left, &right, c.blockSize);
    Render r;
    r.channels = h.bed;
    // This order fixes the channel numbers in the reference: 12 and 13 direct, 14 and 15 ambience,
    // 16 LFE. Reordering it would compare stems with the wrong stored lines.
    for (auto* stem : { &h.direct[0], &h.direct[1], &h.ambience[0], &h.ambience[1], &h.lfe })
        r.channels.push_back (*stem);
    return r;
}

std::string referencePath() { return std::string (HALVANE_TEST_DATA_DIR) + "/engine-reference.txt"; }

// Per channel: the energy, and 24 samples spread over the render.
constexpr int samplesPerChannel = 24;

// Writes one line per channel: configuration name, channel number, energy, then the samples. The
// test below reads the fields in the same order, so the two have to change together.
void writeReference()
{
    std::ofstream out (referencePath());
    // Nine significant digits are enough to restore a float exactly.
    out.precision (9);
    for (const auto& c : configurations)
    {
        const auto r = renderConfiguration (c);
        for (size_t ch = 0; ch < r.channels.size(); ++ch)
        {
            const auto& x = r.channels[ch];
            double energy = 0.0;
            for (float v : x)
                energy += (double) v * v;
            out << c.name << ' ' << ch << ' ' << energy;
            // Takes the middle of each of 24 equal sections: for 36000 samples the indices are
            // 750, 2250 and so on up to 35250. The largest is 47/48 of the length, so it stays
            // inside the channel.
            for (int k = 0; k < samplesPerChannel; ++k)
                out << ' ' << x[x.size() * (size_t) (2 * k + 1) / (2 * samplesPerChannel)];
            out << '\n';
        }
    }
}
} // namespace

TEST (EngineRegression, RendersMatchTheStoredReference)
{
    // Only the presence of the variable counts, so a value of 0 rewrites the file too. The test
    // then skips, since comparing with a reference just written would prove nothing.
    if (std::getenv ("HALVANE_WRITE_REFERENCE") != nullptr)
    {
        writeReference();
        GTEST_SKIP() << "reference rewritten at " << referencePath();
    }

    std::ifstream in (referencePath());
    ASSERT_TRUE (in.good()) << "missing " << referencePath();
    std::map<std::string, std::vector<std::vector<double>>> stored;
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream fields (line);
        std::string name;
        size_t ch;
        fields >> name >> ch;
        std::vector<double> values;
        double v;
        while (fields >> v)
            values.push_back (v);
        auto& channels = stored[name];
        // Taking the maximum keeps channels already read if a lower number comes later.
        channels.resize (std::max (channels.size(), ch + 1));
        channels[ch] = values;
    }

    for (const auto& c : configurations)
    {
        const auto r = renderConfiguration (c);
        // A name absent from the file yields an empty entry here, which the size check turns into
        // a failure before anything is indexed.
        const auto& expected = stored[c.name];
        ASSERT_EQ (expected.size(), r.channels.size()) << c.name;
        for (size_t ch = 0; ch < r.channels.size(); ++ch)
        {
            const auto& x = r.channels[ch];
            double energy = 0.0;
            for (float v : x)
                energy += (double) v * v;
            // One energy and 24 samples; a short line has to stop the test before the indexing
            // below.
            ASSERT_EQ (expected[ch].size(), (size_t) samplesPerChannel + 1);
            // The tolerance is relative, one part in a million; the small constant leaves some
            // room for a silent channel, whose energy of 0 would otherwise allow none.
            EXPECT_NEAR (energy, expected[ch][0], 1.0e-6 * expected[ch][0] + 1.0e-12) << c.name << " channel " << ch;
            // Must use the same index formula as writeReference. The samples catch changes that
            // keep the energy, such as a delay or a flipped sign.
            for (int k = 0; k < samplesPerChannel; ++k)
                EXPECT_NEAR (x[x.size() * (size_t) (2 * k + 1) / (2 * samplesPerChannel)], expected[ch][(size_t) k + 1], 1.0e-6)
                    << c.name << " channel " << ch << " sample " << k;
        }
    }
}
