// Bed rendering: the direct component (fronts, centre, width, on-phase heights), the ambience
// spread over sides, rears and heights through the diffusers, and the full vector.
#pragma once

#include "EngineMath.h"
#include "EnginePath.h"
#include "EngineLowBands.h"
#include "GlideRows.h"
#include "SvfPair.h"
#include "SvfQuad.h"
#include "UpmixEngine.h"

#include <algorithm>

namespace hvup::engine
{
HALVANE_PATH_INLINE void UpmixEngine::renderDirect (int count)
{
    auto& k = scratch;
    float centreGains[chunkSize], onPhase[chunkSize], widths[chunkSize], levels[chunkSize];
    glideRow (compatibility, k.compatibility, count);
    glideRow (centreGain, centreGains, count);
    glideRow (onPhaseVertical, onPhase, count);
    glideRow (directWidth, widths, count);
    glideRow (ambienceLevel, levels, count);

    for (int n = 0; n < count; ++n)
    {
        const float c = k.compatibility[n];
        const float e = centreGains[n];
        const float dL = k.directL[n];
        const float dR = k.directR[n];
        const float mid = (dL + dR) * 0.5f;
        const float side = (dL - dR) * 0.5f;
        k.directMid[n] = mid;

        // The centre leaves each front at sqrt(1/2) of its level, so the ITU fold-down is unchanged.
        const float centre = e * mid;
        const float frontL = dL - sqrtHalf * e * mid;
        const float frontR = dR - sqrtHalf * e * mid;

        const float o = onPhase[n];
        const float frontScale = 1.0f - 0.3f * o * (1.0f - c);
        const float topFrontL = o * sqrtHalf * frontL;
        const float topFrontR = o * sqrtHalf * frontR;
        const float topRearL = o * 0.5f * frontL;
        const float topRearR = o * 0.5f * frontR;

        const float dw = widths[n];
        const float sideL = dw * side;
        const float sideR = -dw * side;

        // "Exact" takes out of the fronts what the fold-down of the other direct feeds adds back.
        auto& d = k.direct;
        d[bedLeft][n] = frontScale * frontL - c * sqrtHalf * (sideL + topFrontL + topRearL);
        d[bedRight][n] = frontScale * frontR - c * sqrtHalf * (sideR + topFrontR + topRearR);
        d[bedCentre][n] = centre;
        d[bedLfe][n] = 0.0f;
        d[bedSideLeft][n] = sideL;
        d[bedSideRight][n] = sideR;
        d[bedRearLeft][n] = 0.0f;
        d[bedRearRight][n] = 0.0f;
        d[bedTopFrontLeft][n] = topFrontL;
        d[bedTopFrontRight][n] = topFrontR;
        d[bedTopRearLeft][n] = topRearL;
        d[bedTopRearRight][n] = topRearR;

        k.ambL[n] = levels[n] * k.ambienceL[n];
        k.ambR[n] = levels[n] * k.ambienceR[n];
    }
}

template <typename Lanes>
HALVANE_PATH_INLINE void UpmixEngine::renderAmbienceFeeds (int count, int aheadCount)
{
    auto& k = scratch;
    // The vertical high-pass runs whether or not it is switched in, so switching is seamless.
    // The next chunk's LFE band runs in the same loop: it depends on nothing but its input, so
    // the two filters' recursions overlap instead of queueing.
    float highL[chunkSize], highR[chunkSize];
    LowBands<Lanes> aheadBands (*this);
    if (! verticalHighPass[0].active)
    {
        std::copy (k.ambL, k.ambL + count, highL);
        std::copy (k.ambR, k.ambR + count, highR);
        for (int n = 0; n < aheadCount; ++n)
            aheadBands.next (k.aheadL[n], k.aheadR[n], k.aheadLowL[n], k.aheadLowR[n]);
    }
    else
    {
        // Both sections' left/right pairs in one quad: lanes 0 and 1 run the first section at
        // instant n while lanes 2 and 3 run the second at instant n - 1, on the first's output.
        SvfQuad<Lanes> highPass (verticalHighPass[0].section1, verticalHighPass[1].section1,
                                 verticalHighPass[0].section2, verticalHighPass[1].section2);
        Double2 first = highPass.template pairHighPass<0> (Double2 { k.ambL[0], k.ambR[0] });
        for (int n = 1; n < count; ++n)
        {
            Lanes input;
            join (Double2 { k.ambL[n], k.ambR[n] }, first, input);
            const Lanes both = highPass.highPass (input);
            first = lowHalf (both);
            const Double2 second = highHalf (both);
            highL[n - 1] = (float) second[0];
            highR[n - 1] = (float) second[1];
            if (n - 1 < aheadCount)
                aheadBands.next (k.aheadL[n - 1], k.aheadR[n - 1], k.aheadLowL[n - 1], k.aheadLowR[n - 1]);
        }
        const Double2 last = highPass.template pairHighPass<1> (first);
        highL[count - 1] = (float) last[0];
        highR[count - 1] = (float) last[1];
        if (count - 1 < aheadCount)
            aheadBands.next (k.aheadL[count - 1], k.aheadR[count - 1], k.aheadLowL[count - 1], k.aheadLowR[count - 1]);
    }

    float exclude[chunkSize], dropVoxes[chunkSize], surrounds[chunkSize], rears[chunkSize], offPhases[chunkSize], heightRears[chunkSize];
    glideRow (verticalLfeExclude, exclude, count);
    glideRow (dropVox, dropVoxes, count);
    glideRow (surroundLevel, surrounds, count);
    glideRow (rearLevel, rears, count);
    glideRow (offPhaseVertical, offPhases, count);
    glideRow (heightRearLevel, heightRears, count);
    for (int n = 0; n < count; ++n)
    {
        const float ambL = k.ambL[n];
        const float ambR = k.ambR[n];
        const float x = exclude[n];
        const float vL = ambL + (highL[n] - ambL) * x;
        const float vR = ambR + (highR[n] - ambR) * x;

        // Drop VOX removes what both sides share (a centred vocal) from the height feeds.
        const float dv = dropVoxes[n];
        k.heightL[n] = vL + ((vL - vR) * 0.5f - vL) * dv;
        k.heightR[n] = vR + ((vR - vL) * 0.5f - vR) * dv;

        const float surround = surrounds[n];
        const float rearGain = rears[n] * surround;
        const float topFront = offPhases[n] * sqrtHalf;
        const float topRear = heightRears[n] * topFront;
        k.surround[n] = surround;
        k.rearGain[n] = rearGain;
        k.topFront[n] = topFront;
        k.topRear[n] = topRear;
        // One side's four feeds together carry half the power of its ambience, whatever the balance.
        k.norm[n] = 1.0f / std::sqrt (std::max (0.05f, 2.0f * (surround * surround + rearGain * rearGain + topFront * topFront + topRear * topRear)));
    }
}

template <typename Lanes>
HALVANE_PATH_INLINE void UpmixEngine::diffuseAndShape (int count)
{
    auto& k = scratch;
    // Sides and rears take the ambience before the vertical filtering; only the heights take it after.
    const float* const inputs[numDiffusers] { k.ambL, k.ambR, k.ambL, k.ambR, k.heightL, k.heightR, k.heightL, k.heightR };
    const float* const gains[numDiffusers] { k.surround, k.surround, k.rearGain, k.rearGain, k.topFront, k.topFront, k.topRear, k.topRear };
    for (int i = 0; i < numDiffusers; ++i)
    {
        float* feed = k.feeds[i];
        diffusers[i].processBlock (inputs[i], feed, count);
        for (int n = 0; n < count; ++n)
            feed[n] = feed[n] * gains[i][n] * k.norm[n];
    }

    // High cuts on the rears and heights; the sides are never high-cut. Each left/right pair
    // shares one design; the rears run as a pair and the four heights as one quad, side by side,
    // sample by sample, so that their recursions overlap instead of queueing.
    float* const rearL = k.feeds[2];
    float* const rearR = k.feeds[3];
    float* const topFrontL = k.feeds[4];
    float* const topFrontR = k.feeds[5];
    float* const topRearL = k.feeds[6];
    float* const topRearR = k.feeds[7];
    const bool rearActive = rearHighCut[0].active;
    const bool heightActive = heightHighCut[0].active;
    SvfPair rear (rearHighCut[0].section1, rearHighCut[1].section1);
    SvfQuad<Lanes> heights (heightHighCut[0].section1, heightHighCut[1].section1, heightHighCut[2].section1, heightHighCut[3].section1);
    for (int n = 0; n < count; ++n)
    {
        if (rearActive)
        {
            const auto y = rear.lowPass (SvfPair::Double2 { rearL[n], rearR[n] });
            rearL[n] = (float) y[0];
            rearR[n] = (float) y[1];
        }
        if (heightActive)
        {
            Lanes x;
            join (Double2 { topFrontL[n], topFrontR[n] }, Double2 { topRearL[n], topRearR[n] }, x);
            const Lanes y = heights.lowPass (x);
            const Double2 f = lowHalf (y), r = highHalf (y);
            topFrontL[n] = (float) f[0];
            topFrontR[n] = (float) f[1];
            topRearL[n] = (float) r[0];
            topRearR[n] = (float) r[1];
        }
    }
}

HALVANE_PATH_INLINE void UpmixEngine::assembleBed (int count)
{
    auto& k = scratch;
    // "Exact" puts the raw ambience into the fronts minus what the fold-down adds back.
    for (int i = 0; i < count; ++i)
    {
        k.ambienceFront[0][i] = k.compatibility[i] * (k.ambienceL[i] - sqrtHalf * (k.feeds[0][i] + k.feeds[2][i] + k.feeds[4][i] + k.feeds[6][i]));
        k.ambienceFront[1][i] = k.compatibility[i] * (k.ambienceR[i] - sqrtHalf * (k.feeds[1][i] + k.feeds[3][i] + k.feeds[5][i] + k.feeds[7][i]));
    }
    // The full bed: ambience, direct and LFE components added channel by channel.
    for (int ch = 0; ch < bedChannelCount; ++ch)
    {
        const float* const ambience = k.ambienceRow (ch);
        const float* const direct = k.direct[ch];
        const float* const lfe = k.lfeRow (ch);
        for (int i = 0; i < count; ++i)
            k.full[ch][i] = ambience[i] + direct[i] + lfe[i];
    }
}
} // namespace hvup::engine
