#include "renderer/render/Normalisation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvup::render
{
namespace
{
const char* const outputNames[] = { "the bed", "the direct stem", "the ambience stem", "the LFE stem" };

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}
} // namespace

NormalisationPlan planNormalisation (const NormalisationRequest& request, const std::vector<LoudnessFigures>& outputs,
                                     const LoudnessFigures* programme)
{
    NormalisationPlan plan;
    const auto& bed = programme != nullptr ? *programme : outputs.front();
    if (! std::isfinite (bed.integratedLufs))
    {
        plan.error = juce::String (programme != nullptr ? "the programme" : "the bed")
            + " is silent (no integrated loudness), so it cannot be normalised to " + oneDecimal (request.targetLufs) + " LUFS";
        return plan;
    }
    plan.gainDb = request.targetLufs - bed.integratedLufs;

    // The output whose true peak would rise furthest above the limit.
    size_t worst = 0;
    double worstOvershoot = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const double overshoot = outputs[i].truePeakDbtpOverall + plan.gainDb - request.truePeakMaxDbtp;
        if (overshoot > worstOvershoot)
        {
            worstOvershoot = overshoot;
            worst = i;
        }
    }
    if (worstOvershoot > 0.0)
    {
        // Rounded down to a tenth, so that the suggested target does fit.
        const double highestTarget = std::floor ((request.targetLufs - worstOvershoot) * 10.0) / 10.0;
        const auto& peaked = outputs[worst];
        plan.error = "true peak would reach " + oneDecimal (peaked.truePeakDbtpOverall + plan.gainDb) + " dBTP in "
            + outputNames[std::min<size_t> (worst, 3)] + " at " + oneDecimal (request.targetLufs) + " LUFS (measured "
            + oneDecimal (peaked.truePeakDbtpOverall) + " dBTP at " + oneDecimal (bed.integratedLufs)
            + " LUFS), above the true-peak limit of " + oneDecimal (request.truePeakMaxDbtp)
            + " dBTP; the highest target that fits is " + oneDecimal (highestTarget) + " LUFS; nothing written";
        return plan;
    }
    plan.ok = true;
    return plan;
}
} // namespace hvup::render
