// How sidecars and worker summaries record a job's files: relative to the manifest's folder, so
// that a catalogue keeps its state when it moves (mounted at /catalogue in a container, at
// /data/catalogue on a host).
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** `file` as recorded: its path from `manifestFolder` ("out/song-714.wav", "../masters/a.wav"). */
inline juce::String recordedPath (const juce::File& file, const juce::File& manifestFolder)
{
    return file.getRelativePathFrom (manifestFolder);
}

/** The file a recorded path names; an absolute one (as earlier versions recorded) stands as it is. */
inline juce::File recordedFile (const juce::String& path, const juce::File& manifestFolder)
{
    return manifestFolder.getChildFile (path);
}
} // namespace hvup::render
