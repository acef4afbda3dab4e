// One block: stems, monitoring and the output stage around the analysis and bed stages,
// with the meters gathered as the outputs are written.
#include "BlockAccumulators.h"
#include "EngineBedRender.h"
#include "EngineExtraction.h"
#include "EngineLowBands.h"
#include "EngineMath.h"
#include "GlideRows.h"
#include "PeakMagnitude.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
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

HALVANE_PATH_INLINE UpmixEngine::RowPair UpmixEngine::monitorPair (MonitorMode mode) const
{
    const auto& k = scratch;
    if (mode == MonitorMode::exactSource) // the untouched source
        return { k.inL, k.inR };
    if (mode == MonitorMode::binaural)
        return { k.earL, k.earR };
    if (mode == MonitorMode::ituDownmix)
        return { k.downmixL, k.downmixR };
    return { k.zeros, k.zeros }; // a mode this engine does not know shows silence
}

HALVANE_PATH_INLINE const float* UpmixEngine::monitoredValues (MonitorMode mode, const float* bedValues, int i, float (&scratchValues)[bedChannelCount]) const
{
    if (mode == MonitorMode::bed)
        return bedValues;
    std::fill (std::begin (scratchValues), std::end (scratchValues), 0.0f);
    const auto pair = monitorPair (mode);
    scratchValues[0] = pair.left[i];
    scratchValues[1] = pair.right[i];
    return scratchValues;
}

HALVANE_PATH_INLINE void UpmixEngine::readInput (const BlockIo& io, int chunkStart, int count, float* inL, float* inR)
{
    // Both input samples of an instant are read before anything of it is written: in-place safe.
    for (int i = 0; i < count; ++i)
    {
        const float left = io.inputCount >= 1 ? finiteOrSilence (io.input[0][chunkStart + i]) : 0.0f;
        inL[i] = left;
        inR[i] = io.inputCount >= 2 ? finiteOrSilence (io.input[1][chunkStart + i]) : left;
    }
}

HALVANE_PATH_INLINE void UpmixEngine::glideOutputControls (int count)
{
    auto& k = scratch;
    float trimD[chunkSize], trimA[chunkSize], trimL[chunkSize];
    float directShift[chunkSize], ambienceShift[chunkSize], lfeShift[chunkSize];
    double gains[chunkSize], gates[chunkSize];
    decibelGainRow (directTrimDb, directTrim, trimD, count);
    decibelGainRow (ambienceTrimDb, ambienceTrim, trimA, count);
    decibelGainRow (lfeTrimDb, lfeTrim, trimL, count);
    glideRow (directExclusion, directShift, count);
    glideRow (ambienceExclusion, ambienceShift, count);
    glideRow (lfeExclusion, lfeShift, count);
    glideRow (downmixLfe, k.lfeInDownmix, count);
    decibelGainRow (outputGainDb, outputGain, gains, count);
    glideRow (outputGate, gates, count);
    for (int i = 0; i < count; ++i)
    {
        // Excluded components leave the bed scaled by their trims; a switch moves a component
        // between bed and stem over a crossfade, with shares that add to one at every sample.
        k.directShare[i] = directShift[i] * trimD[i];
        k.ambienceShare[i] = ambienceShift[i] * trimA[i];
        k.lfeShare[i] = lfeShift[i] * trimL[i];
        k.outputGain[i] = (float) (gains[i] * gates[i]);
    }
}

HALVANE_PATH_INLINE void UpmixEngine::removeExcluded (int count, BlockAccumulators& acc)
{
    auto& k = scratch;
    // Channel by channel over the chunk; each sample's arithmetic is that of a lone sample.
    for (int ch = 0; ch < bedChannelCount; ++ch)
    {
        const float* const full = k.full[ch];
        const float* const direct = k.direct[ch];
        const float* const ambience = k.ambienceRow (ch);
        const float* const lfe = k.lfeRow (ch);
        float* const reduced = k.reduced[ch];
        double residual[chunkSize];
        for (int i = 0; i < count; ++i)
        {
            const float d = direct[i] * k.directShare[i];
            const float am = ambience[i] * k.ambienceShare[i];
            const float l = lfe[i] * k.lfeShare[i];
            reduced[i] = full[i] - d - am - l;
            residual[i] = (double) reduced[i] + (double) d + (double) am + (double) l - (double) full[i];
        }
        acc.unityResidual = peakMagnitude (residual, count, acc.unityResidual);
    }
}

HALVANE_PATH_INLINE float UpmixEngine::showMonitor (int i, const float (&bedRows)[bedChannelCount][chunkSize])
{
    auto& k = scratch;
    float bedValues[bedChannelCount];
    for (int ch = 0; ch < bedChannelCount; ++ch)
        bedValues[ch] = bedRows[ch][i];
    const bool monitorFading = incomingMonitor != shownMonitor;
    float shownValues[bedChannelCount];
    const float* values = monitoredValues (shownMonitor, bedValues, i, shownValues);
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
        const float* incoming = monitoredValues (incomingMonitor, bedValues, i, incomingValues);
        for (int ch = 0; ch < bedChannelCount; ++ch)
            fadedValues[ch] = (1.0f - w) * values[ch] + w * incoming[ch];
        values = fadedValues;
        stemWeight = (shownMonitor == MonitorMode::bed ? 1.0f - w : 0.0f) + (incomingMonitor == MonitorMode::bed ? w : 0.0f);
        if (monitorFade.settled())
            shownMonitor = incomingMonitor;
    }
    for (int ch = 0; ch < bedChannelCount; ++ch)
        k.monitored[ch][i] = values[ch];
    return stemWeight;
}

HALVANE_PATH_INLINE void UpmixEngine::mixMonitorAndStems (const BlockIo& io, int chunkStart, int count, const float (&bedRows)[bedChannelCount][chunkSize],
                                                          bool bedShown, BlockAccumulators& acc)
{
    auto& k = scratch;
    const auto& full = k.full;
    float stems[5][chunkSize]; // direct left and right, ambience left and right, LFE
    for (int i = 0; i < count; ++i)
    {
        // Stems are objects for a downstream renderer: taken before the bed's own shaping.
        const float directShare = k.directShare[i], ambienceShare = k.ambienceShare[i], lfeShare = k.lfeShare[i];
        stems[0][i] = directShare != 0.0f ? directShare * k.directL[i] : 0.0f;
        stems[1][i] = directShare != 0.0f ? directShare * k.directR[i] : 0.0f;
        stems[2][i] = ambienceShare != 0.0f ? ambienceShare * k.ambL[i] : 0.0f;
        stems[3][i] = ambienceShare != 0.0f ? ambienceShare * k.ambR[i] : 0.0f;
        stems[4][i] = lfeShare != 0.0f ? lfeShare * k.lfe[i] : 0.0f;

        // The ITU fold-down of everything but the fronts, shared by the downmix and the fold meters.
        k.foldL[i] = sqrtHalf * (full[bedCentre][i] + full[bedSideLeft][i] + full[bedRearLeft][i] + full[bedTopFrontLeft][i] + full[bedTopRearLeft][i]);
        k.foldR[i] = sqrtHalf * (full[bedCentre][i] + full[bedSideRight][i] + full[bedRearRight][i] + full[bedTopFrontRight][i] + full[bedTopRearRight][i]);
        float downmixL = full[bedLeft][i] + k.foldL[i];
        float downmixR = full[bedRight][i] + k.foldR[i];
        if (const float lfeInDownmix = k.lfeInDownmix[i]; lfeInDownmix != 0.0f)
        {
            downmixL += lfeInDownmix * full[bedLfe][i];
            downmixR += lfeInDownmix * full[bedLfe][i];
        }
        k.downmixL[i] = downmixL;
        k.downmixR[i] = downmixR;
    }

    // The monitor shows one mode, or crossfades from the one shown to the one asked for.
    // Stems sound only in the bed mode. Showing the bed alone, the bed rows go out as they are.
    if (! bedShown && shownMonitor == incomingMonitor)
    {
        // Another mode, steady: its two channels and silence, and no stems.
        const auto pair = monitorPair (shownMonitor);
        std::copy (pair.left, pair.left + count, k.monitored[0]);
        std::copy (pair.right, pair.right + count, k.monitored[1]);
        for (int ch = 2; ch < bedChannelCount; ++ch)
            std::fill (k.monitored[ch], k.monitored[ch] + count, 0.0f);
        for (auto& stem : stems)
            std::fill (stem, stem + count, 0.0f);
    }
    else if (! bedShown)
    {
        float stemWeights[chunkSize];
        for (int i = 0; i < count; ++i)
            stemWeights[i] = showMonitor (i, bedRows);
        for (auto& stem : stems)
            for (int i = 0; i < count; ++i)
                stem[i] = stemWeights[i] == 1.0f ? stem[i] : stemWeights[i] != 0.0f ? stem[i] * stemWeights[i]
                                                                                    : 0.0f;
    }

    float* const* const stemBuses[5] { io.directStem, io.directStem, io.ambienceStem, io.ambienceStem, io.lfeStem };
    constexpr int busChannels[5] { 0, 1, 0, 1, 0 };
    const bool onBus[5] { io.directCount >= 1, io.directCount >= 2, io.ambienceCount >= 1, io.ambienceCount >= 2, io.writeLfeStem };
    for (int stem = 0; stem < 5; ++stem)
    {
        if (! onBus[stem])
            continue;
        float* const out = stemBuses[stem][busChannels[stem]] + chunkStart;
        for (int i = 0; i < count; ++i)
            out[i] = k.outputGain[i] * stems[stem][i];
    }

    // Peaks are the largest magnitudes, whatever the order they are met in.
    float pairPeaks[2][chunkSize];
    for (int i = 0; i < count; ++i)
    {
        pairPeaks[0][i] = std::max (std::fabs (stems[0][i]), std::fabs (stems[1][i]));
        pairPeaks[1][i] = std::max (std::fabs (stems[2][i]), std::fabs (stems[3][i]));
    }
    acc.inputPeak[0] = std::max (acc.inputPeak[0], (double) peakMagnitude (k.inL, count, 0.0f));
    acc.inputPeak[1] = std::max (acc.inputPeak[1], (double) peakMagnitude (k.inR, count, 0.0f));
    acc.stemPeak[0] = std::max (acc.stemPeak[0], (double) peakMagnitude (pairPeaks[0], count, 0.0f));
    acc.stemPeak[1] = std::max (acc.stemPeak[1], (double) peakMagnitude (pairPeaks[1], count, 0.0f));
    acc.stemPeak[2] = std::max (acc.stemPeak[2], (double) peakMagnitude (stems[4], count, 0.0f));
}

HALVANE_PATH_INLINE void UpmixEngine::writeBed (const BlockIo& io, int chunkStart, int count, const float (&rows)[bedChannelCount][chunkSize],
                                                BlockAccumulators& acc)
{
    auto& k = scratch;
    // Every bed channel is measured, whatever the bus carries; only the given ones are written.
    // Channel by channel over the chunk, keeping each sample's level for the sums below.
    for (int ch = 0; ch < bedChannelCount; ++ch)
    {
        float* const out = ch < io.bedCount ? io.bed[ch] + chunkStart : k.unwritten;
        for (int i = 0; i < count; ++i)
        {
            const float v = k.outputGain[i] * rows[ch][i];
            out[i] = v;
            k.written[i][ch] = v;
        }
        acc.bedPeak[ch] = std::max (acc.bedPeak[ch], (double) peakMagnitude (out, count, 0.0f));
    }
}

HALVANE_PATH_INLINE void UpmixEngine::sumEnergies (int count, BlockAccumulators& acc)
{
    auto& k = scratch;
    const auto& full = k.full;
    auto& terms = k.energyTerms;
    for (int i = 0; i < count; ++i)
        terms.set (i, k.inL[i], k.inR[i], k.downmixL[i], k.downmixR[i], k.foldL[i], k.foldR[i], full[bedLeft][i], full[bedRight][i]);
    // Sample by sample, each sum in time order, in one loop so that their chains overlap; the
    // written bed's sums of squares run with its channels side by side.
    double squares[bedChannelCount];
    std::copy (std::begin (acc.bedSquares), std::end (acc.bedSquares), squares);
    for (int i = 0; i < count; ++i)
    {
        for (int ch = 0; ch < bedChannelCount; ++ch)
            squares[ch] += (double) k.written[i][ch] * (double) k.written[i][ch];
        acc.add (terms, i);
    }
    std::copy (std::begin (squares), std::end (squares), acc.bedSquares);

    for (int ch = bedTopFrontLeft; ch <= bedTopRearRight; ++ch)
        for (int i = 0; i < count; ++i)
            k.heightSquares[ch - bedTopFrontLeft][i] = (double) full[ch][i] * (double) full[ch][i];
    for (int i = 0; i < count; ++i)
        k.midSquares[i] = (double) k.directMid[i] * (double) k.directMid[i];
    k.pendingLevelTerms = count;
}

HALVANE_PATH_INLINE void UpmixEngine::addLevelTerms (int from, int to, double& height, double& mid) const
{
    const auto& k = scratch;
    for (int i = from; i < to; ++i)
    {
        for (const auto& row : k.heightSquares)
            height += row[i];
        mid += k.midSquares[i];
    }
}

template <typename Lanes>
HALVANE_PATH_INLINE void UpmixEngine::renderBlock (const BlockIo& io, BlockAccumulators& acc)
{
    // While any component is (or is fading) out of the bed, the bed is computed channel by channel.
    const bool anyExcluded = ! (directExclusion.settled() && directExclusion.current == 0.0
                                && ambienceExclusion.settled() && ambienceExclusion.current == 0.0
                                && lfeExclusion.settled() && lfeExclusion.current == 0.0);
    auto& k = scratch;

    // Each chunk's LFE band runs with the chunk before it, its input read a chunk ahead (still
    // before any of it is written); the block's first chunk runs its own.
    const int firstCount = std::min (chunkSize, io.numSamples);
    readInput (io, 0, firstCount, k.inL, k.inR);
    filterLowBands<Lanes> (k.inL, k.inR, k.lowL, k.lowR, firstCount);
    for (int chunkStart = 0; chunkStart < io.numSamples; chunkStart += chunkSize)
    {
        const int count = std::min (chunkSize, io.numSamples - chunkStart);
        if (chunkStart > 0)
        {
            std::copy (k.aheadL, k.aheadL + count, k.inL);
            std::copy (k.aheadR, k.aheadR + count, k.inR);
            std::copy (k.aheadLowL, k.aheadLowL + count, k.lowL);
            std::copy (k.aheadLowR, k.aheadLowR + count, k.lowR);
        }
        const int aheadCount = std::clamp (io.numSamples - chunkStart - count, 0, chunkSize);
        readInput (io, chunkStart + count, aheadCount, k.aheadL, k.aheadR);
        analyseAndExtract (count, acc);
        renderDirect (count);
        renderAmbienceFeeds<Lanes> (count, aheadCount);
        diffuseAndShape<Lanes> (count);
        assembleBed (count);

        glideOutputControls (count);
        if (anyExcluded)
            removeExcluded (count, acc);
        const auto& bedRows = anyExcluded ? k.reduced : k.full;
        // A monitor change waits for the next block, so a chunk that starts on the bed alone stays there.
        const bool bedShown = shownMonitor == MonitorMode::bed && incomingMonitor == MonitorMode::bed;
        // The headphone render runs only while it is heard, over the whole chunk.
        if (shownMonitor == MonitorMode::binaural || incomingMonitor == MonitorMode::binaural)
        {
            const float* fullRows[bedChannelCount];
            for (int ch = 0; ch < bedChannelCount; ++ch)
                fullRows[ch] = k.full[ch];
            if (path == EnginePath::baseline)
                binaural.renderChunk<2> (fullRows, count, k.earL, k.earR);
            else
                binaural.renderChunk<4> (fullRows, count, k.earL, k.earR);
        }
        mixMonitorAndStems (io, chunkStart, count, bedRows, bedShown, acc);
        writeBed (io, chunkStart, count, bedShown ? bedRows : k.monitored, acc);
        sumEnergies (count, acc);
    }
    addLevelTerms (0, k.pendingLevelTerms, acc.heightEnergy, acc.midEnergy);
    k.pendingLevelTerms = 0;
}

// One entry per instruction set, each with the whole per-sample pipeline compiled in.
void UpmixEngine::renderBlockBaseline (const BlockIo& io, BlockAccumulators& acc) { renderBlock<Double2x2> (io, acc); }
HALVANE_TARGET_AVX2 void UpmixEngine::renderBlockAvx2 (const BlockIo& io, BlockAccumulators& acc) { renderBlock<Double4> (io, acc); }
HALVANE_TARGET_AVX512 void UpmixEngine::renderBlockAvx512 (const BlockIo& io, BlockAccumulators& acc) { renderBlock<Double4> (io, acc); }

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
    const MonitorMode monitor = s.monitor;
    startMonitorFade();

    BlockIo io;
    io.input = input;
    io.inputCount = input != nullptr ? numInputChannels : 0;
    io.bed = bed;
    io.bedCount = bed != nullptr ? std::clamp (numBedChannels, 0, (int) bedChannelCount) : 0;
    io.directStem = directStem;
    io.directCount = directStem != nullptr ? std::clamp (numDirectStemChannels, 0, 2) : 0;
    io.ambienceStem = ambienceStem;
    io.ambienceCount = ambienceStem != nullptr ? std::clamp (numAmbienceStemChannels, 0, 2) : 0;
    io.lfeStem = lfeStem;
    io.writeLfeStem = lfeStem != nullptr && numLfeStemChannels >= 1;
    io.numSamples = numSamples;

    BlockAccumulators acc;
    switch (path)
    {
        case EnginePath::avx512: renderBlockAvx512 (io, acc); break;
        case EnginePath::avx2: renderBlockAvx2 (io, acc); break;
        case EnginePath::baseline: renderBlockBaseline (io, acc); break;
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
