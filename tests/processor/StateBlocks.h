#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <string>

/** Building and reading stored state blocks by hand, byte by byte. */
namespace stateblocks
{
inline juce::MemoryBlock saved (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

inline std::uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* b = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return std::uint32_t (b[0]) | std::uint32_t (b[1]) << 8 | std::uint32_t (b[2]) << 16 | std::uint32_t (b[3]) << 24;
}

inline void writeLittleEndian32 (juce::MemoryBlock& block, size_t offset, std::uint32_t value)
{
    auto* b = static_cast<std::uint8_t*> (block.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t> (value >> (8 * i));
}

/** The block layout with any magic number, length field and text: the text's bytes and a
    trailing zero follow the eight header bytes. */
inline juce::MemoryBlock rawBlock (std::uint32_t magic, std::uint32_t lengthField, const std::string& text)
{
    juce::MemoryBlock block (8 + text.size() + 1, true);
    writeLittleEndian32 (block, 0, magic);
    writeLittleEndian32 (block, 4, lengthField);
    block.copyFrom (text.data(), 8, text.size());
    return block;
}

inline constexpr std::uint32_t magic = 0x21324356;

/** A well-formed block around `text`, its length field as the framework writes it. */
inline juce::MemoryBlock blockOf (const std::string& text)
{
    return rawBlock (magic, static_cast<std::uint32_t> (text.size()), text);
}

inline juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    return blockOf (xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString());
}

/** The XML text of a block (bytes 8 to size - 2). */
inline std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

/** A "PARAMETERS" root with the given parameter values in real units. */
inline std::unique_ptr<juce::XmlElement> parametersXml (std::initializer_list<std::pair<const char*, juce::String>> values)
{
    auto root = std::make_unique<juce::XmlElement> ("PARAMETERS");
    for (const auto& [id, value] : values)
    {
        auto* param = root->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    return root;
}
} // namespace stateblocks
