// Loudness normalisation: the gain that brings the bed to a target, within a true-peak limit.
#pragma once

#include "renderer/render/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render
{
/** `--loudness-target` and `--true-peak-max`. */
struct NormalisationRequest
{
    double targetLufs = -23.0;
    double truePeakMaxDbtp = -1.0;
};

/** The ceilings a store master must keep as well as the request's true-peak limit. */
struct LoudnessCeilings
{
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;
};

/** One gain for the bed and every stem, so that bed plus stems still equals the full render. */
struct NormalisationPlan
{
    bool ok = false;
    double gainDb = 0.0;
    juce::String error; // one line, when the target cannot be reached within the true-peak limit
};

/** The gain that brings the bed's integrated loudness to the target, if no output's true peak
    then exceeds the limit. No limiter: a render whose peaks would not fit is refused, with the
    highest target that would fit. `outputs` holds the bed's figures first, then each stem's
    (direct, ambience, LFE). With `programme` (an ADM master whose stems are objects), the
    programme's loudness is brought to the target instead of the bed's. With `ceilings` (a
    store master), a target above the loudness ceiling is refused too, the lower of the two
    true-peak limits applies, and the highest target that fits keeps to all of them. Figures
    are checked and printed to the hundredth. */
NormalisationPlan planNormalisation (const NormalisationRequest& request, const std::vector<LoudnessFigures>& outputs,
                                     const LoudnessFigures* programme = nullptr, const LoudnessCeilings* ceilings = nullptr);
} // namespace hvup::render
