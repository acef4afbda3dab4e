// First stage per sample: the LFE band, the bass split, transient and width analysis, and the
// split of the (remaining) stereo signal into a direct and an ambience pair.
#pragma once

#include "EngineMath.h"
#include "EnginePath.h"
#include "SvfPair.h"
#include "UpmixEngine.h"

#include <algorithm>

namespace hvup::engine
{
HALVANE_PATH_INLINE void UpmixEngine::filterLowBands (int count)
{
    auto& c = scratch;
    // Both sides share one design, so they run as a pair. Both slopes share the cutoff, so they
    // are active or inactive together.
    if (! lfeLowPass24[0].active)
    {
        for (int n = 0; n < count; ++n)
        {
            c.lowL[n] = c.inL[n];
            c.lowR[n] = c.inR[n];
        }
        return;
    }
    SvfPair band12 (lfeLowPass12[0].section1, lfeLowPass12[1].section1);
    SvfPair band24First (lfeLowPass24[0].section1, lfeLowPass24[1].section1);
    SvfPair band24Second (lfeLowPass24[0].section2, lfeLowPass24[1].section2);
    for (int n = 0; n < count; ++n)
    {
        const SvfPair::Double2 x { c.inL[n], c.inR[n] };
        const auto y12 = band12.lowPass (x);
        const auto y24 = band24Second.lowPass (band24First.lowPass (x));
        // A change of slope crossfades between the two bands; settled, one passes untouched.
        const double w = lfeSlope24.next();
        const auto y = w == 1.0 ? y24 : w == 0.0 ? y12
                                                 : y12 * (1.0 - w) + y24 * w;
        c.lowL[n] = y[0];
        c.lowR[n] = y[1];
    }
}

HALVANE_PATH_INLINE void UpmixEngine::analyseAndExtract (int n)
{
    auto& c = scratch;
    const float inL = c.inL[n];
    const float inR = c.inR[n];

    const double lowL = c.lowL[n];
    const double lowR = c.lowR[n];
    const double split = bassSplit.next();
    const double on = lfeOn.next();
    const double gain = lfeGain.fromDb (lfeGainDb.next());

    // The LFE is the sum of both low bands, not their average.
    const float lfe = (float) (lowR + lowL) * (float) on * (float) gain;
    c.lfe[n] = (float) lfeRotator.process ((double) lfe);

    // Subtractive crossover: the mains lose exactly the band the LFE receives.
    const float mainL = inL - (float) split * (float) lowL;
    const float mainR = inR - (float) split * (float) lowR;

    const float u = std::fabs (mainL) + std::fabs (mainR);
    // Attack or release follows the audio itself, so it is chosen by selects, not branches.
    const float fastCoefficient = u > fastEnvelope ? fastAttack : fastRelease;
    const float slowCoefficient = u > slowEnvelope ? slowAttack : slowRelease;
    fastEnvelope = flushToZero (fastEnvelope + (u - fastEnvelope) * fastCoefficient);
    slowEnvelope = flushToZero (slowEnvelope + (u - slowEnvelope) * slowCoefficient);
    float t = (fastEnvelope - slowEnvelope) / std::max (1.0e-5f, slowEnvelope);
    t = std::min (std::min (std::max (t, 0.0f), 4.0f) * 0.5f, 1.0f);
    const float released = flushToZero (transientHold + (t - transientHold) * holdRelease);
    transientHold = t > transientHold ? t : released;
    // t lies in [0, 1], and the hold moves only between its last value and t.
    const float h = transientHold;

    // A fixed per-sample glide: the width estimate moves over a few thousand samples.
    sideRatio = flushToZero (sideRatio + (std::fabs (mainL - mainR) / (std::fabs (mainL) + std::fabs (mainR) + 1.0e-9f) - sideRatio) * 0.002f);

    const double sep = separation.next();
    extractionAmount.target = std::clamp (((double) sideRatio * 0.72 + 0.28) * sep, 0.0, 1.0);
    const double extraction = extractionAmount.next();

    // Transients stay in the direct path: a full-scale attack keeps only 3 % of the extraction.
    const double sensitivity = transientSensitivity.next();
    const float w = std::clamp ((1.0f - (float) sensitivity * h * 0.97f) * (float) extraction, 0.0f, 1.0f);

    const float directL = (1.0f - w) * mainL;
    const float directR = (1.0f - w) * mainR;
    c.directL[n] = directL;
    c.directR[n] = directR;
    c.ambienceL[n] = mainL - directL;
    c.ambienceR[n] = mainR - directR;
}
} // namespace hvup::engine
