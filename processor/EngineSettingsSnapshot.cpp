#include "EngineSettingsSnapshot.h"

#include "ParameterIds.h"

#include <algorithm>

namespace hvup
{
float readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept
{
    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

namespace
{
struct RawReader
{
    const juce::AudioProcessorValueTreeState& parameters;

    float number (const char* id) const noexcept { return readRawParameter (parameters, id); }

    bool on (const char* id) const noexcept { return number (id) > 0.5f; }

    int32_t choice (const char* id, int32_t lastIndex) const noexcept
    {
        return std::clamp (static_cast<int32_t> (number (id)), int32_t { 0 }, lastIndex);
    }
};
} // namespace

EngineSettings snapshotEngineSettings (const juce::AudioProcessorValueTreeState& parameters, StemBusState stemBuses) noexcept
{
    const RawReader read { parameters };
    EngineSettings s;

    s.centerMode = read.choice (ids::centerMode, 2);
    s.dropVox = read.on (ids::dropVox);
    s.directWidth = read.number (ids::directWidth);
    s.onPhase = read.number (ids::onPhase);
    s.offPhase = read.number (ids::offPhase);
    s.heightRear = read.number (ids::heightRear);
    s.heightHighCut = read.number (ids::heightHighCut);
    s.rearHighCut = read.number (ids::rearHighCut);
    s.separation = read.number (ids::separation);
    s.transientSens = read.number (ids::transientSens);
    s.decorrelation = read.number (ids::decorrelation);
    s.ambienceLevel = read.number (ids::ambienceLevel);
    s.surroundLevel = read.number (ids::surroundLevel);
    s.rearLevel = read.number (ids::rearLevel);
    s.lfeMode = read.choice (ids::lfeMode, 2);
    s.lfeLpf = read.number (ids::lfeLpf);
    s.lfeSlope = static_cast<int32_t> (read.number (ids::lfeSlope)) <= 0 ? 12 : 24;
    s.lfeGain = read.number (ids::lfeGain);
    s.lfePhase = read.number (ids::lfePhase);
    s.verticalLfeExclude = read.on (ids::verticalLfeExclude);
    s.downmixIncludeLfe = read.on (ids::downmixIncludeLfe);
    s.stemMode = read.on (ids::stemMode) ? 1 : 0;
    s.excludeDirect = read.on (ids::excludeDirect);
    s.excludeAmbience = read.on (ids::excludeAmbience);
    s.excludeLfe = read.on (ids::excludeLfe);
    s.auxDirectTrim = read.number (ids::auxDirectTrim);
    s.auxAmbienceTrim = read.number (ids::auxAmbienceTrim);
    s.auxLfeTrim = read.number (ids::auxLfeTrim);
    s.directBusActive = stemBuses.direct;
    s.ambienceBusActive = stemBuses.ambience;
    s.lfeBusActive = stemBuses.lfe;
    s.compatibility = read.on (ids::compatibility) ? 1 : 0;
    s.monitor = read.choice (ids::monitor, 3);
    s.phaseLock = read.on (ids::phaseLock);
    s.outputGain = read.number (ids::outputGain);
    s.kill = read.on (ids::kill);

    return s;
}
} // namespace hvup
