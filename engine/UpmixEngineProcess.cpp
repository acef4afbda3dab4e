// One block: stems, monitoring and the output stage around the analysis and bed stages,
// with the meters gathered as the outputs are written.
#include "BlockAccumulators.h"
#include "EngineMath.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
using enginemath::sqrtHalf;

namespace
{
// A NaN or infinity would lodge in every recursive state downstream and silence the plug-in
// until the next reset; it is treated as silence instead. Finite input passes bit for bit.
float finiteOrSilence (float x) { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void UpmixEngine::startMonitorFade()
{
    // A new mode waits until a running crossfade has finished; it then fades in from there.
    if (incomingMonitor != shownMonitor || currentSettings.monitor == shownMonitor)
        return;
    incomingMonitor = currentSettings.monitor;
    monitorFade.current = 0.0;
    monitorFade.target = 1.0;
    // The headphone render only runs while it is heard. It starts again from silence rather
    // than from whatever its delay lines held when it was last left, and fades in only once
    // its delay lines hold the programme, so that their filling is never heard.
    monitorFadeDelay = 0;
    if (incomingMonitor == MonitorMode::binaural)
    {
        binaural.clear();
        monitorFadeDelay = binaural.historySamples();
    }
}

const float* UpmixEngine::monitoredValues (MonitorMode mode, const float* bedValues, const MonitorSources& sources,
                                           float (&scratchValues)[bedChannelCount])
{
    if (mode == MonitorMode::bed)
        return bedValues;
    std::fill (std::begin (scratchValues), std::end (scratchValues), 0.0f);
    if (mode == MonitorMode::ituDownmix)
    {
        scratchValues[0] = sources.downmix[0];
        scratchValues[1] = sources.downmix[1];
    }
    else if (mode == MonitorMode::exactSource) // the untouched source
    {
        scratchValues[0] = sources.input[0];
        scratchValues[1] = sources.input[1];
    }
    else if (mode == MonitorMode::binaural)
    {
        scratchValues[0] = sources.ears.left;
        scratchValues[1] = sources.ears.right;
    }
    return scratchValues;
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
    if (! heardSinceReset)
    {
        settleSwitches();
        heardSinceReset = true;
    }

    const auto& s = currentSettings;
    const bool objectMode = s.stemMode == StemMode::complementaryObject;
    const bool directExcluded = objectMode && s.excludeDirect && s.directBusActive;
    const bool ambienceExcluded = objectMode && s.excludeAmbience && s.ambienceBusActive;
    const bool lfeExcluded = objectMode && s.excludeLfe && s.lfeBusActive;
    // While any component is (or is fading) out of the bed, the bed is computed channel by channel.
    const bool anyExcluded = ! (directExclusion.settled() && directExclusion.current == 0.0
                                && ambienceExclusion.settled() && ambienceExclusion.current == 0.0
                                && lfeExclusion.settled() && lfeExclusion.current == 0.0);
    const MonitorMode monitor = s.monitor;
    startMonitorFade();

    const int inputCount = input != nullptr ? numInputChannels : 0;
    const int bedCount = bed != nullptr ? std::clamp (numBedChannels, 0, (int) bedChannelCount) : 0;
    const int directCount = directStem != nullptr ? std::clamp (numDirectStemChannels, 0, 2) : 0;
    const int ambienceCount = ambienceStem != nullptr ? std::clamp (numAmbienceStemChannels, 0, 2) : 0;
    const bool writeLfeStem = lfeStem != nullptr && numLfeStemChannels >= 1;

    BlockAccumulators acc;
    auto& k = scratch;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
    const int count = std::min (chunkSize, numSamples - chunkStart);

    // Both input samples of an instant are read before anything of it is written: in-place safe.
    for (int i = 0; i < count; ++i)
    {
        const float inL = inputCount >= 1 ? finiteOrSilence (input[0][chunkStart + i]) : 0.0f;
        k.inL[i] = inL;
        k.inR[i] = inputCount >= 2 ? finiteOrSilence (input[1][chunkStart + i]) : inL;
    }
    filterLowBands (count);
    for (int i = 0; i < count; ++i)
        analyseAndExtract (i);
    for (int i = 0; i < count; ++i)
        renderDirect (i);
    renderAmbienceFeeds (count);
    diffuseAndShape (count);

    for (int i = 0; i < count; ++i)
    {
        const int n = chunkStart + i;
        assembleVectors (i);
        const float inL = k.inL[i], inR = k.inR[i];

        const float trimD = (float) directTrim.fromDb (directTrimDb.next());
        const float trimA = (float) ambienceTrim.fromDb (ambienceTrimDb.next());
        const float trimL = (float) lfeTrim.fromDb (lfeTrimDb.next());

        // Excluded components leave the bed scaled by their trims; a switch moves a component
        // between bed and stem over a crossfade, with shares that add to one at every sample.
        // With nothing excluded the bed is the full render itself.
        const float directShare = (float) directExclusion.next() * trimD;
        const float ambienceShare = (float) ambienceExclusion.next() * trimA;
        const float lfeShare = (float) lfeExclusion.next() * trimL;
        const float* bedValues = fullVector;
        float reducedBed[bedChannelCount];
        if (anyExcluded)
        {
            for (int ch = 0; ch < bedChannelCount; ++ch)
            {
                const float d = directVector[ch] * directShare;
                const float am = ambienceVector[ch] * ambienceShare;
                const float l = lfeVector[ch] * lfeShare;
                reducedBed[ch] = fullVector[ch] - d - am - l;
                const double residual = std::fabs ((double) reducedBed[ch] + (double) d + (double) am + (double) l - (double) fullVector[ch]);
                acc.unityResidual = std::max (acc.unityResidual, residual);
            }
            bedValues = reducedBed;
        }

        // Stems are objects for a downstream renderer: taken before the bed's own shaping.
        float stemDirect[2] { directShare != 0.0f ? directShare * k.directL[i] : 0.0f, directShare != 0.0f ? directShare * k.directR[i] : 0.0f };
        float stemAmbience[2] { ambienceShare != 0.0f ? ambienceShare * k.ambL[i] : 0.0f, ambienceShare != 0.0f ? ambienceShare * k.ambR[i] : 0.0f };
        float stemLfe = lfeShare != 0.0f ? lfeShare * k.lfe[i] : 0.0f;

        float downmixL = fullVector[bedLeft] + sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideLeft] + fullVector[bedRearLeft] + fullVector[bedTopFrontLeft] + fullVector[bedTopRearLeft]);
        float downmixR = fullVector[bedRight] + sqrtHalf * (fullVector[bedCentre] + fullVector[bedSideRight] + fullVector[bedRearRight] + fullVector[bedTopFrontRight] + fullVector[bedTopRearRight]);
        if (const float lfeInDownmix = (float) downmixLfe.next(); lfeInDownmix != 0.0f)
        {
            downmixL += lfeInDownmix * fullVector[bedLfe];
            downmixR += lfeInDownmix * fullVector[bedLfe];
        }

        const double gate = outputGate.next();
        const float g = (float) (outputGain.fromDb (outputGainDb.next()) * gate);

        // The monitor shows one mode, or crossfades from the one shown to the one asked for.
        // Stems sound only in the bed mode.
        const bool monitorFading = incomingMonitor != shownMonitor;
        MonitorSources sources { { downmixL, downmixR }, { inL, inR }, {} };
        if (shownMonitor == MonitorMode::binaural || (monitorFading && incomingMonitor == MonitorMode::binaural))
            sources.ears = binaural.render (fullVector);
        float shownValues[bedChannelCount];
        const float* values = monitoredValues (shownMonitor, bedValues, sources, shownValues);
        float stemWeight = shownMonitor == MonitorMode::bed ? 1.0f : 0.0f;
        float fadedValues[bedChannelCount];
        if (monitorFading)
        {
            float w = 0.0f;
            if (monitorFadeDelay > 0)
                --monitorFadeDelay;
            else
                w = (float) monitorFade.next();
            float incomingValues[bedChannelCount];
            const float* incoming = monitoredValues (incomingMonitor, bedValues, sources, incomingValues);
            for (int ch = 0; ch < bedChannelCount; ++ch)
                fadedValues[ch] = (1.0f - w) * values[ch] + w * incoming[ch];
            values = fadedValues;
            stemWeight = (shownMonitor == MonitorMode::bed ? 1.0f - w : 0.0f) + (incomingMonitor == MonitorMode::bed ? w : 0.0f);
            if (monitorFade.settled())
                shownMonitor = incomingMonitor;
        }
        if (stemWeight != 1.0f)
        {
            for (float* stem : { &stemDirect[0], &stemDirect[1], &stemAmbience[0], &stemAmbience[1], &stemLfe })
                *stem = stemWeight != 0.0f ? *stem * stemWeight : 0.0f;
        }

        // Every bed channel is measured, whatever the bus carries; only the given ones are written.
        for (int ch = 0; ch < bedChannelCount; ++ch)
        {
            const float v = g * values[ch];
            if (ch < bedCount)
                bed[ch][n] = v;
            acc.bedPeak[ch] = std::max (acc.bedPeak[ch], (double) std::fabs (v));
            acc.bedSquares[ch] += (double) v * (double) v;
        }
        for (int ch = 0; ch < directCount; ++ch)
            directStem[ch][n] = g * stemDirect[ch];
        for (int ch = 0; ch < ambienceCount; ++ch)
            ambienceStem[ch][n] = g * stemAmbience[ch];
        if (writeLfeStem)
            lfeStem[0][n] = g * stemLfe;

        acc.inputPeak[0] = std::max (acc.inputPeak[0], (double) std::fabs (inL));
        acc.inputPeak[1] = std::max (acc.inputPeak[1], (double) std::fabs (inR));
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
        acc.midEnergy += (double) k.directMid[i] * (double) k.directMid[i];
    }
    }

    currentMeters.directExcluded = directExcluded;
    currentMeters.ambienceExcluded = ambienceExcluded;
    currentMeters.lfeExcluded = lfeExcluded;
    currentMeters.monitorActive = monitor != MonitorMode::bed;
    currentMeters.directBusActive = s.directBusActive;
    currentMeters.ambienceBusActive = s.ambienceBusActive;
    currentMeters.lfeBusActive = s.lfeBusActive;
    finishMeters (acc, numSamples);
}
} // namespace hvup::engine
