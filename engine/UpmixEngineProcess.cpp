// The per-sample pipeline: analysis and extraction, bed rendering, stems, monitoring, output.
#include "BlockAccumulators.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sqrtHalf = 0.70710677f;

float flushFloat (float v) { return std::fabs (v) < 1.0e-20f ? 0.0f : v; }


// A NaN or infinity would lodge in every recursive state downstream and silence the plug-in
// until the next reset; it is treated as silence instead. Finite input passes bit for bit.
float finiteOrSilence (float x) { return std::isfinite (x) ? x : 0.0f; }
} // namespace

struct UpmixEngine::SampleAnalysis
{
    float inL = 0.0f, inR = 0.0f; // untouched input
    float lfe = 0.0f;
    float directL = 0.0f, directR = 0.0f;
    float ambienceL = 0.0f, ambienceR = 0.0f; // raw ambience pair
    // Written by renderBed:
    float directMid = 0.0f;
    float ambienceLeftScaled = 0.0f, ambienceRightScaled = 0.0f;
};

void UpmixEngine::analyseAndExtract (float inL, float inR, SampleAnalysis& a)
{
    a.inL = inL;
    a.inR = inR;

    const double lowL = lfeLowPass[0].lowPass (inL);
    const double lowR = lfeLowPass[1].lowPass (inR);
    const double split = bassSplit.next();
    const double on = lfeOn.next();
    const double gain = lfeGain.fromDb (lfeGainDb.next());

    // The LFE is the sum of both low bands, not their average.
    const float lfe = (float) (lowR + lowL) * (float) on * (float) gain;
    a.lfe = (float) lfeRotator.process ((double) lfe);

    // Subtractive crossover: the mains lose exactly the band the LFE receives.
    const float mainL = inL - (float) split * (float) lowL;
    const float mainR = inR - (float) split * (float) lowR;

    const float u = std::fabs (mainL) + std::fabs (mainR);
    fastEnvelope = flushFloat (fastEnvelope + (u - fastEnvelope) * (u > fastEnvelope ? fastAttack : fastRelease));
    slowEnvelope = flushFloat (slowEnvelope + (u - slowEnvelope) * (u > slowEnvelope ? slowAttack : slowRelease));
    float t = (fastEnvelope - slowEnvelope) / std::max (1.0e-5f, slowEnvelope);
    t = std::clamp (std::clamp (t, 0.0f, 4.0f) * 0.5f, 0.0f, 1.0f);
    if (t > transientHold)
        transientHold = t;
    else
        transientHold = flushFloat (transientHold + (t - transientHold) * holdRelease);
    const float h = std::clamp (transientHold, 0.0f, 1.0f);

    // A fixed per-sample glide: the width estimate moves over a few thousand samples.
    sideRatio = flushFloat (sideRatio + (std::fabs (mainL - mainR) / (std::fabs (mainL) + std::fabs (mainR) + 1.0e-9f) - sideRatio) * 0.002f);

    const double sep = separation.next();
    extractionAmount.target = std::clamp (((double) sideRatio * 0.72 + 0.28) * sep, 0.0, 1.0);
    const double extraction = extractionAmount.next();

    // Transients stay in the direct path: a full-scale attack keeps only 3 % of the extraction.
    const double sensitivity = transientSensitivity.next();
    const float w = std::clamp ((1.0f - (float) sensitivity * h * 0.97f) * (float) extraction, 0.0f, 1.0f);

    a.directL = (1.0f - w) * mainL;
    a.directR = (1.0f - w) * mainR;
    a.ambienceL = mainL - a.directL;
    a.ambienceR = mainR - a.directR;
}

void UpmixEngine::renderBed (SampleAnalysis& a)
{
    const float c = (float) compatibility.next();
    const float e = (float) centreGain.next();

    const float mid = (a.directL + a.directR) * 0.5f;
    const float side = (a.directL - a.directR) * 0.5f;
    a.directMid = mid;

    // The centre leaves each front at sqrt(1/2) of its level, so the ITU fold-down is unchanged.
    const float centre = e * mid;
    const float frontL = a.directL - sqrtHalf * e * mid;
    const float frontR = a.directR - sqrtHalf * e * mid;

    const float o = (float) onPhaseVertical.next();
    const float frontScale = 1.0f - 0.3f * o * (1.0f - c);
    const float directTopFrontL = o * sqrtHalf * frontL;
    const float directTopFrontR = o * sqrtHalf * frontR;
    const float directTopRearL = o * 0.5f * frontL;
    const float directTopRearR = o * 0.5f * frontR;

    const float dw = (float) directWidth.next();
    const float directSideL = dw * side;
    const float directSideR = -dw * side;

    const float level = (float) ambienceLevel.next();
    const float ambL = level * a.ambienceL;
    const float ambR = level * a.ambienceR;
    a.ambienceLeftScaled = ambL;
    a.ambienceRightScaled = ambR;

    const float x = (float) verticalLfeExclude.next();
    const float vL = ambL + ((float) verticalHighPass[0].highPass (ambL) - ambL) * x;
    const float vR = ambR + ((float) verticalHighPass[1].highPass (ambR) - ambR) * x;

    // Drop VOX removes what both sides share (a centred vocal) from the height feeds.
    const float dv = (float) dropVox.next();
    const float hL = vL + ((vL - vR) * 0.5f - vL) * dv;
    const float hR = vR + ((vR - vL) * 0.5f - vR) * dv;

    const float surround = (float) surroundLevel.next();
    const float rear = (float) rearLevel.next();
    const float offPhase = (float) offPhaseVertical.next();
    const float heightRear = (float) heightRearLevel.next();
    const float rearGain = rear * surround;
    const float topFront = offPhase * sqrtHalf;
    const float topRear = heightRear * topFront;
    // One side's four feeds together carry half the power of its ambience, whatever the balance.
    const float norm = 1.0f / std::sqrt (std::max (0.05f, 2.0f * (surround * surround + rearGain * rearGain + topFront * topFront + topRear * topRear)));

    const float sideL = diffusers[0].process (ambL) * surround * norm;
    const float sideR = diffusers[1].process (ambR) * surround * norm;
    float rearL = diffusers[2].process (ambL) * rearGain * norm;
    float rearR = diffusers[3].process (ambR) * rearGain * norm;
    float topFrontL = diffusers[4].process (hL) * topFront * norm;
    float topFrontR = diffusers[5].process (hR) * topFront * norm;
    float topRearL = diffusers[6].process (hL) * topRear * norm;
    float topRearR = diffusers[7].process (hR) * topRear * norm;

    rearL = (float) rearHighCut[0].lowPass (rearL);
    rearR = (float) rearHighCut[1].lowPass (rearR);
    topFrontL = (float) heightHighCut[0].lowPass (topFrontL);
    topFrontR = (float) heightHighCut[1].lowPass (topFrontR);
    topRearL = (float) heightHighCut[2].lowPass (topRearL);
    topRearR = (float) heightHighCut[3].lowPass (topRearR);

    // "Exact" puts the raw ambience into the fronts minus what the fold-down adds back.
    ambienceVector[bedLeft] = c * (a.ambienceL - sqrtHalf * (sideL + rearL + topFrontL + topRearL));
    ambienceVector[bedRight] = c * (a.ambienceR - sqrtHalf * (sideR + rearR + topFrontR + topRearR));
    ambienceVector[bedCentre] = 0.0f;
    ambienceVector[bedLfe] = 0.0f;
    ambienceVector[bedSideLeft] = sideL;
    ambienceVector[bedSideRight] = sideR;
    ambienceVector[bedRearLeft] = rearL;
    ambienceVector[bedRearRight] = rearR;
    ambienceVector[bedTopFrontLeft] = topFrontL;
    ambienceVector[bedTopFrontRight] = topFrontR;
    ambienceVector[bedTopRearLeft] = topRearL;
    ambienceVector[bedTopRearRight] = topRearR;

    directVector[bedLeft] = frontScale * frontL - c * sqrtHalf * (directSideL + directTopFrontL + directTopRearL);
    directVector[bedRight] = frontScale * frontR - c * sqrtHalf * (directSideR + directTopFrontR + directTopRearR);
    directVector[bedCentre] = centre;
    directVector[bedLfe] = 0.0f;
    directVector[bedSideLeft] = directSideL;
    directVector[bedSideRight] = directSideR;
    directVector[bedRearLeft] = 0.0f;
    directVector[bedRearRight] = 0.0f;
    directVector[bedTopFrontLeft] = directTopFrontL;
    directVector[bedTopFrontRight] = directTopFrontR;
    directVector[bedTopRearLeft] = directTopRearL;
    directVector[bedTopRearRight] = directTopRearR;

    lfeVector[bedLfe] = a.lfe;

    for (int ch = 0; ch < bedChannelCount; ++ch)
        fullVector[ch] = ambienceVector[ch] + directVector[ch] + lfeVector[ch];
}

void UpmixEngine::process (const float* const* input, int numInputChannels,
                           float* const* bed, int numBedChannels,
                           float* const* directStem, int numDirectStemChannels,
                           float* const* ambienceStem, int numAmbienceStemChannels,
                           float* const* lfeStem, int numLfeStemChannels,
                           int numSamples)
{
    if (! prepared || numSamples <= 0)
        return;

    updateCoefficients();

    const auto& s = currentSettings;
    const bool objectMode = s.stemMode == 1;
    const bool directExcluded = objectMode && s.excludeDirect && s.directBusActive;
    const bool ambienceExcluded = objectMode && s.excludeAmbience && s.ambienceBusActive;
    const bool lfeExcluded = objectMode && s.excludeLfe && s.lfeBusActive;
    const bool anyExcluded = directExcluded || ambienceExcluded || lfeExcluded;
    const int monitor = s.monitor;
    const bool includeLfeInDownmix = s.downmixIncludeLfe;

    const int inputCount = input != nullptr ? numInputChannels : 0;
    const int bedCount = bed != nullptr ? std::clamp (numBedChannels, 0, (int) bedChannelCount) : 0;
    const int directCount = directStem != nullptr ? std::clamp (numDirectStemChannels, 0, 2) : 0;
    const int ambienceCount = ambienceStem != nullptr ? std::clamp (numAmbienceStemChannels, 0, 2) : 0;
    const bool writeLfeStem = lfeStem != nullptr && numLfeStemChannels >= 1;

    BlockAccumulators acc;
    SampleAnalysis a;

    for (int n = 0; n < numSamples; ++n)
    {
        // Both input samples are read before anything of this instant is written (in-place safe).
        const float inL = inputCount >= 1 ? finiteOrSilence (input[0][n]) : 0.0f;
        const float inR = inputCount >= 2 ? finiteOrSilence (input[1][n]) : inL;

        analyseAndExtract (inL, inR, a);
        renderBed (a);

        const float trimD = (float) directTrim.fromDb (directTrimDb.next());
        const float trimA = (float) ambienceTrim.fromDb (ambienceTrimDb.next());
        const float trimL = (float) lfeTrim.fromDb (lfeTrimDb.next());

        // Excluded components leave the bed scaled by their trims; a component that stays
        // contributes a factor of zero, which leaves the full vector's value unchanged.
        const float directShare = directExcluded ? trimD : 0.0f;
        const float ambienceShare = ambienceExcluded ? trimA : 0.0f;
        const float lfeShare = lfeExcluded ? trimL : 0.0f;
        float bedValues[bedChannelCount];
        for (int ch = 0; ch < bedChannelCount; ++ch)
            bedValues[ch] = fullVector[ch] - directVector[ch] * directShare - ambienceVector[ch] * ambienceShare - lfeVector[ch] * lfeShare;
        if (anyExcluded)
        {
            for (int ch = 0; ch < bedChannelCount; ++ch)
            {
                const double residual = std::fabs ((double) bedValues[ch] + (double) (directVector[ch] * directShare)
                                                   + (double) (ambienceVector[ch] * ambienceShare) + (double) (lfeVector[ch] * lfeShare)
                                                   - (double) fullVector[ch]);
                acc.unityResidual = std::max (acc.unityResidual, residual);
            }
        }

        // Stems are objects for a downstream renderer: taken before the bed's own shaping.
        float stemDirect[2] { directExcluded ? trimD * a.directL : 0.0f, directExcluded ? trimD * a.directR : 0.0f };
        float stemAmbience[2] { ambienceExcluded ? trimA * a.ambienceLeftScaled : 0.0f, ambienceExcluded ? trimA * a.ambienceRightScaled : 0.0f };
        float stemLfe = lfeExcluded ? trimL * a.lfe : 0.0f;

        float downmixL = fullVector[bedLeft] + sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideLeft] + fullVector[bedRearLeft] + fullVector[bedTopFrontLeft] + fullVector[bedTopRearLeft]);
        float downmixR = fullVector[bedRight] + sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideRight] + fullVector[bedRearRight] + fullVector[bedTopFrontRight] + fullVector[bedTopRearRight]);
        if (includeLfeInDownmix)
        {
            downmixL += fullVector[bedLfe];
            downmixR += fullVector[bedLfe];
        }

        const double gate = outputGate.next();
        const float g = (float) (outputGain.fromDb (outputGainDb.next()) * gate);

        float out[bedChannelCount] {};
        if (monitor == 0)
        {
            std::copy (std::begin (bedValues), std::end (bedValues), std::begin (out));
        }
        else
        {
            if (monitor == 1)
            {
                out[0] = downmixL;
                out[1] = downmixR;
            }
            else if (monitor == 2)
            {
                out[0] = inL;
                out[1] = inR;
            }
            else if (monitor == 3)
            {
                const auto ears = binaural.render (fullVector);
                out[0] = ears.left;
                out[1] = ears.right;
            }
            stemDirect[0] = stemDirect[1] = 0.0f;
            stemAmbience[0] = stemAmbience[1] = 0.0f;
            stemLfe = 0.0f;
        }

        for (int ch = 0; ch < bedCount; ++ch)
            bed[ch][n] = g * out[ch];
        for (int ch = 0; ch < directCount; ++ch)
            directStem[ch][n] = g * stemDirect[ch];
        for (int ch = 0; ch < ambienceCount; ++ch)
            ambienceStem[ch][n] = g * stemAmbience[ch];
        if (writeLfeStem)
            lfeStem[0][n] = g * stemLfe;

        // Meters.
        acc.inputPeak[0] = std::max (acc.inputPeak[0], (double) std::fabs (inL));
        acc.inputPeak[1] = std::max (acc.inputPeak[1], (double) std::fabs (inR));
        for (int ch = 0; ch < bedChannelCount; ++ch)
        {
            const double v = (double) (g * out[ch]);
            acc.bedPeak[ch] = std::max (acc.bedPeak[ch], std::fabs (v));
            acc.bedSquares[ch] += v * v;
        }
        acc.stemPeak[0] = std::max (acc.stemPeak[0], (double) std::max (std::fabs (stemDirect[0]), std::fabs (stemDirect[1])));
        acc.stemPeak[1] = std::max (acc.stemPeak[1], (double) std::max (std::fabs (stemAmbience[0]), std::fabs (stemAmbience[1])));
        acc.stemPeak[2] = std::max (acc.stemPeak[2], (double) std::fabs (stemLfe));

        const double l = inL, r = inR, dl = downmixL, dr = downmixR;
        acc.errorEnergy += (dl - l) * (dl - l) + (dr - r) * (dr - r);
        acc.inputEnergy += l * l + r * r;
        acc.downmixLeftEnergy += dl * dl;
        acc.downmixRightEnergy += dr * dr;
        acc.downmixEnergy += dl * dl + dr * dr;
        acc.downmixCross += dl * dr;
        acc.inputLeftEnergy += l * l;
        acc.inputRightEnergy += r * r;
        acc.inputCross += l * r;

        const double errorL = l - fullVector[bedLeft];
        const double errorR = r - fullVector[bedRight];
        const double foldL = (double) (sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideLeft] + fullVector[bedRearLeft] + fullVector[bedTopFrontLeft] + fullVector[bedTopRearLeft]));
        const double foldR = (double) (sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideRight] + fullVector[bedRearRight] + fullVector[bedTopFrontRight] + fullVector[bedTopRearRight]));
        acc.foldResidualEnergy += errorL * errorL + errorR * errorR;
        acc.foldCross += errorL * foldL + errorR * foldR;
        acc.foldEnergy += foldL * foldL + foldR * foldR;

        const double f0 = fullVector[bedLeft], f1 = fullVector[bedRight];
        acc.frontLeftEnergy += f0 * f0;
        acc.frontRightEnergy += f1 * f1;
        acc.frontCross += f0 * f1;

        for (int ch = bedTopFrontLeft; ch <= bedTopRearRight; ++ch)
            acc.heightEnergy += (double) fullVector[ch] * (double) fullVector[ch];
        acc.midEnergy += (double) a.directMid * (double) a.directMid;
    }

    currentMeters.directExcluded = directExcluded;
    currentMeters.ambienceExcluded = ambienceExcluded;
    currentMeters.lfeExcluded = lfeExcluded;
    currentMeters.monitorActive = monitor != 0;
    currentMeters.directBusActive = s.directBusActive;
    currentMeters.ambienceBusActive = s.ambienceBusActive;
    currentMeters.lfeBusActive = s.lfeBusActive;
    finishMeters (acc, numSamples);
}
