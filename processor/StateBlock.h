#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hvup
{
/** Limits on the XML of a stored state. A block that this plug-in writes nests three
    elements deep ("PARAMETERS", "AB", "SLOT") and holds about forty elements and a hundred
    and fifty attributes; the limits leave room for many more parameters while keeping a
    hostile block from exhausting the stack (the framework's parser recurses once per level)
    or the time of the host's thread (it pools every attribute name). */
struct StateBlockLimits
{
    static constexpr int maxDepth = 16;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributes = 16384;
};

/** Writes `state` as the framework's binary XML block: the magic number 0x21324356, the text
    length (block size - 9), the single-line XML with its declaration, and one zero byte. */
void writeStateBlock (const juce::ValueTree& state, juce::MemoryBlock& destination);

/** Reads a block that writeStateBlock wrote, with the framework's rules: longer than 8 bytes,
    the magic number, a text length above 0, and the text cut at that length or at the end of
    the data, whichever comes first. Returns nullptr, so that the caller changes nothing, for
    anything else and for text that is not shaped like this plug-in's XML: markup beyond the
    limits above, markup left open at the end of the text, a '<' inside a tag or a quoted
    value, comments, CDATA, DOCTYPEs and processing instructions other than the leading XML
    declaration (the writer produces none of these). */
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

/** True when some element of the restored tree names an attribute twice. Such a document is
    not well-formed XML, the writer never produces one, and the framework would read the first
    value while writing back the last, so the caller ignores the block whole. */
bool hasRepeatedPropertyNames (const juce::ValueTree& tree);

/** True when some attribute of the tree, read as a number the way the framework reads one
    (spaces, a sign, digits with at most one point, then "e" or "E"), has an exponent of more than
    nine digits after its leading zeros. The framework adds such an exponent up in an int, which
    overflows; the writer never writes more than three, so the caller ignores the block whole. */
bool hasOversizedExponent (const juce::ValueTree& tree);

/** True when the first `numBytes` bytes (or the text up to its first zero byte), taken to be
    well-formed UTF-8, hold an overlong encoding of a character. */
bool hasOverlongUtf8 (const char* text, size_t numBytes) noexcept;

/** The structural check of readStateBlock on the XML text alone: true when the first
    `numBytes` bytes (or the text up to its first zero byte) may be handed to the parser. */
bool isPlausibleStateXml (const char* text, size_t numBytes) noexcept;
} // namespace hvup
