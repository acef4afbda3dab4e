// What a W64 file's own format chunk says about its samples, for the W64 files that
// libsndfile reads with the wrong sample format.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** The samples a W64 file's format chunk declares. */
struct W64SampleFormat
{
    bool extensible = false; // WAVE_FORMAT_EXTENSIBLE
    bool ieeeFloat = false;  // the format (or the extensible sub-format) is IEEE float
    int bitsPerSample = 0;
};

/** Reads the format chunk of a Sony Wave64 file; false when the file is not W64 or has no
    readable format chunk. libsndfile 1.2.0 takes the sub-format of a W64 WAVE_FORMAT_EXTENSIBLE
    header to be integer PCM whatever it says, so 32-bit float samples arrive as 32-bit integers:
    the renderer asks the file itself. */
bool readW64SampleFormat (const juce::File& file, W64SampleFormat& format);
} // namespace hvup::render
