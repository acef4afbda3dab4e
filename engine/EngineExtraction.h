// First stage per sample: the bass split, transient and width analysis, and the
// split of the (remaining) stereo signal into a direct and an ambience pair.
#pragma once

#include "BlockAccumulators.h"
#include "EngineMath.h"
#include "EnginePath.h"
#include "GlideRows.h"
#include "UpmixEngine.h"

#include <algorithm>

namespace hvup::engine
{
HALVANE_PATH_INLINE void UpmixEngine::analyseAndExtract (int count, BlockAccumulators& acc)
{
    auto& c = scratch;
    float split[chunkSize], on[chunkSize], gain[chunkSize], sensitivity[chunkSize];
    double sep[chunkSize];
    glideRow (bassSplit, split, count);
    glideRow (lfeOn, on, count);
    decibelGainRow (lfeGainDb, lfeGain, gain, count);
    glideRow (separation, sep, count);
    glideRow (transientSensitivity, sensitivity, count);

    // What each sample needs from the bass split, independent of the samples around it.
    float lfe[chunkSize], mainL[chunkSize], mainR[chunkSize], level[chunkSize], width[chunkSize];
    for (int n = 0; n < count; ++n)
    {
        const double lowL = c.lowL[n];
        const double lowR = c.lowR[n];
        // The LFE is the sum of both low bands, not their average.
        lfe[n] = (float) (lowR + lowL) * on[n] * gain[n];
        // Subtractive crossover: the mains lose exactly the band the LFE receives.
        mainL[n] = c.inL[n] - split[n] * (float) lowL;
        mainR[n] = c.inR[n] - split[n] * (float) lowR;
        level[n] = std::fabs (mainL[n]) + std::fabs (mainR[n]);
        width[n] = std::fabs (mainL[n] - mainR[n]) / (std::fabs (mainL[n]) + std::fabs (mainR[n]) + 1.0e-9f);
    }

    // The detectors' recursions, sample by sample.
    float fast = fastEnvelope, slow = slowEnvelope, hold = transientHold, ratio = sideRatio;
    float holds[chunkSize], extraction[chunkSize];
    // The last chunk's height and mid sums run alongside, their chains overlapping these.
    double height = acc.heightEnergy, mid = acc.midEnergy;
    const int levelTerms = c.pendingLevelTerms;
    for (int n = 0; n < count; ++n)
    {
        if (n < levelTerms)
            addLevelTerms (n, n + 1, height, mid);

        const float u = level[n];
        // Attack or release follows the audio itself, so it is chosen by selects, not branches.
        const float fastCoefficient = u > fast ? fastAttack : fastRelease;
        const float slowCoefficient = u > slow ? slowAttack : slowRelease;
        fast = flushToZero (fast + (u - fast) * fastCoefficient);
        slow = flushToZero (slow + (u - slow) * slowCoefficient);
        float t = (fast - slow) / std::max (1.0e-5f, slow);
        t = std::min (std::min (std::max (t, 0.0f), 4.0f) * 0.5f, 1.0f);
        const float released = flushToZero (hold + (t - hold) * holdRelease);
        hold = t > hold ? t : released;
        // t lies in [0, 1], and the hold moves only between its last value and t.
        holds[n] = hold;

        // A fixed per-sample glide: the width estimate moves over a few thousand samples.
        ratio = flushToZero (ratio + (width[n] - ratio) * 0.002f);
        extractionAmount.target = std::clamp (((double) ratio * 0.72 + 0.28) * sep[n], 0.0, 1.0);
        extraction[n] = (float) extractionAmount.next();

        c.lfe[n] = (float) lfeRotator.process ((double) lfe[n]);
    }
    addLevelTerms (count, levelTerms, height, mid);
    acc.heightEnergy = height;
    acc.midEnergy = mid;
    c.pendingLevelTerms = 0;
    fastEnvelope = fast;
    slowEnvelope = slow;
    transientHold = hold;
    sideRatio = ratio;

    for (int n = 0; n < count; ++n)
    {
        // Transients stay in the direct path: a full-scale attack keeps only 3 % of the extraction.
        const float w = std::clamp ((1.0f - sensitivity[n] * holds[n] * 0.97f) * extraction[n], 0.0f, 1.0f);
        const float directL = (1.0f - w) * mainL[n];
        const float directR = (1.0f - w) * mainR[n];
        c.directL[n] = directL;
        c.directR[n] = directR;
        c.ambienceL[n] = mainL[n] - directL;
        c.ambienceR[n] = mainR[n] - directR;
    }
}
} // namespace hvup::engine
