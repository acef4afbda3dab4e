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
    programme's loudness is brought to the target instead of the bed's. */
NormalisationPlan planNormalisation (const NormalisationRequest& request, const std::vector<LoudnessFigures>& outputs,
                                     const LoudnessFigures* programme = nullptr);
} // namespace hvup::render
