// Reading a catalogue manifest (CSV): one render job a line.
#pragma once

#include "renderer/cli/CommandLine.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render
{
/** One line of a catalogue manifest: a file to upmix, where its render goes and the settings that
    this line adds to the command line's. */
struct ManifestJob
{
    int lineNumber = 0;                  // in the manifest file, the header being line 1
    juce::File input, output;            // relative paths resolved against the manifest's folder
    juce::String preset;                 // empty: the command line's --preset, if any
    juce::Array<Assignment> assignments; // the parameter columns that are not empty
};

/** The jobs of a manifest, or every malformed line with its cause. */
struct Manifest
{
    juce::File file;
    std::vector<ManifestJob> jobs;
    juce::StringArray errors; // "FILE:LINE: cause", one per malformed line
};

/** Reads a CSV manifest: a header `input,output` followed by optional columns `preset` and
    parameter IDs (checked later, against the processor), then one job per line. Fields may be
    double-quoted ("" is a quote inside one); blank lines are skipped. */
Manifest readManifest (const juce::File& file);
} // namespace hvup::render
