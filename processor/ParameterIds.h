/*
 * Gives each parameter string one definition, shared by the layout, the settings reader and the
 * presets, so a misspelt constant fails to compile. The strings are the parameters' identity in
 * saved state and host automation, so changing one cuts it off from existing sessions.
 */
#pragma once

/** The string IDs of the plug-in's parameters, in the order hosts list them.
    Everything that reads or writes a parameter addresses it through one of these. */
namespace hvup::ids
{
// Not read into the engine's settings; indices 1 to 10 select factory presets.
inline constexpr const char* preset = "preset";
inline constexpr const char* monitor = "monitor";
// Read on its own through EngineSettingsSource::bypassed, outside the settings snapshot.
inline constexpr const char* bypass = "bypass";
inline constexpr const char* kill = "kill";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* centerMode = "centerMode";
inline constexpr const char* dropVox = "dropVox";
// Index 0 is broad and index 1 is exact.
inline constexpr const char* compatibility = "compatibility";
inline constexpr const char* directWidth = "directWidth";
inline constexpr const char* onPhase = "onPhase";
inline constexpr const char* offPhase = "offPhase";
inline constexpr const char* heightRear = "heightRear";
inline constexpr const char* rearHighCut = "rearHighCut";
inline constexpr const char* heightHighCut = "heightHighCut";
inline constexpr const char* rearLevel = "rearLevel";
inline constexpr const char* surroundLevel = "surroundLevel";
inline constexpr const char* ambienceLevel = "ambienceLevel";
inline constexpr const char* separation = "separation";
inline constexpr const char* transientSens = "transientSens";
inline constexpr const char* decorrelation = "decorrelation";
inline constexpr const char* lfeMode = "lfeMode";
inline constexpr const char* lfeLpf = "lfeLpf";
// Holds a choice index, 0 or 1, not a number of decibels.
inline constexpr const char* lfeSlope = "lfeSlope";
inline constexpr const char* lfeGain = "lfeGain";
inline constexpr const char* lfePhase = "lfePhase";
inline constexpr const char* verticalLfeExclude = "verticalLfeExclude";
inline constexpr const char* downmixIncludeLfe = "downmixIncludeLfe";
// Index 0 is the full bed and index 1 the complementary object mode.
inline constexpr const char* stemMode = "stemMode";
inline constexpr const char* excludeDirect = "excludeDirect";
inline constexpr const char* excludeAmbience = "excludeAmbience";
inline constexpr const char* excludeLfe = "excludeLfe";
// The three stem trims are read by the engine's settings but left alone by presets.
inline constexpr const char* auxDirectTrim = "auxDirectTrim";
inline constexpr const char* auxAmbienceTrim = "auxAmbienceTrim";
inline constexpr const char* auxLfeTrim = "auxLfeTrim";
inline constexpr const char* phaseLock = "phaseLock";

/** Every parameter carries this version hint in its juce::ParameterID. */
inline constexpr int versionHint = 1;
} // namespace hvup::ids
