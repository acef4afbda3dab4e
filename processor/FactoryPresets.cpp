/*
 * Flattens a preset struct into a list of parameter IDs and plain values, so that a caller can
 * apply it in a loop without knowing the fields.
 */
#include "FactoryPresets.h"

#include "ParameterIds.h"

namespace hvup
{
namespace
{
// Gives the two values that the settings reader's 0.5 threshold separates.
float onOff (bool on) noexcept
{
    return on ? 1.0f : 0.0f;
}
} // namespace

// Modes are cast straight to floats, which needs their enum values to equal the choice indices.
// The slope enum does not fit that rule, so it is compared and written as 1 or 0. A field added to
// FactoryPreset has no effect until it gets an entry here and the array size grows.
std::array<PresetValue, 25> presetValues (const FactoryPreset& p) noexcept
{
    return { {
        { ids::centerMode, static_cast<float> (p.centerMode) },
        { ids::lfeMode, static_cast<float> (p.lfeMode) },
        { ids::compatibility, static_cast<float> (p.compatibility) },
        { ids::stemMode, static_cast<float> (p.stemMode) },
        { ids::dropVox, onOff (p.dropVox) },
        { ids::verticalLfeExclude, onOff (p.verticalLfeExclude) },
        { ids::excludeDirect, onOff (p.excludeDirect) },
        { ids::excludeAmbience, onOff (p.excludeAmbience) },
        { ids::excludeLfe, onOff (p.excludeLfe) },
        { ids::separation, p.separation },
        { ids::transientSens, p.transientSens },
        { ids::decorrelation, p.decorrelation },
        { ids::directWidth, p.directWidth },
        { ids::onPhase, p.onPhase },
        { ids::offPhase, p.offPhase },
        { ids::heightRear, p.heightRear },
        { ids::ambienceLevel, p.ambienceLevel },
        { ids::surroundLevel, p.surroundLevel },
        { ids::rearLevel, p.rearLevel },
        { ids::rearHighCut, p.rearHighCutHz },
        { ids::heightHighCut, p.heightHighCutHz },
        { ids::lfeLpf, p.lfeLpfHz },
        { ids::lfeGain, p.lfeGainDb },
        { ids::lfePhase, p.lfePhaseDeg },
        { ids::lfeSlope, p.lfeSlope >= LfeSlope::dB24 ? 1.0f : 0.0f },
    } };
}
} // namespace hvup
