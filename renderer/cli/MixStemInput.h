// --mix-stems: a mix's stems made ready to render as one song, each with its role's settings.
#pragma once

#include "renderer/cli/CommandLine.h"
#include "renderer/render/RenderJob.h"

namespace hvup::render
{
/** The stems of one song with the settings each renders with, and what the folder held that is
    not a stem. */
struct MixStemInput
{
    juce::File source; // the folder or the list file
    juce::String name;
    std::vector<MixStem> stems;
    juce::StringArray ignored;
    juce::File reference; // --reference, checked: of the stems' duration
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
};

/** Reads the set that --mix-stems names and gives each stem its role (from the list, else from
    its file name) and its settings: the role's preset and settings, then the command line's
    --preset and --set, then the list's preset and parameter columns; a stem whose role makes
    objects in an ADM master renders in Stem mode "Complementary Object" with its direct and
    ambience out of the bed, whatever the settings say, so that the bed and its objects hold it
    once. An error (one line, for exit status 2) when the set is malformed, when --reference
    is not an input of the stems' duration or, for the stores' profile, when the set holds more
    objects than the profile takes. */
bool readMixStemInput (const CommandLine& options, MixStemInput& input, juce::String& error);
} // namespace hvup::render
