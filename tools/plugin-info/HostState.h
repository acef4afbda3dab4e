#pragma once

// A VST3 host's saved state of the plug-in, taken apart: what plugin-info and the real-host
// tests read and rewrite of it.
#include <juce_audio_processors/juce_audio_processors.h>

namespace hvhost
{
/** The framework's VST3 host saves binary XML "VST3PluginState" whose "IComponent" holds, in
    base64, the component state: the plug-in's own block (8 header bytes, the XML text, a
    zero byte), then the wrapper's private data. */
struct HostState
{
    juce::MemoryBlock saved;
    std::unique_ptr<juce::XmlElement> head;
    juce::MemoryBlock component;

    explicit HostState (juce::MemoryBlock data) : saved (std::move (data))
    {
        head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        if (head != nullptr)
            if (const auto* c = head->getChildByName ("IComponent"))
                component.fromBase64Encoding (c->getAllSubText());
    }

    static HostState of (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock data;
        plugin.getStateInformation (data);
        return HostState (std::move (data));
    }

    size_t pluginBlockSize() const
    {
        if (component.getSize() < 9)
            return 0;
        const auto textLength = juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        return std::min (component.getSize(), size_t (9) + textLength);
    }

    std::unique_ptr<juce::XmlElement> pluginXml() const
    {
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) pluginBlockSize());
    }

    /** This host state with the plug-in's own block replaced by `xml`. */
    juce::MemoryBlock withPluginXml (const juce::XmlElement& xml) const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        block.append (static_cast<const char*> (component.getData()) + pluginBlockSize(), component.getSize() - pluginBlockSize());
        juce::XmlElement newHead (*head);
        auto* c = newHead.getChildByName ("IComponent");
        c->deleteAllTextElements();
        c->addTextElement (block.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (newHead, result);
        return result;
    }
};
} // namespace hvhost
