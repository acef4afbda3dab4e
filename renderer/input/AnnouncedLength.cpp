#include "renderer/input/AnnouncedLength.h"

#include <cstdlib>

namespace hvup::render
{
namespace
{
/** The whole number that follows `key` in `text`, if `key` occurs. */
std::optional<std::int64_t> numberAfter (const std::string& text, const std::string& key)
{
    const auto at = text.find (key);
    if (at == std::string::npos)
        return std::nullopt;
    const char* start = text.c_str() + at + key.size();
    char* end = nullptr;
    const long long value = std::strtoll (start, &end, 10);
    if (end == start)
        return std::nullopt;
    return static_cast<std::int64_t> (value);
}
} // namespace

std::optional<std::int64_t> announcedFramesBeyondFile (const std::string& log, int bytesPerFrame)
{
    // RF64: the length lives in the ds64 chunk.
    if (const auto frames = numberAfter (log, "value from 'ds64' chunk of "))
        return frames;

    // AIFF and AIFC: the COMM chunk counts frames.
    if (const auto frames = numberAfter (log, "Frame count read from 'COMM' chunk ("))
        return frames;

    if (bytesPerFrame <= 0)
        return std::nullopt;

    // WAV: the data chunk's size, followed by what the file really holds.
    const auto line = log.find ("\ndata : ");
    if (line != std::string::npos && log.find ("(should be", line) < log.find ('\n', line + 1))
        if (const auto bytes = numberAfter (log.substr (line), "\ndata : "))
            return *bytes / bytesPerFrame;

    // W64: the riff size is flagged, the data chunk's size (with its 24-byte header) is not.
    constexpr std::int64_t w64ChunkHeaderBytes = 24;
    if (log.find ("riff : ") != std::string::npos && log.find ("(should be") != std::string::npos)
        if (const auto bytes = numberAfter (log, "\ndata : "))
            return (*bytes - w64ChunkHeaderBytes) / bytesPerFrame;

    return std::nullopt;
}
} // namespace hvup::render
