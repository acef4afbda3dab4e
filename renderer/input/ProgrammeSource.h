// The audio to upmix: an audio file read with libsndfile, or the demo programme.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace hvup::render
{
/** Where the audio to upmix comes from: an audio file or the built-in demo programme. */
class ProgrammeSource
{
public:
    virtual ~ProgrammeSource() = default;

    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    virtual juce::int64 lengthInSamples() const = 0;

    /** Reads numSamples from position start into the first channels of destination. */
    virtual bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) = 0;

    /** Why the last read failed, in one line; empty for a plain read error. */
    virtual juce::String readError() const { return {}; }
};

/** What an input file holds, found from its header alone. */
struct InputInfo
{
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    juce::String formatName;
};

/** Opens an input file through libsndfile (SoundFileInput.cpp): WAV (8/16/24/32-bit integer,
    32/64-bit float, WAVE_FORMAT_EXTENSIBLE), RF64, W64, AIFF/AIFC, FLAC, Ogg Vorbis, Opus, MP3
    and CAF. Only what the upmix can take passes: a regular file (not a pipe or a device; see
    openRegularFile), mono or stereo, a positive sample rate, at least one frame, as much audio
    as the header announces, samples read as what the file declares (a W64 file of 32-bit
    float samples in a WAVE_FORMAT_EXTENSIBLE header, which libsndfile takes for integers, is
    read as float). On failure, returns null and sets `error` to the cause in one line,
    without the file name ("3 channels; ...", "truncated: header announces N frames, file
    holds M", "unsupported: ..."). A read fails at the first NaN or infinite sample, with
    its place in readError(). */
std::unique_ptr<ProgrammeSource> openInputFile (const juce::File& file, juce::String& error);

/** The same checks, keeping only the header facts (so a long batch keeps no files open). */
bool inspectInputFile (const juce::File& file, InputInfo& info, juce::String& error);

/** The built-in demo programme. */
std::unique_ptr<ProgrammeSource> makeDemoSource();
} // namespace hvup::render
