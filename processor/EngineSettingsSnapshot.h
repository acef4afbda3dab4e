#pragma once

#include "EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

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

/** The parameters the engine's settings come from, found once in the tree. A snapshot reads
    them as raw values: choices as their index clamped to range, switches as raw value above
    0.5, floats as they are. Construction throws std::invalid_argument naming the first
    parameter the tree lacks, so a mistyped ID fails at once instead of reading 0. A snapshot
    is safe on the audio thread: one atomic load per parameter, no lookup, no allocation, no lock. */
class EngineSettingsSource
{
public:
    explicit EngineSettingsSource (const juce::AudioProcessorValueTreeState& parameters);

    /** One block's settings for the engine. */
    engine::EngineSettings snapshot (StemBusState stemBuses) const noexcept;

    /** The "bypass" switch. */
    bool bypassed() const noexcept { return bypass->load() > 0.5f; }

    /** How many parameters a snapshot reads. */
    static constexpr size_t parameterCount = 33;

private:
    std::array<const std::atomic<float>*, parameterCount> values {};
    const std::atomic<float>* bypass = nullptr;
};

/** The raw value of a parameter, 0 when there is no parameter of that ID. */
float readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept;
} // namespace hvup
