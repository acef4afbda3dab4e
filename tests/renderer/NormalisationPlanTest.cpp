// The gain and the refusals of --loudness-target on measured figures: every limit that
// applies is kept, the highest target offered fits all of them, and a refusal never prints a
// figure as the very limit it is said to pass.
#include "renderer/render/Normalisation.h"
#include "renderer/render/StoreLimits.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

using namespace hvup::render;

namespace
{
/** A bed measured at `lufs` with its true peak at `peakDbtp`. */
LoudnessFigures measured (double lufs, double peakDbtp)
{
    LoudnessFigures figures;
    figures.integratedLufs = lufs;
    figures.truePeakDbtpOverall = peakDbtp;
    return figures;
}

/** The target offered in a refusal, if any. */
std::optional<double> offeredTarget (const std::string& error)
{
    std::smatch match;
    if (! std::regex_search (error, match, std::regex ("the highest target that fits is (-?[0-9.]+) LUFS")))
        return std::nullopt;
    return std::stod (match[1]);
}
} // namespace

TEST (NormalisationPlan, EveryLimitThatAppliesIsKeptAndNoFigurePrintsAsTheLimitItPasses)
{
    struct Case
    {
        const char* name;
        double targetLufs, truePeakMaxDbtp;
        bool storeMaster;
        double peakAtMinus20Dbtp; // the bed's true peak when it measures -20 LUFS
        bool ok;
        std::vector<std::string> messageParts;
    };
    const Case cases[] {
        { "peaks within the limit", -23.0, -1.0, false, -6.0, true, {} },
        { "peaks over the limit by 0.03 dB", -17.0, -1.0, false, -3.97, false, { "true peak would reach -0.97 dBTP", "the true-peak limit of -1.0 dBTP" } },
        { "peaks over the limit by less than a hundredth", -17.0, -1.0, false, -3.996, true, {} },
        { "louder than the stores' ceiling", -5.0, -1.0, true, -10.0, false, { "a target of -5.0 LUFS is above the stores' -18.0 LUFS ceiling", "the highest target that fits is -18.0 LUFS;" } },
        { "a hundredth louder than the stores' ceiling", -17.99, -1.0, true, -10.0, false, { "a target of -17.99 LUFS is above the stores' -18.0 LUFS ceiling" } },
        { "at the stores' ceiling to the hundredth", -17.996, -1.0, true, -10.0, true, {} },
        { "louder than the ceiling, peaks tighter still", -5.0, -1.0, true, -2.0, false, { "the highest target that fits is -19.0 LUFS (there the true peak reaches the -1.0 dBTP limit)" } },
        { "within the request's limit, over the stores' ceiling", -18.0, 0.0, true, -2.5, false, { "true peak would reach -0.5 dBTP", "the stores' true-peak ceiling of -1.0 dBTP", "the highest target that fits is -18.5 LUFS" } },
        { "a request stricter than the stores", -18.0, -6.0, true, -3.0, false, { "the true-peak limit of -6.0 dBTP", "the highest target that fits is -23.0 LUFS" } },
    };
    const std::regex above ("(-?[0-9.]+) (LUFS|LKFS|dBTP) is above the stores' (-?[0-9.]+)");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::vector<LoudnessFigures> outputs { measured (-20.0, c.peakAtMinus20Dbtp), measured (-26.0, c.peakAtMinus20Dbtp - 8.0) };
        const auto plan = planNormalisation ({ c.targetLufs, c.truePeakMaxDbtp }, outputs, nullptr, c.storeMaster ? &storeLoudnessCeilings : nullptr);
        EXPECT_EQ (plan.ok, c.ok) << plan.error;
        const auto error = plan.error.toStdString();
        for (const auto& part : c.messageParts)
            EXPECT_NE (error.find (part), std::string::npos) << "\"" << part << "\" missing from: " << error;
        std::smatch figures;
        if (std::regex_search (error, figures, above))
        {
            EXPECT_NE (figures[1].str(), figures[3].str()) << error;
        }
        if (plan.ok)
        {
            EXPECT_NEAR (plan.gainDb, c.targetLufs + 20.0, 1.0e-9);
            continue;
        }

        // The target offered passes the same plan.
        const auto offered = offeredTarget (error);
        ASSERT_TRUE (offered.has_value()) << error;
        const auto again = planNormalisation ({ *offered, c.truePeakMaxDbtp }, outputs, nullptr, c.storeMaster ? &storeLoudnessCeilings : nullptr);
        EXPECT_TRUE (again.ok) << again.error;
    }
}
