#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** One host-notifying parameter change. Changes are gathered while the slot lock is held and
    sent after it is released: the host may take a lock of its own when it hears of a change,
    and may hold that lock while it asks for the state on another thread. */
struct ParameterWrite
{
    juce::RangedAudioParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
    bool asGesture = false; // wrapped in a begin/end change gesture, as a user's edit would be
};

using ParameterWrites = std::vector<ParameterWrite>;

/** Normalised values closer than this are the same setting: nothing is sent to the host for them. */
inline constexpr float unchangedTolerance = 1.0e-6f;

/** Sends every write to the host, in order. Never called with a lock held. */
void sendToHost (const ParameterWrites& writes);
