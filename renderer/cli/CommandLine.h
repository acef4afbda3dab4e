// The command line: its options, the parser with its errors, and the --help text.
#pragma once

#include "renderer/output/AdmMaster.h"
#include "renderer/output/ExtensibleWavWriter.h"
#include "renderer/render/Normalisation.h"
#include "renderer/render/ParameterSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace hvup::render
{
/** Everything the command line asks for. */
struct CommandLine
{
    juce::StringArray inputs;
    juce::String mixStems;  // --mix-stems FOLDER|LIST.csv: one song from its stems, in place of inputs
    juce::String reference; // --reference MASTER: the stereo master the stems add up to
    juce::String output;    // -o: a file for one input, a folder for several
    SampleFormat format = SampleFormat::int24;
    bool stems = false;
    bool adm = false;                           // --adm: each bed is an ADM BWF master
    AdmProfile admProfile = AdmProfile::bs2076; // --adm-profile atmos: the stores' master
    std::optional<double> outputRate;           // --rate, or 48 kHz for the stores' master
    StemObjectPositions objectPositions;        // --object-position, over the defaults
    juce::StringArray objectPositionsGiven;     // the stems named by --object-position
    juce::String preset;                        // --preset NAME or index; empty: none
    juce::Array<Assignment> assignments;        // in command-line order
    int jobs = 0;                               // 0: one per core
    bool quiet = false;
    bool force = false;
    juce::String reportPath;
    juce::String reportHtmlPath;                       // --report-html: a page for one render, a folder for several; the index of a merge
    std::optional<NormalisationRequest> normalisation; // --loudness-target, --true-peak-max
    bool measureLoudness = false;                      // --loudness
    bool listParameters = false;
    bool listPresets = false;
    bool help = false;
    bool version = false;
    juce::String manifest;     // --manifest FILE: the jobs of a CSV manifest
    juce::String shard;        // --shard INDEX/COUNT
    juce::String shardCount;   // --shard-count N, with JOB_COMPLETION_INDEX
    juce::String summaryDir;   // --summary-dir DIR: this worker's JSON Lines summary
    juce::String mergeReports; // --merge-reports DIR: the workers' summaries to combine
};

struct ParsedCommandLine
{
    CommandLine options;
    juce::String error; // empty when the command line is valid
};

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();
} // namespace hvup::render
