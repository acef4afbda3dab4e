/*
 * Opens audio files through libsndfile, refuses what the upmix cannot take and streams the rest as
 * one float array per channel. Both entry points go through the same checked open: one turns its
 * result into a source that keeps the file open, the other copies the header facts and lets the
 * file close. A null handle is the sign of failure between them, with the cause in the error
 * string. Reading tracks the position, seeks only when asked for another place, and still fails on
 * audio that ends early or is not finite.
 */
#include "renderer/input/ProgrammeSource.h"

#include "renderer/input/AnnouncedLength.h"
#include "renderer/input/InputDescriptor.h"
#include "renderer/input/NonFiniteSamples.h"
#include "renderer/input/W64SampleFormat.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hvup::render
{
namespace
{
struct SndfileCloser
{
    void operator() (SNDFILE* f) const noexcept { sf_close (f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

juce::String truncationText (juce::int64 announced, juce::int64 held)
{
    return "truncated: header announces " + juce::String (announced) + " frames, file holds " + juce::String (held);
}

/** Bytes of one frame in an uncompressed file; 0 for compressed encodings. */
int bytesPerFrame (const SF_INFO& info)
{
    // Stereo 24-bit PCM gives 3 * 2 = 6. An encoding not listed leaves bytes at 0, and so the
    // product.
    int bytes = 0;
    switch (info.format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            bytes = 1;
            break;
        case SF_FORMAT_PCM_16:
            bytes = 2;
            break;
        case SF_FORMAT_PCM_24:
            bytes = 3;
            break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            bytes = 4;
            break;
        case SF_FORMAT_DOUBLE:
            bytes = 8;
            break;
        default:
            break;
    }
    return bytes * info.channels;
}

juce::String formatName (SNDFILE* file, int format)
{
    // libsndfile looks up one format code per call, so the container and the sample encoding are
    // asked for separately.
    SF_FORMAT_INFO major {};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO sub {};
    sub.format = format & SF_FORMAT_SUBMASK;
    if (sf_command (file, SFC_GET_FORMAT_INFO, &major, sizeof (major)) != 0 || sf_command (file, SFC_GET_FORMAT_INFO, &sub, sizeof (sub)) != 0)
        return "unknown";
    return juce::String (major.name) + ", " + sub.name;
}

/** What the first bytes say the file is, for an error about a file libsndfile refused. */
juce::String containerGuess (const juce::File& file)
{
    juce::MemoryBlock head;
    if (auto in = file.createInputStream())
        in->readIntoMemoryBlock (head, 12);
    const auto text = head.toString();
    if (text.startsWith ("RIFF") || text.startsWith ("RF64"))
        return "WAV";
    // The comparison is case-sensitive, and that is what tells the two apart: W64 opens with
    // lower-case "riff", WAV with capitals.
    if (text.startsWith ("riff"))
        return "W64";
    if (text.startsWith ("FORM"))
        return "AIFF";
    if (text.startsWith ("caff"))
        return "CAF";
    if (text.startsWith ("fLaC"))
        return "FLAC";
    if (text.startsWith ("OggS"))
        return "Ogg";
    return "not an audio file format that can be read (WAV, RF64, W64, AIFF, FLAC, Ogg, Opus, MP3, CAF)";
}

// What openChecked returns. The handle is set only when every check has passed; info may already
// be filled in when one has failed, so callers test the handle.
struct OpenedFile
{
    InputDescriptor descriptor; // closed after the handle that reads it
    SndfilePtr handle;
    SF_INFO info {};
    bool floatBitsAsIntegers = false; // 32-bit float samples that libsndfile takes for integers
};

/** The error for float samples in a W64 extensible header that libsndfile cannot read right. */
juce::String unreadableW64Float (const W64SampleFormat& declared)
{
    return "unsupported: W64 with " + juce::String (declared.bitsPerSample)
        + "-bit float samples in a WAVE_FORMAT_EXTENSIBLE header, which libsndfile misreads; convert it to WAV or FLAC";
}

/** Whether libsndfile reads the samples as what the file declares. A W64 file whose extensible
    header says 32-bit IEEE float reaches libsndfile 1.2.0 as 32-bit integer PCM; its integers
    are then the float samples' bits, read as such. Other float samples it misreads cannot be
    read right: an error. */
bool checkW64SampleFormat (const juce::File& file, OpenedFile& opened, juce::String& error)
{
    const int subFormat = opened.info.format & SF_FORMAT_SUBMASK;
    W64SampleFormat declared;
    // The file's own header is read again only for a W64 file that libsndfile does not already
    // report as float. A file that declares no float samples passes unchanged.
    if ((opened.info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_W64 || subFormat == SF_FORMAT_FLOAT || subFormat == SF_FORMAT_DOUBLE
        || ! readW64SampleFormat (file, declared) || ! declared.ieeeFloat)
        return true;
    // Only this pairing keeps each sample's 32 bits intact in an integer. A declared 64-bit float,
    // for one, falls through to the error.
    if (declared.bitsPerSample == 32 && subFormat == SF_FORMAT_PCM_32)
    {
        opened.floatBitsAsIntegers = true;
        return true;
    }
    error = unreadableW64Float (declared);
    return false;
}

OpenedFile openChecked (const juce::File& file, juce::String& error)
{
    OpenedFile opened;
    // These checks come before the open so that the common mistakes get a plain message of their
    // own.
    if (! file.exists())
    {
        error = "no such file";
        return opened;
    }
    if (file.isDirectory())
    {
        error = "is a folder, not an audio file";
        return opened;
    }
    if (! file.hasReadAccess())
    {
        // hasReadAccess() answers only yes or no, so the system's wording for EACCES is supplied
        // here.
        error = "cannot be read (" + juce::String (std::strerror (EACCES)) + ")";
        return opened;
    }

    auto descriptor = openRegularFile (file, error);
    if (! descriptor.isOpen())
        return opened;
    // SF_FALSE leaves the descriptor's closing to its own object; sf_close would otherwise close
    // it as well. Declared after the descriptor, the handle is also released first on the early
    // returns below.
    SndfilePtr handle (sf_open_fd (descriptor.get(), SFM_READ, &opened.info, SF_FALSE));
    if (handle == nullptr)
    {
        // With no handle to ask, a null one gives the error of the failed open. Code and text are
        // fetched together, before anything else is tried.
        const int code = sf_error (nullptr);
        const juce::String cause = juce::String (sf_strerror (nullptr)).trimCharactersAtEnd (".").toLowerCase();
        W64SampleFormat declared;
        // A refused W64 file may still have a readable format chunk. If that declares extensible
        // float, the error can say so and suggest a conversion, which the general message would
        // not.
        if (code != SF_ERR_SYSTEM && readW64SampleFormat (file, declared) && declared.ieeeFloat && declared.extensible)
            error = unreadableW64Float (declared);
        else if (code == SF_ERR_SYSTEM)
            error = "cannot be read (" + cause + ")";
        else if (code == SF_ERR_UNRECOGNISED_FORMAT)
            error = "unsupported: " + containerGuess (file);
        else
            error = "unsupported: " + containerGuess (file) + " (" + cause + ")";
        return opened;
    }

    const auto& info = opened.info;
    if (info.channels > 2 || info.channels < 1)
    {
        error = juce::String (info.channels) + " channels; the upmix takes a mono or stereo file";
        return opened;
    }
    if (info.samplerate <= 0 || info.samplerate > 1000000)
    {
        error = "has no valid sample rate";
        return opened;
    }

    // libsndfile's log of parsing the header is searched for the length it announced. The buffer
    // starts zeroed and its last byte is held back, so the text always ends in a null.
    std::vector<char> log (16384, 0);
    sf_command (handle.get(), SFC_GET_LOG_INFO, log.data(), static_cast<int> (log.size()) - 1);
    if (const auto announced = announcedFramesBeyondFile (log.data(), bytesPerFrame (info)))
        if (*announced > info.frames)
        {
            error = truncationText (*announced, info.frames);
            return opened;
        }

    // Tested after truncation, so a file whose announced audio is wholly absent is reported as
    // truncated rather than as empty.
    if (info.frames == 0)
    {
        error = "holds no audio (0 frames)";
        return opened;
    }

    if (! checkW64SampleFormat (file, opened, error))
        return opened;

    // Moved in last: each return above leaves opened.handle null, which is how the callers
    // recognise a failure.
    opened.descriptor = std::move (descriptor);
    opened.handle = std::move (handle);
    return opened;
}

// Streams an opened file. The position is the frame libsndfile delivers next, and the two vectors
// are kept between reads to save allocating for each block.
class SoundFileSource final : public ProgrammeSource
{
public:
    explicit SoundFileSource (OpenedFile f)
        : file (std::move (f))
    {}

    int numChannels() const override { return file.info.channels; }
    double sampleRate() const override { return file.info.samplerate; }
    juce::int64 lengthInSamples() const override { return file.info.frames; }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        // A reader that goes straight through never seeks. After a failed seek the position keeps
        // its old value.
        if (start != position)
        {
            if (sf_seek (file.handle.get(), start, SEEK_SET) != start)
            {
                lastError = "cannot seek to frame " + juce::String (start);
                return false;
            }
            position = start;
        }

        const int channels = numChannels();
        interleaved.resize (static_cast<size_t> (numSamples * channels));
        sf_count_t got = 0;
        if (file.floatBitsAsIntegers)
        {
            // The integers are the float samples' bits.
            static_assert (sizeof (int) == sizeof (float));
            integers.resize (interleaved.size());
            // For 32-bit PCM sf_readf_int returns the stored integers unscaled, so their bits
            // survive: 0x3F800000 copied into a float is 1.0. Reading them as float would convert
            // the integer's value instead.
            got = sf_readf_int (file.handle.get(), integers.data(), numSamples);
            std::memcpy (interleaved.data(), integers.data(), integers.size() * sizeof (float));
        }
        else
        {
            got = sf_readf_float (file.handle.get(), interleaved.data(), numSamples);
        }
        // Kept from before the advance, because the non-finite check needs the frame at which this
        // block starts.
        const auto firstFrame = position;
        position += got;
        // The position already includes the frames that did arrive, so it is the count the file
        // really holds: 1000 frames got at position 40960 are reported as 41960.
        if (got < numSamples)
        {
            // A compressed file (FLAC, say) whose stream ends before its header's length.
            lastError = truncationText (file.info.frames, position);
            return false;
        }
        if (const auto bad = findNonFiniteSample (interleaved.data(), numSamples, channels, firstFrame))
        {
            lastError = nonFiniteSampleText (*bad, channels, sampleRate());
            return false;
        }

        // Splits the frames into channels: in stereo, frame 3 of the second channel is at index 3
        // * 2 + 1 = 7.
        for (int c = 0; c < channels; ++c)
        {
            auto* out = destination.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                out[i] = interleaved[static_cast<size_t> (i * channels + c)];
        }
        return true;
    }

    juce::String readError() const override { return lastError; }

private:
    OpenedFile file;
    juce::int64 position = 0;
    std::vector<float> interleaved;
    std::vector<int> integers;
    juce::String lastError;
};
} // namespace

std::unique_ptr<ProgrammeSource> openInputFile (const juce::File& file, juce::String& error)
{
    auto opened = openChecked (file, error);
    if (opened.handle == nullptr)
        return nullptr;
    return std::make_unique<SoundFileSource> (std::move (opened));
}

bool inspectInputFile (const juce::File& file, InputInfo& info, juce::String& error)
{
    auto opened = openChecked (file, error);
    if (opened.handle == nullptr)
        return false;
    // The facts are copied out because opened, and the file with it, closes on return.
    info.numChannels = opened.info.channels;
    info.sampleRate = opened.info.samplerate;
    info.lengthInSamples = opened.info.frames;
    info.formatName = formatName (opened.handle.get(), opened.info.format);
    return true;
}
} // namespace hvup::render
