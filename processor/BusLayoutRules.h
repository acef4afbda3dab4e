#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hvup
{
/** The layouts the plug-in runs in: a mono or stereo input; a 7.1.4 or stereo bed;
    "Direct / Lead" and "Ambience / Height" stereo and "LFE" mono whenever they are enabled.
    A disabled stem bus is always acceptable. */
bool isAcceptedBusesLayout (const juce::AudioProcessor::BusesLayout& layout);
} // namespace hvup
