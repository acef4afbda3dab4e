#include "SessionState.h"

#include "HostState.h"

namespace hvhost
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Every parameter as the host sees it (normalised value and text), then the plug-in's own
    block: its parameters, both A/B slots and the view. Two builds that restore the same
    state print the same summary. */
juce::String summarise (juce::AudioPluginInstance& plugin)
{
    juce::String text;
    for (auto* p : plugin.getParameters())
        text << p->getName (100) << " = " << juce::String (p->getValue(), 4) << " (" << p->getCurrentValueAsText() << ")\n";
    const auto xml = HostState::of (plugin).pluginXml();
    text << "plug-in block: " << (xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String ("none")) << "\n";
    return text;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

bool saveSession (const juce::File& bundle, const juce::File& stateFile, juce::String& summary, juce::String& error)
{
    auto loaded = loadVst3 (bundle, sampleRate, blockSize);
    if (loaded.instance == nullptr)
        return (error = loaded.error), false;
    auto& plugin = *loaded.instance;

    // A host has no slot buttons and no view switch of its own: an earlier session with B
    // active, a different A and the detail view open arrives as a project state.
    const auto initial = HostState::of (plugin);
    auto session = initial.pluginXml();
    auto* ab = session != nullptr ? session->getChildByName ("AB") : nullptr;
    if (ab == nullptr || ab->getNumChildElements() < 2)
        return (error = "the component state does not start with the plug-in's block and its A/B slots"), false;
    session->setAttribute ("uiExpanded", 1);
    ab->setAttribute ("active", 1);
    ab->getChildElement (0)->setAttribute ("separation", 0.7);
    ab->getChildElement (0)->setAttribute ("monitor", 1.0);
    const auto sessionState = initial.withPluginXml (*session);
    plugin.setStateInformation (sessionState.getData(), (int) sessionState.getSize());

    const std::pair<const char*, float> changes[] { { "Separation", 0.25f }, { "LFE Mode", 0.0f }, { "Rear High Cut", 0.3f }, { "Output Gain", 0.5f },
                                                    { "Preset", 0.3f }, { "Kill", 1.0f }, { "Monitor", 1.0f }, { "LFE Phase", 0.75f } };
    for (const auto& [name, value] : changes)
    {
        auto* p = parameterNamed (plugin, name);
        if (p == nullptr)
            return (error = juce::String ("no parameter ") + name), false;
        p->setValueNotifyingHost (value);
    }

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    if (! stateFile.replaceWithData (saved.getData(), saved.getSize()))
        return (error = "cannot write " + stateFile.getFullPathName()), false;
    summary = summarise (plugin);
    return true;
}

bool loadSession (const juce::File& bundle, const juce::File& stateFile, juce::String& summary, juce::String& error)
{
    juce::MemoryBlock saved;
    if (! stateFile.loadFileAsData (saved) || saved.isEmpty())
        return (error = "cannot read " + stateFile.getFullPathName()), false;
    auto loaded = loadVst3 (bundle, sampleRate, blockSize);
    if (loaded.instance == nullptr)
        return (error = loaded.error), false;
    loaded.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    summary = summarise (*loaded.instance);
    return true;
}
} // namespace hvhost
