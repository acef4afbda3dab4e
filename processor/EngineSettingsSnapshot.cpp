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

    /** A choice as its mode; an index out of range clamps to the first or the last mode. */
    template <typename Mode>
    Mode choice (const char* id, Mode lastMode) const noexcept
    {
        const auto lastIndex = static_cast<int32_t> (lastMode);
        return static_cast<Mode> (std::clamp (static_cast<int32_t> (number (id)), int32_t { 0 }, lastIndex));
    }
};
} // namespace

engine::EngineSettings snapshotEngineSettings (const juce::AudioProcessorValueTreeState& parameters, StemBusState stemBuses) noexcept
{
    using namespace engine;
    const RawReader read { parameters };
    EngineSettings s;

    s.centerMode = read.choice (ids::centerMode, CenterMode::composite);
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
    s.lfeMode = read.choice (ids::lfeMode, LfeMode::bassSplit);
    s.lfeLpf = read.number (ids::lfeLpf);
    s.lfeSlope = static_cast<int32_t> (read.number (ids::lfeSlope)) <= 0 ? LfeSlope::dB12 : LfeSlope::dB24;
    s.lfeGain = read.number (ids::lfeGain);
    s.lfePhase = read.number (ids::lfePhase);
    s.verticalLfeExclude = read.on (ids::verticalLfeExclude);
    s.downmixIncludeLfe = read.on (ids::downmixIncludeLfe);
    s.stemMode = read.on (ids::stemMode) ? StemMode::complementaryObject : StemMode::fullBed;
    s.excludeDirect = read.on (ids::excludeDirect);
    s.excludeAmbience = read.on (ids::excludeAmbience);
    s.excludeLfe = read.on (ids::excludeLfe);
    s.auxDirectTrim = read.number (ids::auxDirectTrim);
    s.auxAmbienceTrim = read.number (ids::auxAmbienceTrim);
    s.auxLfeTrim = read.number (ids::auxLfeTrim);
    s.directBusActive = stemBuses.direct;
    s.ambienceBusActive = stemBuses.ambience;
    s.lfeBusActive = stemBuses.lfe;
    s.compatibility = read.on (ids::compatibility) ? DownmixCompatibility::exact : DownmixCompatibility::broad;
    s.monitor = read.choice (ids::monitor, MonitorMode::binaural);
    s.phaseLock = read.on (ids::phaseLock);
    s.outputGain = read.number (ids::outputGain);
    s.kill = read.on (ids::kill);

    return s;
}
} // namespace hvup
