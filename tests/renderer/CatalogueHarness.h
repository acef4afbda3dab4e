#pragma once

// A catalogue in the scratch folder: short generated programmes at mixed rates, mono and
// stereo, a CSV manifest over them, and the renderer run as one or several workers.
#include "RendererHarness.h"

namespace rendertest
{
/** One manifest line as the test writes it. */
struct CatalogueLine
{
    std::string input, output;                  // as written in the manifest (relative to its folder)
    std::string preset, separation, outputGain; // empty cells keep the defaults
};

class CatalogueTest : public RendererTest
{
protected:
    /** Writes `count` programmes in/t01.wav ... (rates cycling through 44.1, 48 and 96 kHz, mono
        and stereo alternating, 1 to 1.5 s) and their manifest lines, a few of which set a preset or
        parameters; `badLine` (1-based job number, 0 for none) names a missing input. */
    std::vector<CatalogueLine> makeCatalogue (int count, int badLine = 0)
    {
        juce::File (path ("in")).createDirectory();
        std::vector<CatalogueLine> lines;
        for (int i = 1; i <= count; ++i)
        {
            const auto name = std::string (i < 10 ? "t0" : "t") + std::to_string (i);
            CatalogueLine line { "in/" + name + ".wav", "out/" + name + "-714.wav", {}, {}, {} };
            if (i == badLine)
                line.input = "in/missing.wav";
            else
                writeCatalogueInput (i, i);
            if (i % 4 == 1)
                line.preset = "Wide Cinematic";
            if (i % 3 == 2)
                line.separation = std::to_string (20 + 7 * i);
            if (i % 5 == 3)
                line.outputGain = "-3 dB";
            lines.push_back (line);
        }
        return lines;
    }

    /** Writes the programme of job `i` (1-based) of makeCatalogue, its noise drawn from `seed`. */
    void writeCatalogueInput (int i, int seed)
    {
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        const double rate = rates[i % 3];
        const auto name = std::string (i < 10 ? "in/t0" : "in/t") + std::to_string (i) + ".wav";
        writeProgramme (name, i % 2 == 0 ? 2 : 1, static_cast<int> (rate * (1.0 + 0.05 * (i % 11))), rate, seed);
    }

    /** Writes the manifest with columns input,output,preset,separation,outputGain. */
    std::string writeManifest (const std::vector<CatalogueLine>& lines, const std::string& name = "manifest.csv")
    {
        std::string text = "input,output,preset,separation,outputGain\n";
        for (const auto& l : lines)
            text += l.input + "," + l.output + "," + l.preset + "," + l.separation + "," + l.outputGain + "\n";
        juce::File (path (name)).replaceWithText (text);
        return path (name);
    }

    /** The same settings as command-line options, for a single render to compare with. */
    static std::string optionsOf (const CatalogueLine& l)
    {
        std::string options;
        if (! l.preset.empty())
            options += " --preset " + quote (l.preset);
        if (! l.separation.empty())
            options += " --set separation=" + quote (l.separation);
        if (! l.outputGain.empty())
            options += " --set " + quote ("outputGain=" + l.outputGain);
        return options;
    }

    /** The renderer with no scheduler variables from the environment of the test run. */
    static std::string cleanProgram (const std::string& variables = {})
    {
        return "env -u JOB_COMPLETION_INDEX -u HALVANE_SHARD_COUNT -u SLURM_ARRAY_TASK_ID -u SLURM_ARRAY_TASK_MIN -u SLURM_ARRAY_TASK_MAX "
               "-u SLURM_ARRAY_TASK_STEP -u SLURM_ARRAY_TASK_COUNT "
            + variables + " " + program();
    }

    static std::string bytesOf (const std::string& file) { return juce::File (file).loadFileAsString().toStdString(); }

    /** The sidecar report of a manifest job's output, parsed. */
    juce::var sidecarOf (const CatalogueLine& line) const { return juce::JSON::parse (juce::File (path (line.output + ".json"))); }

    /** Every hidden temporary file left anywhere under the scratch folder. */
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), true, "*.partial-*", juce::File::findFiles))
            names.push_back (entry.getFile().getFullPathName().toStdString());
        return names;
    }

    static size_t countOccurrences (const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
            ++n;
        return n;
    }
};
} // namespace rendertest
