#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The processor states the editor pictures show, and the test signal behind them. */
namespace editorsnapshot
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr double programmeSeconds = 3.0;

/** Peak levels of the last block of the programme: the left input ends as a square wave at
    exactly -60 dBFS, the right one is pushed to +3 dBFS, which forces an input clip. */
inline constexpr float lastBlockLeftPeak = 0.001f;      // -60 dBFS
inline constexpr float lastBlockRightPeak = 1.4125376f; // +3 dBFS

/** Stereo in, the 7.1.4 bed and all three stem buses enabled. */
bool enableStems (BrellwickHalvaneUpmixProcessor& processor);

/** With only the ambience moved out of the bed into its stem: a few seconds of a
    wide programme (a bass line shared by both sides under stronger opposite-polarity
    material, so the fold-down correlation fails the QC), then one block with the levels
    above. Runs in host-sized blocks with one buffer for input and outputs. */
void playProgramme (BrellwickHalvaneUpmixProcessor& processor);
} // namespace editorsnapshot
