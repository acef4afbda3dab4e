#include "UpmixEngine.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
namespace
{
// Stage lengths of the eight diffusers in milliseconds (primes, so no two stages line up).
constexpr double diffuserStageMs[UpmixEngine::numDiffusers][3] {
    { 11, 19, 31 },
    { 13, 23, 37 },
    { 17, 29, 41 },
    { 19, 31, 43 },
    { 23, 37, 53 },
    { 29, 41, 59 },
    { 31, 43, 61 },
    { 37, 47, 67 },
};

constexpr float diffuserGainAtPrepare = 0.6f;
constexpr double phaseLockFactor = 0.35;
// Routing switches (stem exclusions, monitor, LFE in the downmix, LFE slope) crossfade over this
// time, like "Broad"/"Exact" and drop VOX do through their smoothers.
constexpr double switchFadeSeconds = 0.020;

double percent (float value) { return (double) value * 0.01; }
double onOff (bool on) { return on ? 1.0 : 0.0; }

double highCutFrequency (float settingHz, double sampleRate)
{
    // The top of the range means "off": a cutoff at 0.45 x rate leaves the filter inactive.
    return settingHz >= 19999.0f ? 0.45 * sampleRate : (double) settingHz;
}
} // namespace

UpmixEngine::UpmixEngine() = default;

void UpmixEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    for (auto* filter : { &lfeLowPass12[0], &lfeLowPass12[1], &lfeLowPass24[0], &lfeLowPass24[1],
                          &verticalHighPass[0], &verticalHighPass[1],
                          &rearHighCut[0], &rearHighCut[1],
                          &heightHighCut[0], &heightHighCut[1], &heightHighCut[2], &heightHighCut[3] })
        filter->setSampleRate (sampleRate);

    // The height feeds lose their bass through a fixed 110 Hz, 24 dB/oct high-pass.
    for (auto& filter : verticalHighPass)
    {
        filter.slope = 24;
        filter.cutoffHz = 110.0;
        filter.design();
    }

    lfeRotator.sampleRate = sampleRate;
    lfeRotator.clear();
    lfeRotator.design();

    auto coefficient = [this] (double seconds) { return (float) OnePoleSmoother::coefficientFor (sampleRate, seconds); };
    fastAttack = coefficient (0.00025);
    fastRelease = coefficient (0.012);
    slowAttack = coefficient (0.030);
    slowRelease = coefficient (0.220);
    holdRelease = coefficient (0.035);
    fastEnvelope = slowEnvelope = transientHold = 0.0f;

    binaural.setup (sampleRate);

    for (int i = 0; i < numDiffusers; ++i)
        diffusers[i].setup (sampleRate, diffuserGainAtPrepare, diffuserStageMs[i]);

    struct SmootherTime
    {
        OnePoleSmoother* smoother;
        double seconds;
    };
    const SmootherTime times[] {
        { &separation, 0.020 },
        { &transientSensitivity, 0.030 },
        { &ambienceLevel, 0.020 },
        { &surroundLevel, 0.020 },
        { &rearLevel, 0.020 },
        { &offPhaseVertical, 0.030 },
        { &onPhaseVertical, 0.030 },
        { &directWidth, 0.030 },
        { &heightRearLevel, 0.030 },
        { &lfeOn, 0.010 },
        { &bassSplit, 0.010 },
        { &lfeGainDb, 0.020 },
        { &compatibility, 0.030 },
        { &dropVox, 0.020 },
        { &verticalLfeExclude, 0.020 },
        { &outputGainDb, 0.020 },
        { &outputGate, 0.010 },
        { &centreGain, 0.030 },
        { &directTrimDb, 0.020 },
        { &ambienceTrimDb, 0.020 },
        { &lfeTrimDb, 0.020 },
        { &extractionAmount, 0.005 },
    };
    for (const auto& t : times)
        t.smoother->coefficient = OnePoleSmoother::coefficientFor (sampleRate, t.seconds);
    for (auto* ramp : { &lfeSlope24, &directExclusion, &ambienceExclusion, &lfeExclusion, &downmixLfe, &monitorFade })
        ramp->step = SwitchRamp::stepFor (sampleRate, switchFadeSeconds);

    prepared = true;
    updateCoefficients();
    reset();
}

void UpmixEngine::reset()
{
    for (auto* filter : { &lfeLowPass12[0], &lfeLowPass12[1], &lfeLowPass24[0], &lfeLowPass24[1],
                          &verticalHighPass[0], &verticalHighPass[1],
                          &rearHighCut[0], &rearHighCut[1],
                          &heightHighCut[0], &heightHighCut[1], &heightHighCut[2], &heightHighCut[3] })
        filter->clear();

    lfeRotator.clear();
    fastEnvelope = slowEnvelope = transientHold = 0.0f;

    for (auto& diffuser : diffusers)
        diffuser.clear();

    binaural.clear();

    updateCoefficients();

    for (auto* s : { &separation, &transientSensitivity, &ambienceLevel, &surroundLevel, &rearLevel,
                     &offPhaseVertical, &onPhaseVertical, &directWidth, &heightRearLevel, &lfeOn, &bassSplit,
                     &lfeGainDb, &compatibility, &dropVox, &verticalLfeExclude, &outputGainDb, &outputGate,
                     &centreGain, &directTrimDb, &ambienceTrimDb, &lfeTrimDb })
        s->jumpToTarget();
    settleSwitches();
    // After a reset the split starts fully direct and opens with its own 5 ms glide.
    extractionAmount.current = extractionAmount.target = 0.0;

    sideRatio = 0.0f;
    frontCorrelationState = 1.0;
    ituMatchState = 100.0;
    foldMatchState = 100.0;
    heightRatioState = silentLevelDb;

    auto& m = currentMeters;
    std::fill (std::begin (m.inputPeakDb), std::end (m.inputPeakDb), silentLevelDb);
    std::fill (std::begin (m.bedPeakDb), std::end (m.bedPeakDb), silentLevelDb);
    std::fill (std::begin (m.stemPeakDb), std::end (m.stemPeakDb), silentLevelDb);
    std::fill (std::begin (m.bedRmsDb), std::end (m.bedRmsDb), silentLevelDb);
    m.lfePeakDb = silentLevelDb;
    m.bedMaxPeakDb = silentLevelDb;
    m.inputClip = false;
    m.outputClip = false;
}

void UpmixEngine::settleSwitches()
{
    for (auto* ramp : { &lfeSlope24, &directExclusion, &ambienceExclusion, &lfeExclusion, &downmixLfe })
        ramp->jumpToTarget();
    shownMonitor = incomingMonitor = currentSettings.monitor;
    monitorFade.current = monitorFade.target = 1.0;
    // Until a block has been heard there is nothing to crossfade from: settings applied between
    // a reset and the first block take effect at once (see process).
    heardSinceReset = false;
}

void UpmixEngine::applySettings (const EngineSettings& newSettings)
{
    currentSettings = newSettings;
    updateCoefficients();
}

void UpmixEngine::updateCoefficients()
{
    const auto& s = currentSettings;

    // Phase lock pulls back the out-of-phase feeds while the fold-down has lost correlation
    // that the input still has. Decided afresh on every call, no hysteresis.
    const bool lockEngaged = s.phaseLock && std::min (0.6, (double) inputCorrelation - 0.05) > (double) monoCompatibilityState;
    const double h = lockEngaged ? phaseLockFactor : 1.0;
    currentMeters.phaseLockEngaged = lockEngaged;
    currentMeters.phaseLockReductionDb = lockEngaged ? (float) (20.0 * std::log10 (phaseLockFactor)) : 0.0f;

    const double lfeCutoff = std::clamp ((double) s.lfeLpf, 30.0, 240.0);
    for (int side = 0; side < 2; ++side)
    {
        lfeLowPass12[side].slope = 12;
        lfeLowPass24[side].slope = 24;
        for (auto* filter : { &lfeLowPass12[side], &lfeLowPass24[side] })
        {
            filter->cutoffHz = lfeCutoff;
            filter->design();
        }
    }
    lfeSlope24.target = onOff (s.lfeSlope >= LfeSlope::dB24);

    for (auto& filter : rearHighCut)
    {
        filter.slope = 12;
        filter.cutoffHz = highCutFrequency (s.rearHighCut, sampleRate);
        filter.design();
    }

    for (auto& filter : heightHighCut)
    {
        filter.slope = 12;
        filter.cutoffHz = highCutFrequency (s.heightHighCut, sampleRate);
        filter.design();
    }

    const double rotatorHz = lfeCutoff < 10.0 ? 10.0 : std::min (0.45 * sampleRate, lfeCutoff);
    const double rotatorDegrees = std::clamp ((double) s.lfePhase, -179.0, 179.0);
    // The coefficient search is costly; it depends on nothing else, so it runs only on a change.
    if (rotatorHz != lfeRotator.frequencyHz || rotatorDegrees != lfeRotator.phaseDegrees || lfeRotator.sampleRate != sampleRate)
    {
        lfeRotator.sampleRate = sampleRate;
        lfeRotator.frequencyHz = rotatorHz;
        lfeRotator.phaseDegrees = rotatorDegrees;
        lfeRotator.design();
    }

    const double d = std::clamp (percent (s.decorrelation), 0.0, 1.0);
    const float diffuserGain = (float) std::min (0.85, 0.15 + 0.6 * d);
    for (auto& diffuser : diffusers)
        diffuser.setGain (diffuserGain);

    separation.target = percent (s.separation);
    transientSensitivity.target = percent (s.transientSens);
    ambienceLevel.target = percent (s.ambienceLevel);
    surroundLevel.target = percent (s.surroundLevel) * h;
    rearLevel.target = percent (s.rearLevel);
    offPhaseVertical.target = percent (s.offPhase) * h;
    onPhaseVertical.target = percent (s.onPhase);
    directWidth.target = percent (s.directWidth) * h;
    heightRearLevel.target = percent (s.heightRear);
    lfeOn.target = onOff (s.lfeMode != LfeMode::off);
    bassSplit.target = onOff (s.lfeMode == LfeMode::bassSplit);
    lfeGainDb.target = s.lfeGain;
    compatibility.target = onOff (s.compatibility == DownmixCompatibility::exact);
    dropVox.target = onOff (s.dropVox);
    verticalLfeExclude.target = onOff (s.verticalLfeExclude);
    outputGainDb.target = s.outputGain;
    outputGate.target = s.kill ? 0.0 : 1.0;
    centreGain.target = s.centerMode == CenterMode::music ? 0.0 : s.centerMode == CenterMode::discrete ? (double) 0.70710677f
                                                                                                       : (double) 0.35355338f;
    directTrimDb.target = s.auxDirectTrim;
    ambienceTrimDb.target = s.auxAmbienceTrim;
    lfeTrimDb.target = s.auxLfeTrim;

    // A component leaves the bed for its stem only in "Complementary Object" mode, when it is
    // excluded and its stem bus is there to take it.
    const bool objectMode = s.stemMode == StemMode::complementaryObject;
    directExclusion.target = onOff (objectMode && s.excludeDirect && s.directBusActive);
    ambienceExclusion.target = onOff (objectMode && s.excludeAmbience && s.ambienceBusActive);
    lfeExclusion.target = onOff (objectMode && s.excludeLfe && s.lfeBusActive);
    downmixLfe.target = onOff (s.downmixIncludeLfe);
}
} // namespace hvup::engine
