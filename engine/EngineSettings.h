#pragma once

#include <cstdint>

/** Everything the engine needs to know about the user's settings for one block.
    The processor fills it from the parameters before every block; the engine only reads it.
    Percent fields arrive in percent, frequencies in Hz, gains in dB, the phase in degrees. */
struct EngineSettings
{
    int32_t centerMode = 0;      // 0 Music, 1 Discrete, 2 Composite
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
    int32_t lfeMode = 2;         // 0 Off, 1 Parallel Send, 2 Bass Split
    float lfeLpf = 80.0f;
    int32_t lfeSlope = 24;       // dB/oct, 12 or 24
    float lfeGain = 0.0f;
    float lfePhase = 0.0f;
    bool verticalLfeExclude = true;
    bool downmixIncludeLfe = false;
    int32_t stemMode = 1;        // 0 Full 7.1.4 Bed, 1 Complementary Object
    bool excludeDirect = true;
    bool excludeAmbience = true;
    bool excludeLfe = true;
    float auxDirectTrim = 0.0f;
    float auxAmbienceTrim = 0.0f;
    float auxLfeTrim = 0.0f;
    bool directBusActive = false;
    bool ambienceBusActive = false;
    bool lfeBusActive = false;
    int32_t compatibility = 0;   // 0 Broad, 1 Exact
    int32_t monitor = 0;         // 0 7.1.4 Bed, 1 ITU Downmix, 2 Exact Source, 3 Binaural
    bool phaseLock = false;
    float outputGain = 0.0f;
    bool kill = false;
};

