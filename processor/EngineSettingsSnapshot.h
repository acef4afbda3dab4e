#pragma once

#include "EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hvup
{
/** Which of the three stem buses ("Direct / Lead", "Ambience / Height", "LFE") the host
    has enabled with at least one channel. */
struct StemBusState
{
    bool direct = false;
    bool ambience = false;
    bool lfe = false;
};

/** One block's settings for the engine, read from the parameters' raw values: choices as
    their index clamped to range, switches as raw value above 0.5, floats as they are.
    A parameter that cannot be found reads as 0. Safe on the audio thread (no allocation,
    no lock: one lookup and one atomic load per parameter). */
engine::EngineSettings snapshotEngineSettings (const juce::AudioProcessorValueTreeState& parameters, StemBusState stemBuses) noexcept;

/** The raw value of a parameter, 0 when there is no parameter of that ID. */
float readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept;
} // namespace hvup
