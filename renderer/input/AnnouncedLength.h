// The length a truncated file's header announces, read from libsndfile's log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hvup::render
{
/** How many frames a file's header announces when that is more than the file holds.

    libsndfile trims the length of a truncated WAV, RF64, W64 or AIFF file to the audio that
    is actually there and notes the header's own figure in its log ("data : 288000 (should
    be 149898)", "value from 'ds64' chunk of 48000", "Frame count read from 'COMM' chunk
    (48000)"). This reads that figure back from the log text; `bytesPerFrame` converts a
    data chunk's byte count to frames. Empty when the log reports no shortfall. */
std::optional<std::int64_t> announcedFramesBeyondFile (const std::string& log, int bytesPerFrame);
} // namespace hvup::render
