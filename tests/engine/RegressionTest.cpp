// A fixed programme rendered with a handful of settings, compared against a stored reference,
// so that no optimisation changes the sound unnoticed. Set HALVANE_WRITE_REFERENCE=1 to
// rewrite the reference after an intended change of sound.
#include "RegressionConfigurations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace enginetest;

namespace
{
std::string referencePath() { return std::string (HALVANE_TEST_DATA_DIR) + "/engine-reference.txt"; }

// Per channel: the energy, and 24 samples spread over the render.
constexpr int samplesPerChannel = 24;

void writeReference()
{
    std::ofstream out (referencePath());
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
            for (int k = 0; k < samplesPerChannel; ++k)
                out << ' ' << x[x.size() * (size_t) (2 * k + 1) / (2 * samplesPerChannel)];
            out << '\n';
        }
    }
}
} // namespace

TEST (EngineRegression, RendersMatchTheStoredReference)
{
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
        channels.resize (std::max (channels.size(), ch + 1));
        channels[ch] = values;
    }

    for (const auto& c : configurations)
    {
        const auto r = renderConfiguration (c);
        const auto& expected = stored[c.name];
        ASSERT_EQ (expected.size(), r.channels.size()) << c.name;
        for (size_t ch = 0; ch < r.channels.size(); ++ch)
        {
            const auto& x = r.channels[ch];
            double energy = 0.0;
            for (float v : x)
                energy += (double) v * v;
            ASSERT_EQ (expected[ch].size(), (size_t) samplesPerChannel + 1);
            EXPECT_NEAR (energy, expected[ch][0], 1.0e-6 * expected[ch][0] + 1.0e-12) << c.name << " channel " << ch;
            for (int k = 0; k < samplesPerChannel; ++k)
                EXPECT_NEAR (x[x.size() * (size_t) (2 * k + 1) / (2 * samplesPerChannel)], expected[ch][(size_t) k + 1], 1.0e-6)
                    << c.name << " channel " << ch << " sample " << k;
        }
    }
}
