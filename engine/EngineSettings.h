#pragma once

#include <cstdint>

namespace hvup::engine
{
/** How the centre channel is fed: "Music" leaves it silent, "Discrete" and "Composite" feed it. */
enum class CenterMode : int32_t
{
    music,
    discrete,
    composite
};

/** What reaches the LFE channel: nothing, a low-passed copy beside the bed, or the bass split off the bed. */
enum class LfeMode : int32_t
{
    off,
    parallelSend,
    bassSplit
};

/** The LFE low-pass slope; the value is the slope in dB/oct. */
enum class LfeSlope : int32_t
{
    dB12 = 12,
    dB24 = 24
};

/** "Full 7.1.4 Bed" keeps every component in the bed; "Complementary Object" moves excluded
    components to their stems. */
enum class StemMode : int32_t
{
    fullBed,
    complementaryObject
};

/** How strictly the bed folds back to the stereo source. */
enum class DownmixCompatibility : int32_t
{
    broad,
    exact
};

/** What the main output carries. */
enum class MonitorMode : int32_t
{
    bed,
    ituDownmix,
    exactSource,
    binaural
};

/** Everything the engine needs to know about the user's settings for one block.
    The processor fills it from the parameters before every block; the engine only reads it.
    Percent fields arrive in percent, frequencies in Hz, gains in dB, the phase in degrees. */
struct EngineSettings
{
    CenterMode centerMode = CenterMode::music;
    bool dropVox = false;
    float directWidth = 25.0f;
    float onPhase = 0.0f;
    float offPhase = 35.0f;
    float heightRear = 70.0f;
    float heightHighCut = 16000.0f;
    float rearHighCut = 16000.0f;
    float separation = 40.0f;
    float transientSens = 60.0f;
    float decorrelation = 65.0f;
    float ambienceLevel = 100.0f;
    float surroundLevel = 75.0f;
    float rearLevel = 70.0f;
    LfeMode lfeMode = LfeMode::bassSplit;
    float lfeLpf = 80.0f;
    LfeSlope lfeSlope = LfeSlope::dB24;
    float lfeGain = 0.0f;
    float lfePhase = 0.0f;
    bool verticalLfeExclude = true;
    bool downmixIncludeLfe = false;
    StemMode stemMode = StemMode::complementaryObject;
    bool excludeDirect = true;
    bool excludeAmbience = true;
    bool excludeLfe = true;
    float auxDirectTrim = 0.0f;
    float auxAmbienceTrim = 0.0f;
    float auxLfeTrim = 0.0f;
    bool directBusActive = false;
    bool ambienceBusActive = false;
    bool lfeBusActive = false;
    DownmixCompatibility compatibility = DownmixCompatibility::broad;
    MonitorMode monitor = MonitorMode::bed;
    bool phaseLock = false;
    float outputGain = 0.0f;
    bool kill = false;
};
} // namespace hvup::engine
