#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hvhost
{
/** The names in the program lists that a hosted VST3 publishes through its unit information
    (IUnitInfo), read straight from the module. The framework's host only shows programs when
    the plug-in also offers a program-change parameter, but validators and other hosts read
    these lists directly. Empty when the instance is not a VST3 or publishes no list. */
juce::StringArray vst3ProgramListNames (juce::AudioPluginInstance& instance);
} // namespace hvhost
