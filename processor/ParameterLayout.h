#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hvup
{
/** The 35 host-visible parameters, added in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "Custom" followed by the ten factory preset names: the choices of `preset` and the
    entries of the editor's preset menu, so the two always agree. */
juce::StringArray presetChoiceNames();
} // namespace hvup
