// Text outputs (the JSON report, sidecars, QC pages, catalogue reports) written whole and put in
// place the way the audio is: every byte checked and synced before the file gets its name.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** Writes `text` as `target` through a PendingOutput: the file appears complete or not at all,
    replacing an existing one only with `replace`. False with `error` set (e.g. "cannot write the
    file: No space left on device") when any byte could not be written, synced or put in place. */
bool writeTextFile (const juce::File& target, const juce::String& text, bool replace, juce::String& error);

/** Writes all `size` bytes to `fd`, going on after a short write; false with errno set when one
    fails. */
bool writeAllBytes (int fd, const char* data, size_t size);
} // namespace hvup::render
