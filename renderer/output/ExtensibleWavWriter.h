// Writes WAVE_FORMAT_EXTENSIBLE files (RF64 past 4 GiB) in the renderer's sample formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hvup::render
{
/** Sample formats that the renderer writes. */
enum class SampleFormat
{
    int16,
    int24,
    float32
};

int bitsPerSample (SampleFormat format) noexcept;

/** What one WAV file holds: rate, channel count and the WAVE_FORMAT_EXTENSIBLE speaker mask
    whose set bits name the file's channels in ascending bit order. */
struct WavLayout
{
    std::uint32_t sampleRate = 48000;
    int numChannels = 2;
    std::uint32_t channelMask = 0x3;
    SampleFormat format = SampleFormat::int24;
    bool bw64 = false; // past 4 GiB the file starts "BW64" (ITU-R BS.2088) instead of "RF64"
};

/** A chunk that the writer places between `fmt ` and `data`, such as BW64's `chna` and `axml`.
    Its space is reserved when the file opens (the payload's size, at least `reservedBytes`);
    `replaceChunk` may give it a new payload of up to that size until the file is finished. The
    chunk always declares the reserved size: a shorter payload is padded with `fill`. */
struct WavChunk
{
    std::string id; // four characters
    std::vector<unsigned char> payload;
    std::size_t reservedBytes = 0;
    unsigned char fill = 0;
};

/** A streaming WAV writer that always writes WAVE_FORMAT_EXTENSIBLE with an explicit channel
    mask, and switches to RF64 (EBU Tech 3306) when the file grows past what a RIFF size field
    can hold.

    The header has a fixed size: a 28-byte JUNK chunk sits where RF64's ds64 chunk goes, so
    `finish` can decide between RIFF and RF64 once the length is known and rewrite the header
    in place. Chunks given to `open` follow `fmt ` in the header, in their order. Samples arrive as float channels and are interleaved here; integer formats are
    rounded to the nearest step and clipped to full scale.

    The renderer reads its input through libsndfile but writes with this class, because
    libsndfile 1.2.0 cannot write the same file. Its channel map gives the same mask (0x2D63F)
    and its RF64 writer can fall back to RIFF, but (checked on 12-channel files):
    - it adds a 12-byte fact chunk to every WAVE_FORMAT_EXTENSIBLE file, a PAD chunk to float
      files, and reserves a 24-byte (not 28-byte) JUNK chunk for RF64's ds64, so the audio
      starts at byte 80 (integer), 192 (float) or 112 (RF64-capable) instead of 104;
    - it converts float to 16 and 24 bits by scaling to 0x7FFFFFFF and shifting, not by
      rounding x * 2^(bits-1): -0.9 becomes -7549748 at 24 bits where rounding gives -7549747.
    Files written through it would differ from earlier renders byte for byte and in their
    samples, so it is used for none of the three sample formats. */
class ExtensibleWavWriter
{
public:
    /** The largest value of a RIFF size field (the file's length less 8 bytes). */
    static constexpr std::uint64_t defaultRiffLimitBytes = 0xffffffffull;

    ExtensibleWavWriter() = default;
    ~ExtensibleWavWriter();
    ExtensibleWavWriter (const ExtensibleWavWriter&) = delete;
    ExtensibleWavWriter& operator= (const ExtensibleWavWriter&) = delete;

    /** Creates (or truncates) the file and writes a provisional header, with `chunks` between
        `fmt ` and `data`. */
    bool open (const std::string& path, const WavLayout& layout, std::vector<WavChunk> chunks = {});

    /** Gives the chunk `id` a new payload, written with the final header; false (and the old
        payload kept) when there is no such chunk or the payload exceeds its reserved space. */
    bool replaceChunk (const std::string& id, std::vector<unsigned char> payload);

    /** Appends numFrames frames; channels[c] points to numFrames samples of channel c. */
    bool write (const float* const* channels, int numFrames);

    /** Appends numFrames frames of digital silence (zero bytes in every sample format) without
        converting anything: on a file system with sparse files the span is a hole that reads
        as zeros, so a test can make a file past 4 GiB in moments. */
    bool appendSilence (std::uint64_t numFrames);

    /** Writes the final header, flushes and closes. The file is complete only if this
        returns true. */
    bool finish();

    /** Closes without finishing (the caller deletes the file). */
    void abandon() noexcept;

    /** Why the last call failed, e.g. "No space left on device". */
    const std::string& error() const noexcept { return lastError; }

    std::uint64_t framesWritten() const noexcept { return frames; }

    /** A file whose RIFF size (length less 8 bytes) would exceed this is written as RF64.
        Lowered by tests to exercise RF64 with small files. */
    void setRiffLimitBytes (std::uint64_t bytes) noexcept { riffLimitBytes = bytes; }

    /** The header's size without extra chunks: where the audio starts in a plain file. */
    static constexpr int headerBytes = 104;

private:
    bool writeHeader (bool rf64);
    std::uint64_t headerSize() const noexcept;
    bool fail (const char* what);

    std::FILE* file = nullptr;
    WavLayout layout;
    std::uint64_t frames = 0;
    std::uint64_t riffLimitBytes = defaultRiffLimitBytes;
    std::vector<unsigned char> interleaved;
    std::vector<WavChunk> extraChunks;
    std::string lastError;
};
} // namespace hvup::render
