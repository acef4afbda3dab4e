/*
 * Derives the gain by one subtraction, then predicts the highest peak after that gain and refuses
 * the plan if a limit would be broken. A gain moves loudness and peak by the same number of
 * decibels, so nothing has to be measured again. A refused plan can already hold a gain, so
 * callers must look at ok before using it.
 */
#include "renderer/render/Normalisation.h"

#include "renderer/render/LimitFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvup::render
{
namespace
{
const char* const outputNames[] = { "the bed", "the direct stem", "the ambience stem", "the LFE stem" };

juce::String figure (double value)
{
    return limitFigureText (value);
}

/** The output whose true peak is highest: the one that meets a true-peak limit first. */
size_t loudestPeak (const std::vector<LoudnessFigures>& outputs)
{
    // There must be at least one output. On a tie the earlier one stays, so the bed is named
    // before a stem.
    size_t worst = 0;
    for (size_t i = 1; i < outputs.size(); ++i)
        if (outputs[i].truePeakDbtpOverall > outputs[worst].truePeakDbtpOverall)
            worst = i;
    return worst;
}
} // namespace

NormalisationPlan planNormalisation (const NormalisationRequest& request, const std::vector<LoudnessFigures>& outputs,
                                     const LoudnessFigures* programme, const LoudnessCeilings* ceilings)
{
    NormalisationPlan plan;
    // Only the loudness reference changes with a programme; the peaks are still taken from the
    // outputs.
    const auto& bed = programme != nullptr ? *programme : outputs.front();
    // Silence measures as -infinity, which would make the gain infinite.
    if (! std::isfinite (bed.integratedLufs))
    {
        plan.error = juce::String (programme != nullptr ? "the programme" : "the bed")
            + " is silent (no integrated loudness), so it cannot be normalised to " + figure (request.targetLufs) + " LUFS";
        return plan;
    }
    plan.gainDb = request.targetLufs - bed.integratedLufs;

    // A store master keeps to the stores' true-peak ceiling where it is below the request's limit.
    const bool storePeakCeiling = ceilings != nullptr && ceilings->truePeakDbtp < request.truePeakMaxDbtp;
    const double peakLimit = storePeakCeiling ? ceilings->truePeakDbtp : request.truePeakMaxDbtp;
    const auto& peaked = outputs[loudestPeak (outputs)];
    // With a target of -16 LUFS, a peak of 0.53 dBTP at that target and a limit of -1 dBTP, the
    // excess is 1.53 dB, so -17.53 is rounded down to a suggested -17.6 LUFS.
    const double peakAtTarget = peaked.truePeakDbtpOverall + plan.gainDb;

    // Rounded down to a tenth, so that the suggested target does fit.
    const double highestForPeaks = std::floor ((request.targetLufs - (peakAtTarget - peakLimit)) * 10.0) / 10.0;
    const double highestTarget = ceilings != nullptr ? std::min (highestForPeaks, ceilings->integratedLufs) : highestForPeaks;

    // This comes before the peak check, so a target that breaks both limits is reported as too
    // loud, while the suggested target already respects both.
    if (ceilings != nullptr && aboveLimit (request.targetLufs, ceilings->integratedLufs))
    {
        plan.error = "a target of " + figure (request.targetLufs) + " LUFS is above the stores' " + figure (ceilings->integratedLufs)
            + " LUFS ceiling for a store master's integrated loudness; the highest target that fits is " + figure (highestTarget) + " LUFS"
            + (highestForPeaks < ceilings->integratedLufs ? " (there the true peak reaches the " + figure (peakLimit) + " dBTP limit)" : juce::String())
            + "; nothing written";
        return plan;
    }
    if (aboveLimit (peakAtTarget, peakLimit))
    {
        // The index is capped at 3 to stay inside the table of four names.
        plan.error = "true peak would reach " + figure (peakAtTarget) + " dBTP in " + outputNames[std::min<size_t> (loudestPeak (outputs), 3)] + " at "
            + figure (request.targetLufs) + " LUFS (measured " + figure (peaked.truePeakDbtpOverall) + " dBTP at " + figure (bed.integratedLufs)
            + " LUFS), above " + (storePeakCeiling ? "the stores' true-peak ceiling of " : "the true-peak limit of ") + figure (peakLimit)
            + " dBTP; the highest target that fits is " + figure (highestTarget) + " LUFS; nothing written";
        return plan;
    }
    plan.ok = true;
    return plan;
}
} // namespace hvup::render
