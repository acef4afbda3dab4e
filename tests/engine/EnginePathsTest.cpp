// Every instruction-set path the processor supports renders the guard's configurations to the
// same bits as the baseline path, audio and meters alike.
#include "RegressionConfigurations.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace enginetest;

namespace
{
// The meters' bytes without the padding between their fields.
bool sameMeters (const EngineMeters& a, const EngineMeters& b)
{
    // The first compare covers the whole stretch up to lfeExcluded without naming its fields, so a
    // field placed after lfeExcluded goes unchecked until it gets its own compare here. The second
    // one relies on a float following downmixErrorDb directly. Comparing bytes tells 0.0f from
    // -0.0f and accepts identical NaNs, where == would do the opposite.
    return std::memcmp (&a, &b, offsetof (EngineMeters, lfeExcluded) + sizeof (bool)) == 0
        && std::memcmp (&a.downmixErrorDb, &b.downmixErrorDb, 2 * sizeof (float)) == 0
        && a.qcPass == b.qcPass && a.phaseLockEngaged == b.phaseLockEngaged
        && std::memcmp (&a.phaseLockReductionDb, &b.phaseLockReductionDb, sizeof (float)) == 0;
}
} // namespace

TEST (EnginePaths, EverySupportedPathRendersTheSameBits)
{
    int widerPathsRun = 0;
    for (const auto& c : configurations)
    {
        const auto baselinePath = EnginePath::baseline;
        const auto expected = renderConfiguration (c, &baselinePath);
        // A refused path makes renderConfiguration return a Render without channels, and two empty
        // renders would compare as equal.
        ASSERT_FALSE (expected.channels.empty());
        for (const auto path : { EnginePath::avx2, EnginePath::avx512 })
        {
            if (! enginePathSupported (path))
                continue;
            // Counts pairs of path and configuration; only a total of zero matters, for the skip
            // at the end.
            ++widerPathsRun;
            const auto r = renderConfiguration (c, &path);
            ASSERT_EQ (r.channels.size(), expected.channels.size());
            for (size_t ch = 0; ch < r.channels.size(); ++ch)
            {
                const auto& x = r.channels[ch];
                const auto& y = expected.channels[ch];
                ASSERT_EQ (x.size(), y.size());
                size_t firstDifference = 0;
                // Stops at the first differing sample so that a failure reports its index;
                // identical channels run through to x.size().
                while (firstDifference < x.size() && std::memcmp (&x[firstDifference], &y[firstDifference], sizeof (float)) == 0)
                    ++firstDifference;
                EXPECT_EQ (firstDifference, x.size()) << c.name << " on " << enginePathName (path) << ", channel " << ch;
            }
            ASSERT_EQ (r.blockMeters.size(), expected.blockMeters.size());
            for (size_t b = 0; b < r.blockMeters.size(); ++b)
                EXPECT_TRUE (sameMeters (r.blockMeters[b], expected.blockMeters[b]))
                    << c.name << " on " << enginePathName (path) << ", meters of block " << b;
        }
    }
    if (widerPathsRun == 0)
        GTEST_SKIP() << "this processor runs only the baseline path";
}
