#pragma once

#include "HostedPlugin.h"

/** The regression programme played through the hosted bundle: a handful of settings (bed
    only, stems, the monitor modes, the LFE send, presets, bypass), each a run at its own rate
    and block size with parameters automated inside the run. Every run is written as raw
    little-endian float32, interleaved, one file per setting, so that two builds of the
    plug-in (Linux and Windows, say) can be compared sample by sample. */
namespace hvhost
{
/** Renders every setting into OUT_DIR/<setting>.f32; false (with a message) on failure. */
bool renderRegressionProgramme (const juce::File& bundle, const juce::File& outputDirectory, juce::String& error);

/** Compares two directories written by renderRegressionProgramme, channel by channel: prints
    the largest difference in dB below full scale (or "bit-identical") beside each channel's
    peak. True when every setting is there with the same length, sounds on at least two
    channels, and differs on no channel by more than limitDb. */
bool compareRegressionRenders (const juce::File& first, const juce::File& second, double limitDb);
} // namespace hvhost
