#include "renderer/input/W64SampleFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hvup::render
{
namespace
{
// W64 names its chunks by GUID: RIFF's four characters, then twelve fixed bytes.
constexpr unsigned char riffGuid[16] = { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
constexpr unsigned char waveGuid[16] = { 'w', 'a', 'v', 'e', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
constexpr unsigned char fmtGuid[16] = { 'f', 'm', 't', ' ', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
constexpr int chunkHeaderBytes = 24; // GUID and a 64-bit size that counts the header too
constexpr std::uint16_t formatIeeeFloat = 3, formatExtensible = 0xfffe;

std::uint64_t little (const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}
} // namespace

bool readW64SampleFormat (const juce::File& file, W64SampleFormat& format)
{
    juce::FileInputStream in (file);
    unsigned char header[40];
    if (! in.openedOk() || in.read (header, 40) != 40 || std::memcmp (header, riffGuid, 16) != 0
        || std::memcmp (header + 24, waveGuid, 16) != 0)
        return false;

    // The format chunk comes first in practice, but any chunks before it are skipped; each
    // chunk starts on an eight-byte boundary.
    for (int chunk = 0; chunk < 64; ++chunk)
    {
        unsigned char chunkHeader[chunkHeaderBytes];
        if (in.read (chunkHeader, chunkHeaderBytes) != chunkHeaderBytes)
            return false;
        const auto size = little (chunkHeader + 16, 8);
        if (size < chunkHeaderBytes)
            return false;
        if (std::memcmp (chunkHeader, fmtGuid, 16) != 0)
        {
            if (! in.setPosition (in.getPosition() + static_cast<juce::int64> ((size - chunkHeaderBytes + 7) & ~7ull)))
                return false;
            continue;
        }

        unsigned char fmt[40] {};
        const auto payload = static_cast<int> (std::min<std::uint64_t> (size - chunkHeaderBytes, sizeof (fmt)));
        if (payload < 16 || in.read (fmt, payload) != payload)
            return false;
        const auto tag = static_cast<std::uint16_t> (little (fmt, 2));
        format.bitsPerSample = static_cast<int> (little (fmt + 14, 2));
        format.extensible = tag == formatExtensible && payload >= 40;
        // The extensible sub-format GUID's first field is the format tag it stands for.
        format.ieeeFloat = tag == formatIeeeFloat || (format.extensible && little (fmt + 24, 4) == formatIeeeFloat);
        return true;
    }
    return false;
}
} // namespace hvup::render
