/*
 * Finds a VST3 class in a bundle on disk, instantiates it and turns what the host can query into
 * text. loadVst3 passes its path through moduleOf, scans it and returns description, instance and
 * error together; a null instance is the failure signal, so callers test it before using the rest.
 * describe needs a live instance and includes describeBuses, which can also be called alone after
 * the bus layout changes.
 */
#include "HostedPlugin.h"

#include "Vst3ProgramList.h"

namespace hvhost
{
juce::File moduleOf (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // The framework's VST3 hosting finds no plug-in in a bundle folder on Windows; it loads
    // the module inside.
    const auto module = bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
    // For a folder X.vst3 this is X.vst3/Contents/x86_64-win/X.vst3. A bundle that is already a
    // single file falls through and is returned as given.
    if (bundle.isDirectory() && module.existsAsFile())
        return module;
#endif
    return bundle;
}

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, moduleOf (bundle).getFullPathName());

    if (found.isEmpty())
    {
        loaded.error = "no VST3 plug-in class found in " + bundle.getFullPathName();
        return loaded;
    }

    // Copied by value, because the scanned descriptions are owned by the local array and die with
    // it.
    loaded.description = *found.getFirst();
    loaded.instance = format.createInstanceFromDescription (loaded.description, sampleRate, blockSize, loaded.error);
    return loaded;
}

juce::String describeBuses (juce::AudioPluginInstance& instance)
{
    juce::String text;
    for (const bool isInput : { true, false })
    {
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
        {
            const auto* bus = instance.getBus (isInput, i);
            // A disabled bus has an empty current layout, so its last enabled one is shown to tell
            // what it would carry.
            const auto set = bus->isEnabled() ? bus->getCurrentLayout() : bus->getLastEnabledLayout();
            text << (isInput ? "  in  " : "  out ") << i << "  \"" << bus->getName() << "\"  " << set.getDescription() << " ("
                 << set.size() << " ch: " << set.getSpeakerArrangementAsString() << ")  "
                 << (bus->isEnabled() ? "enabled" : "disabled") << "\n";
        }
    }
    return text;
}

juce::String describe (const juce::PluginDescription& description, juce::AudioPluginInstance& instance)
{
    juce::String text;
    text << "Name:     " << description.name << "\n"
         << "Vendor:   " << description.manufacturerName << "\n"
         << "Category: " << description.category << "\n"
         << "Version:  " << description.version << "\n"
         << "Format:   " << description.pluginFormatName << " (" << description.fileOrIdentifier << ")\n"
         << "Programs: " << vst3ProgramListNames (instance).joinIntoString (", ") << "\n"
         << "Latency:  " << instance.getLatencySamples() << " samples\n";

    text << "Buses:\n"
         << describeBuses (instance);

    const auto& parameters = instance.getParameters();
    const auto* hostBypass = instance.getBypassParameter();
    text << "Parameters (" << parameters.size() << "):\n";
    for (auto* p : parameters)
    {
        text << "  " << juce::String (p->getParameterIndex() + 1).paddedLeft (' ', 2) << "  " << p->getName (64).paddedRight (' ', 28)
             << "  " << p->getCurrentValueAsText().paddedRight (' ', 22) << "  " << ("[" + p->getLabel() + "]").paddedRight (' ', 6);
        // The framework's default step count marks a parameter without discrete steps; printing it
        // would show a huge meaningless number.
        if (p->getNumSteps() == juce::AudioProcessor::getDefaultNumParameterSteps())
            text << "  continuous";
        else
            text << "  " << p->getNumSteps() << " steps";
        // Compared by pointer, so nothing is marked when the plug-in offers no bypass parameter.
        if (p == hostBypass)
            text << "  (host bypass)";
        text << "\n";
    }
    return text;
}
} // namespace hvhost
