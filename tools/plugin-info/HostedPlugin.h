#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loading the built plug-in the way a VST3 host does: from its bundle on disk, through the
    framework's own VST3 hosting, with no link to the plug-in's code. */
namespace hvhost
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

/** What to hand the framework's VST3 hosting for the bundle: the bundle itself, or on
    Windows the module inside it. */
juce::File moduleOf (const juce::File& bundle);

/** Scans the bundle and creates an instance of its first plug-in class. */
LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize);

/** Identity, buses and parameters (name, unit, current value text) as the host sees them. */
juce::String describe (const juce::PluginDescription& description, juce::AudioPluginInstance& instance);

/** One line per bus: direction, index, name, channel set, enabled. */
juce::String describeBuses (juce::AudioPluginInstance& instance);
} // namespace hvhost
