#pragma once

#include "EngineSettings.h"

#include <array>

namespace hvup
{
using engine::CenterMode;
using engine::DownmixCompatibility;
using engine::LfeMode;
using engine::LfeSlope;
using engine::StemMode;

/** One factory preset: a partial setting covering the upmix character (extraction, levels,
    filters, LFE handling, stem routing). Monitoring, output, bypass, kill, phase lock, the
    downmix-LFE switch and the stem trims are not part of a preset and stay as the user set them. */
struct FactoryPreset
{
    const char* name; // the `preset` choice name
    CenterMode centerMode;
    LfeMode lfeMode;
    DownmixCompatibility compatibility;
    StemMode stemMode;
    bool dropVox;
    bool verticalLfeExclude;
    bool excludeDirect;
    bool excludeAmbience;
    bool excludeLfe;
    float separation;    // percent
    float transientSens; // percent
    float decorrelation; // percent
    float directWidth;   // percent
    float onPhase;       // percent
    float offPhase;      // percent
    float heightRear;    // percent
    float ambienceLevel; // percent
    float surroundLevel; // percent
    float rearLevel;     // percent
    float rearHighCutHz;
    float heightHighCutHz;
    float lfeLpfHz;
    float lfeGainDb;
    float lfePhaseDeg;
    LfeSlope lfeSlope;
};

inline constexpr int numFactoryPresets = 10;

/** The ten factory presets, in the order of their `preset` choice index 1 to 10. The one
    source of the preset names: the `preset` choices and the editor's menu are built from it.
    Every value lies inside its parameter's range and on its interval, so a preset applies
    exactly. */
// clang-format off
inline constexpr std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    //  name                  centre                 lfe                    compatibility                stems                          vox    vLfe  exD   exA   exL    sep trn dec wid on  off hRr amb sur rear  rearHC   hgtHC  lpf gain ph  slope
    { "Music Bed 7.1.4",      CenterMode::music,     LfeMode::bassSplit,    DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  32, 60, 62, 20,  0, 28,  65, 100, 70, 60, 16000, 16000,  80, 0, 0, LfeSlope::dB24 },
    { "Vocal Upfront",        CenterMode::discrete,  LfeMode::bassSplit,    DownmixCompatibility::exact, StemMode::complementaryObject, true,  true,  true, true, true,  24, 75, 55, 12,  0, 20,  55,  90, 60, 55, 14000, 14000,  90, 0, 0, LfeSlope::dB24 },
    { "Wide Cinematic",       CenterMode::discrete,  LfeMode::bassSplit,    DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  55, 55, 75, 45, 10, 55,  85, 115, 90, 85, 18000, 17000,  70, 2, 0, LfeSlope::dB24 },
    { "Ambient Bloom",        CenterMode::music,     LfeMode::parallelSend, DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  72, 40, 85, 35, 25, 70,  90, 120, 95, 90, 15000, 13000,  90, 0, 0, LfeSlope::dB12 },
    { "Orchestral Hall",      CenterMode::composite, LfeMode::bassSplit,    DownmixCompatibility::exact, StemMode::complementaryObject, false, true,  true, true, true,  50, 50, 70, 30, 15, 45,  85, 105, 80, 80, 17000, 16000,  60, 0, 0, LfeSlope::dB24 },
    { "Height Lift",          CenterMode::music,     LfeMode::bassSplit,    DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  35, 65, 70, 25, 55, 45, 100, 100, 70, 70, 16000, 18000,  80, 0, 0, LfeSlope::dB24 },
    { "Object Split (Unity)", CenterMode::music,     LfeMode::bassSplit,    DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  45, 60, 65, 20,  0, 40,  70, 100, 75, 70, 16000, 16000,  80, 0, 0, LfeSlope::dB24 },
    { "LFE Split 80",         CenterMode::music,     LfeMode::bassSplit,    DownmixCompatibility::broad, StemMode::complementaryObject, false, true,  true, true, true,  30, 60, 60, 15,  0, 25,  60, 100, 70, 60, 16000, 16000,  80, 0, 0, LfeSlope::dB24 },
    { "LFE Off (Full Range)", CenterMode::music,     LfeMode::off,          DownmixCompatibility::broad, StemMode::complementaryObject, false, false, true, true, false, 35, 60, 60, 20,  0, 30,  65, 100, 75, 70, 16000, 16000,  80, 0, 0, LfeSlope::dB24 },
    { "Broadcast Safe",       CenterMode::music,     LfeMode::bassSplit,    DownmixCompatibility::exact, StemMode::complementaryObject, true,  true,  true, true, true,  18, 80, 45, 10,  0, 14,  40,  85, 55, 50, 14000, 14000, 100, 0, 0, LfeSlope::dB24 },
} };
// clang-format on

/** One parameter write of a preset: the parameter ID and the value in its own units
    (choices as their index, switches as 1 or 0). */
struct PresetValue
{
    const char* parameterId;
    float plainValue;
};

/** The 25 writes of a preset, in the order they are applied; `lfeSlope` comes last, as
    choice 1 ("24 dB/oct") for the 24 dB per octave slope and choice 0 for 12. */
std::array<PresetValue, 25> presetValues (const FactoryPreset& preset) noexcept;
} // namespace hvup
