#include "StateBlock.h"

#include <cstring>
#include <set>

namespace hvup
{
namespace
{
// The framework's tag for binary XML ("VC2!" read as a little-endian word).
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int headerBytes = 8;
// Invalid UTF-8 can make the framework's decoder read up to three bytes past the text;
// the copy it reads from is padded with zeros so those reads stay inside it.
constexpr size_t decoderPadding = 4;

/** Walks the text the way the framework's parser will, counting what it would open. */
class MarkupScan
{
public:
    bool accepts (const char* text, size_t numBytes) noexcept
    {
        size_t i = skipDeclaration (text, numBytes);
        if (i == failed)
            return false;

        for (; i < numBytes && text[i] != 0; ++i)
            if (! step (text, numBytes, i))
                return false;
        // The parser forgives a text that stops inside the root's closing tag; a block cut
        // short is not one the writer wrote, so only markup that is closed is accepted.
        return mode == Mode::text && depth == 0;
    }

private:
    static constexpr size_t failed = static_cast<size_t> (-1);
    enum class Mode
    {
        text,
        tag,
        closingTag,
        quoted
    };

    static size_t skipDeclaration (const char* text, size_t numBytes) noexcept
    {
        size_t i = 0;
        while (i < numBytes && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (numBytes - i < 5 || std::memcmp (text + i, "<?xml", 5) != 0)
            return i;
        for (i += 5; i + 1 < numBytes && text[i] != 0; ++i)
            if (text[i] == '?' && text[i + 1] == '>')
                return i + 2;
        return failed;
    }

    static char at (const char* text, size_t numBytes, size_t i) noexcept
    {
        return i < numBytes ? text[i] : '\0';
    }

    bool step (const char* text, size_t numBytes, size_t& i) noexcept
    {
        const char c = text[i];
        switch (mode)
        {
            case Mode::text:
                if (c != '<')
                    return true;
                return openTag (at (text, numBytes, i + 1));

            case Mode::closingTag:
                if (c == '<')
                    return false;
                if (c == '>')
                    mode = Mode::text;
                return true;

            case Mode::tag:
                if (c == '<')
                    return false;
                if (c == '"' || c == '\'')
                {
                    quote = c;
                    mode = Mode::quoted;
                }
                else if (c == '=')
                {
                    return ++attributes <= StateBlockLimits::maxAttributes;
                }
                else if (c == '/' && at (text, numBytes, i + 1) == '>')
                {
                    --depth;
                    mode = Mode::text;
                    ++i;
                }
                else if (c == '>')
                {
                    mode = Mode::text;
                }
                return true;

            case Mode::quoted:
                if (c == '<')
                    return false;
                if (c == quote)
                    mode = Mode::tag;
                return true;
        }
        return false;
    }

    bool openTag (char next) noexcept
    {
        if (next == '!' || next == '?')
            return false;
        if (next == '/')
        {
            if (depth == 0)
                return false;
            --depth;
            mode = Mode::closingTag;
            return true;
        }
        ++depth;
        mode = Mode::tag;
        return depth <= StateBlockLimits::maxDepth && ++elements <= StateBlockLimits::maxElements;
    }

    Mode mode = Mode::text;
    char quote = 0;
    int depth = 0;
    int elements = 0;
    int attributes = 0;
};
} // namespace

bool hasOverlongUtf8 (const char* text, size_t numBytes) noexcept
{
    // On text whose sequences are well-formed, the lead byte and the one after it tell an
    // overlong form: C0 and C1 leads, E0 before A0, F0 before 90.
    const auto* b = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < numBytes && b[i] != 0; ++i)
    {
        if (b[i] == 0xc0 || b[i] == 0xc1)
            return true;
        if (i + 1 < numBytes && ((b[i] == 0xe0 && b[i + 1] < 0xa0) || (b[i] == 0xf0 && b[i + 1] < 0x90)))
            return true;
    }
    return false;
}

bool isPlausibleStateXml (const char* text, size_t numBytes) noexcept
{
    return MarkupScan().accepts (text, numBytes);
}

bool hasRepeatedPropertyNames (const juce::ValueTree& tree)
{
    std::set<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return true;

    // The depth is bounded by StateBlockLimits::maxDepth before the tree is built.
    for (const auto& child : tree)
        if (hasRepeatedPropertyNames (child))
            return true;
    return false;
}

namespace
{
bool hasOversizedExponent (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    bool digits = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }
    if (! digits || (*p != 'e' && *p != 'E'))
        return false;

    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;
    int significant = 0;
    for (; p.isDigit(); ++p)
        ++significant;
    return significant > 9;
}
} // namespace

bool hasOversizedExponent (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (hasOversizedExponent (tree[tree.getPropertyName (i)].toString()))
            return true;

    for (const auto& child : tree)
        if (hasOversizedExponent (child))
            return true;
    return false;
}

void writeStateBlock (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    // Read as a signed int, as the framework does: a length of 2^31 or more is "negative".
    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (textLength <= 0)
        return {};

    const auto textBytes = static_cast<size_t> (std::min (sizeInBytes - headerBytes, textLength));
    if (! isPlausibleStateXml (bytes + headerBytes, textBytes))
        return {};

    // The framework's XML reader trusts its text to be UTF-8: a malformed sequence (a 0xFF
    // byte, a lead byte cut off at the end) makes it read past the end of its copy. An
    // overlong form passes its check but reads as a character that is written back in other
    // bytes, so such a block would not restore to itself; the writer never produces one.
    if (! juce::CharPointer_UTF8::isValidString (bytes + headerBytes, static_cast<int> (textBytes))
        || hasOverlongUtf8 (bytes + headerBytes, textBytes))
        return {};

    juce::MemoryBlock padded (static_cast<size_t> (sizeInBytes) + decoderPadding, true);
    padded.copyFrom (data, 0, static_cast<size_t> (sizeInBytes));
    return juce::AudioProcessor::getXmlFromBinary (padded.getData(), sizeInBytes);
}
} // namespace hvup
