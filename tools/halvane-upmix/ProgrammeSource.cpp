/*
 * Serves audio through one interface, either from an opened file or from a generated buffer held
 * in memory. Both file entry points go through openReader, so inspecting a file and opening it
 * apply the same checks and give the same messages. A refused file yields false or null, with the
 * reason in error.
 */
#include "ProgrammeSource.h"

#include "DemoProgramme.h"

#include <cerrno>
#include <cstring>

namespace hvup::render
{
namespace
{
// The smallest header a WAV file can have: RIFF, fmt and data chunk headers.
constexpr juce::int64 smallestWavHeaderBytes = 44;

class FileSource final : public ProgrammeSource
{
public:
    explicit FileSource (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

    int numChannels() const override { return static_cast<int> (reader->numChannels); }
    double sampleRate() const override { return reader->sampleRate; }
    juce::int64 lengthInSamples() const override { return reader->lengthInSamples; }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        // The two flags choose the reader's left and right channels; the right one is asked for
        // only if the file has it.
        return reader->read (&destination, 0, numSamples, start, true, numChannels() > 1);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
};

class BufferSource final : public ProgrammeSource
{
public:
    BufferSource (juce::AudioBuffer<float> b, double sampleRateHz) : buffer (std::move (b)), rate (sampleRateHz) {}

    int numChannels() const override { return buffer.getNumChannels(); }
    double sampleRate() const override { return rate; }
    juce::int64 lengthInSamples() const override { return buffer.getNumSamples(); }

    // No range is checked here: start and numSamples must stay within lengthInSamples, and the
    // destination needs at least as many channels as the buffer. Casting start to int loses
    // nothing in that range, since the length is an int itself.
    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            destination.copyFrom (c, 0, buffer, c, static_cast<int> (start), numSamples);
        return true;
    }

private:
    juce::AudioBuffer<float> buffer;
    double rate;
};

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::String& error)
{
    if (! file.exists())
    {
        error = "no such file";
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = "is a folder, not an audio file";
        return nullptr;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        // errno describes the failed open only until another call changes it, so it is read at
        // once.
        error = "cannot be read (" + juce::String (std::strerror (errno)) + ")";
        return nullptr;
    }

    juce::AudioFormatManager formats;
    // The manager takes ownership of each format; true marks WAV as the default one.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "not a WAV, AIFF or FLAC file, or corrupt";
        return nullptr;
    }

    if (reader->numChannels > 2)
    {
        error = juce::String (reader->numChannels) + " channels; the upmix takes a mono or stereo file";
        return nullptr;
    }
    // Written as a negated comparison so that a nan rate is refused as well.
    if (! (reader->sampleRate > 0.0) || reader->sampleRate > 1.0e6)
    {
        error = "has no valid sample rate";
        return nullptr;
    }

    // JUCE's WAV reader trusts the data chunk's size and reads silence past the end of a
    // truncated file; such a file is refused instead.
    const bool uncompressed = reader->getFormatName() != juce::FlacAudioFormat().getFormatName();
    // One second of 24-bit stereo at 48 kHz announces 48000 * 2 * 3 = 288000 bytes, so with the 44
    // header bytes a file under 288044 bytes is refused. FLAC is left out because its data is
    // normally smaller than the samples it decodes to.
    const auto announcedBytes = reader->lengthInSamples * static_cast<juce::int64> (reader->numChannels) * static_cast<juce::int64> (reader->bitsPerSample / 8);
    if (uncompressed && announcedBytes + smallestWavHeaderBytes > file.getSize() && reader->lengthInSamples > 0)
    {
        error = "truncated or corrupt: the header announces " + juce::String (reader->lengthInSamples) + " samples but the file is "
                + juce::String (file.getSize()) + " bytes long";
        return nullptr;
    }
    return reader;
}
} // namespace

std::unique_ptr<ProgrammeSource> openInputFile (const juce::File& file, juce::String& error)
{
    auto reader = openReader (file, error);
    if (reader == nullptr)
        return nullptr;
    return std::make_unique<FileSource> (std::move (reader));
}

// info is filled only on success and stays as it was otherwise; the reader lives no longer than
// the call.
bool inspectInputFile (const juce::File& file, InputInfo& info, juce::String& error)
{
    auto reader = openReader (file, error);
    if (reader == nullptr)
        return false;
    info.numChannels = static_cast<int> (reader->numChannels);
    info.sampleRate = reader->sampleRate;
    info.lengthInSamples = reader->lengthInSamples;
    info.formatName = reader->getFormatName();
    return true;
}

std::unique_ptr<ProgrammeSource> makeDemoSource()
{
    return std::make_unique<BufferSource> (makeDemoProgramme(), demoSampleRate);
}
} // namespace hvup::render
