// The file names of QC pages that share a folder: readable, never hidden, and never two alike.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** A page name that no other path's page takes: the file name of `path` without its extension,
    kept to characters safe in a link, and a hash of the whole path ("song-0123456789abcdef.html"). */
juce::String uniquePageName (const juce::String& path);

/** The pages of several inputs, in their order: each input's file name and ".html"
    ("song.wav.html"); inputs whose file names are alike (the same name in two folders) take
    uniquePageName instead, so that no page hides another. A name never starts with a dot. */
juce::StringArray pageNamesFor (const juce::StringArray& inputPaths);
} // namespace hvup::render
