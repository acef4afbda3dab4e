/*
 * Streams float audio into a WAV file whose header is written twice. `open` writes a provisional
 * RIFF header that declares no audio, `write` and `appendSilence` add data behind it and count
 * frames, and `finish` writes the real header over the same bytes. This works because the header's
 * size depends only on the reserved chunk sizes, which are fixed in `open`. A chunk's payload can
 * therefore change until `finish`, but its space cannot. Failing calls return false and leave the
 * reason in `lastError`.
 */
#include "renderer/output/ExtensibleWavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace hvup::render
{
namespace
{
// KSDATAFORMAT_SUBTYPE_PCM (00000001-0000-0010-8000-00aa00389b71) and _IEEE_FLOAT (00000003-...)
// differ only in their first field; this is the rest of the GUID as stored in the file.
constexpr unsigned char subFormatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
constexpr std::uint16_t waveFormatExtensible = 0xfffe;
constexpr std::uint32_t subFormatPcm = 1, subFormatFloat = 3;

// Header: RIFF/RF64 (12) + JUNK/ds64 (8 + 28) + fmt (8 + 40) + data chunk header (8).
constexpr int ds64PayloadBytes = 28;
constexpr int fmtPayloadBytes = 40;

void put16 (unsigned char*& p, std::uint16_t v) noexcept
{
    *p++ = static_cast<unsigned char> (v);
    *p++ = static_cast<unsigned char> (v >> 8);
}

void put32 (unsigned char*& p, std::uint32_t v) noexcept
{
    // Shifting puts the low byte first whatever the host's byte order, as RIFF requires.
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<unsigned char> (v >> (8 * i));
}

void put64 (unsigned char*& p, std::uint64_t v) noexcept
{
    for (int i = 0; i < 8; ++i)
        *p++ = static_cast<unsigned char> (v >> (8 * i));
}

void putTag (unsigned char*& p, const char* tag) noexcept
{
    // Copies exactly four bytes and no terminator, so a shorter tag must be padded with spaces,
    // like "fmt ".
    std::memcpy (p, tag, 4);
    p += 4;
}

/** Rounds to the nearest integer, ties to even, like lrint in the default rounding mode, but
    without a library call: adding 1.5 * 2^52 leaves the integer in the low bits of the double. */
inline std::int32_t roundToInt32 (double x) noexcept
{
    // Between 2^52 and 2^53 doubles lie exactly 1 apart, so the addition itself does the rounding.
    // The extra half of 2^52 keeps the sum in that range for negative x too. The low 32 bits then
    // hold the result in two's complement: 2.5 gives 2, and -3 gives 0xFFFFFFFD. x must fit an
    // int32, which the clipping in `quantise` ensures.
    const double shifted = x + 6755399441055744.0;
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof (bits));
    return static_cast<std::int32_t> (bits);
}

/** x scaled to full scale, clipped and rounded. NaN is written as silence. */
inline std::int32_t quantise (float x, float scale, float lowest, float highest) noexcept
{
    float scaled = x * scale;
    // NaN fails both comparisons and passes through unchanged, to be caught by the self-comparison
    // in the return.
    scaled = scaled < lowest ? lowest : scaled;
    scaled = scaled > highest ? highest : scaled;
    return scaled == scaled ? roundToInt32 (scaled) : 0;
}
} // namespace

int bitsPerSample (SampleFormat format) noexcept
{
    switch (format)
    {
        case SampleFormat::int16:
            return 16;
        case SampleFormat::int24:
            return 24;
        case SampleFormat::float32:
            return 32;
    }
    return 24;
}

ExtensibleWavWriter::~ExtensibleWavWriter()
{
    abandon();
}

bool ExtensibleWavWriter::fail (const char* what)
{
    // Callers clear errno before the operation, so a failure that sets none is reported as EIO
    // instead of as some earlier error.
    lastError = std::string (what) + ": " + std::strerror (errno != 0 ? errno : EIO);
    return false;
}

bool ExtensibleWavWriter::open (const std::string& path, const WavLayout& newLayout, std::vector<WavChunk> chunks)
{
    abandon();
    layout = newLayout;
    frames = 0;
    lastError.clear();
    extraChunks = std::move (chunks);
    for (auto& chunk : extraChunks)
    {
        // Chunks keep an even size, so that no pad byte follows any of them.
        chunk.reservedBytes = std::max (chunk.reservedBytes, chunk.payload.size());
        // An odd size grows by one: a 5-byte payload with nothing reserved gets 6 bytes, the last
        // one filled with `fill`.
        chunk.reservedBytes += chunk.reservedBytes & 1;
    }

    errno = 0;
    file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return fail ("cannot create the file");

    // Large stdio buffer: the audio arrives in blocks of a few kilobytes.
    std::setvbuf (file, nullptr, _IOFBF, 1 << 20);
    // Also leaves the file position at the first audio byte, where `write` continues.
    return writeHeader (false);
}

bool ExtensibleWavWriter::replaceChunk (const std::string& id, std::vector<unsigned char> payload)
{
    for (auto& chunk : extraChunks)
        if (chunk.id == id && payload.size() <= chunk.reservedBytes)
        {
            // Only memory changes here; the bytes reach the file when `finish` rewrites the
            // header.
            chunk.payload = std::move (payload);
            return true;
        }
    lastError = "no room for the " + id + " chunk";
    return false;
}

std::uint64_t ExtensibleWavWriter::headerSize() const noexcept
{
    // Counts reserved sizes, not payload sizes, so `replaceChunk` cannot move the audio. One
    // 6-byte chunk gives 104 + 8 + 6 = 118.
    std::uint64_t bytes = headerBytes;
    for (const auto& chunk : extraChunks)
        bytes += 8 + chunk.reservedBytes;
    return bytes;
}

bool ExtensibleWavWriter::writeHeader (bool rf64)
{
    const auto bytesPerSample = static_cast<std::uint32_t> (bitsPerSample (layout.format) / 8);
    const auto blockAlign = bytesPerSample * static_cast<std::uint32_t> (layout.numChannels);
    const std::uint64_t dataBytes = frames * blockAlign;
    const std::uint64_t padding = dataBytes & 1;
    // The RIFF size leaves out the first 8 bytes (tag and size field) but includes the pad byte,
    // which the data chunk's own size omits.
    const std::uint64_t riffSize = headerSize() - 8 + dataBytes + padding;

    std::vector<unsigned char> header (static_cast<size_t> (headerSize()));
    unsigned char* p = header.data();

    putTag (p, rf64 ? (layout.bw64 ? "BW64" : "RF64") : "RIFF");
    // All ones tells the reader to take the 64-bit size from ds64 instead.
    put32 (p, rf64 ? 0xffffffffu : static_cast<std::uint32_t> (riffSize));
    putTag (p, "WAVE");

    // Both variants take the same 28 payload bytes, so choosing RF64 at the end shifts nothing
    // after them.
    putTag (p, rf64 ? "ds64" : "JUNK");
    put32 (p, ds64PayloadBytes);
    if (rf64)
    {
        put64 (p, riffSize);
        put64 (p, dataBytes);
        put64 (p, frames); // sample count
        put32 (p, 0);      // no table entries
    }
    else
    {
        std::memset (p, 0, ds64PayloadBytes);
        p += ds64PayloadBytes;
    }

    putTag (p, "fmt ");
    put32 (p, fmtPayloadBytes);
    put16 (p, waveFormatExtensible);
    put16 (p, static_cast<std::uint16_t> (layout.numChannels));
    put32 (p, layout.sampleRate);
    put32 (p, layout.sampleRate * blockAlign);
    put16 (p, static_cast<std::uint16_t> (blockAlign));
    put16 (p, static_cast<std::uint16_t> (8 * bytesPerSample));
    // 2 bytes of valid bits, 4 of channel mask and 16 of sub-format GUID.
    put16 (p, 22); // size of the extension
    put16 (p, static_cast<std::uint16_t> (8 * bytesPerSample));
    put32 (p, layout.channelMask);
    put32 (p, layout.format == SampleFormat::float32 ? subFormatFloat : subFormatPcm);
    std::memcpy (p, subFormatTail, sizeof (subFormatTail));
    p += sizeof (subFormatTail);

    for (const auto& chunk : extraChunks)
    {
        putTag (p, chunk.id.c_str());
        put32 (p, static_cast<std::uint32_t> (chunk.reservedBytes));
        p = std::copy (chunk.payload.begin(), chunk.payload.end(), p);
        p = std::fill_n (p, chunk.reservedBytes - chunk.payload.size(), chunk.fill);
    }

    putTag (p, "data");
    put32 (p, rf64 ? 0xffffffffu : static_cast<std::uint32_t> (dataBytes));

    errno = 0;
    // When called from `finish` this overwrites the start of a file that already holds audio, so
    // the header must have the same length as the provisional one.
    if (std::fseek (file, 0, SEEK_SET) != 0 || std::fwrite (header.data(), 1, header.size(), file) != header.size())
        return fail ("cannot write the header");
    return true;
}

bool ExtensibleWavWriter::write (const float* const* channels, int numFrames)
{
    if (file == nullptr)
    {
        lastError = "the file is not open";
        return false;
    }
    if (numFrames <= 0)
        return true;

    const int bytesPerSample = bitsPerSample (layout.format) / 8;
    const auto bytes = static_cast<size_t> (numFrames) * static_cast<size_t> (layout.numChannels) * static_cast<size_t> (bytesPerSample);
    // The buffer is kept between calls, so blocks of equal size allocate only once.
    interleaved.resize (bytes);
    unsigned char* out = interleaved.data();

    const int numChannels = layout.numChannels;
    switch (layout.format)
    {
        case SampleFormat::int16:
            // Full scale is 2^15, one step more than the largest positive value: 1.0 scales to
            // 32768 and clips to 32767, while -1.0 fits as -32768.
            for (int i = 0; i < numFrames; ++i)
                for (int c = 0; c < numChannels; ++c)
                    put16 (out, static_cast<std::uint16_t> (quantise (channels[c][i], 32768.0f, -32768.0f, 32767.0f)));
            break;
        case SampleFormat::int24:
            for (int i = 0; i < numFrames; ++i)
                for (int c = 0; c < numChannels; ++c)
                {
                    // The unsigned cast keeps the two's complement bits, so -1 is stored as FF FF
                    // FF.
                    const auto v = static_cast<std::uint32_t> (quantise (channels[c][i], 8388608.0f, -8388608.0f, 8388607.0f));
                    *out++ = static_cast<unsigned char> (v);
                    *out++ = static_cast<unsigned char> (v >> 8);
                    *out++ = static_cast<unsigned char> (v >> 16);
                }
            break;
        case SampleFormat::float32:
            for (int i = 0; i < numFrames; ++i)
                for (int c = 0; c < numChannels; ++c)
                {
                    std::uint32_t v;
                    // The bits are copied unchanged: float files keep values beyond full scale,
                    // and NaN.
                    std::memcpy (&v, channels[c] + i, 4);
                    put32 (out, v);
                }
            break;
    }

    errno = 0;
    if (std::fwrite (interleaved.data(), 1, bytes, file) != bytes)
        return fail ("cannot write the audio data");
    frames += static_cast<std::uint64_t> (numFrames);
    return true;
}

bool ExtensibleWavWriter::appendSilence (std::uint64_t numFrames)
{
    if (file == nullptr)
    {
        lastError = "the file is not open";
        return false;
    }
    if (numFrames == 0)
        return true;

    // Seeking past the end and writing the last zero byte leaves the rest as a hole.
    const auto bytes = numFrames * static_cast<std::uint64_t> (bitsPerSample (layout.format) / 8 * layout.numChannels);
    // Ten stereo 24-bit frames are 60 bytes: seek 59 ahead, then write one. The position ends up
    // just behind the silence, ready for more audio.
    errno = 0;
    if (std::fflush (file) != 0 || ::fseeko (file, static_cast<off_t> (bytes - 1), SEEK_CUR) != 0 || std::fputc (0, file) == EOF)
        return fail ("cannot write the audio data");
    frames += numFrames;
    return true;
}

bool ExtensibleWavWriter::finish()
{
    if (file == nullptr)
    {
        lastError = "the file is not open";
        return false;
    }

    const auto blockAlign = static_cast<std::uint64_t> (bitsPerSample (layout.format) / 8 * layout.numChannels);
    const std::uint64_t dataBytes = frames * blockAlign;
    errno = 0;
    // An odd data size, such as one mono 24-bit frame of 3 bytes, needs a pad byte. It must come
    // before `writeHeader`, which moves the position back to the start.
    if ((dataBytes & 1) != 0 && std::fputc (0, file) == EOF)
        return fail ("cannot write the audio data");

    // The same sum as `riffSize` in `writeHeader`. Without extra chunks it is 96 plus the audio,
    // so at the default limit 4294967200 bytes of audio is the first even size to need RF64.
    const bool rf64 = headerSize() - 8 + dataBytes + (dataBytes & 1) > riffLimitBytes;
    if (! writeHeader (rf64))
        return false;

    errno = 0;
    // Buffered audio may reach the system only now, so a full disk can show up here although every
    // `write` returned true.
    if (std::fflush (file) != 0)
        return fail ("cannot write the audio data");

    std::FILE* closing = file;
    // Cleared before closing, because a stream may not be closed again even when fclose fails, and
    // the destructor would otherwise do so.
    file = nullptr;
    errno = 0;
    if (std::fclose (closing) != 0)
        return fail ("cannot close the file");
    return true;
}

void ExtensibleWavWriter::abandon() noexcept
{
    if (file != nullptr)
        std::fclose (file);
    // Makes a second call harmless, such as the destructor's after an explicit `abandon`.
    file = nullptr;
}
} // namespace hvup::render
