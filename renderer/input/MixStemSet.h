// A mix's stems as the engineer hands them over: a folder of audio files, or a CSV list that
// names them, each stem checked from its header before anything renders.
#pragma once

#include "renderer/input/ProgrammeSource.h"

#include <vector>

namespace hvup::render
{
/** One stem: its file, its header facts and, from a list file, the other columns of its line
    (role, preset, direct, ambience, parameter IDs) by column name, empty cells left out. */
struct MixStemFile
{
    juce::File file;
    int lineNumber = 0; // in the list file; 0 for a stem found in a folder
    juce::StringPairArray columns;
    InputInfo info;
};

/** The stems of one song, all mono or stereo, of one rate and one length; or why not. */
struct MixStemSet
{
    juce::File source; // the folder or the list file
    juce::String name; // the song's name: the folder's, or the list file's without extension
    std::vector<MixStemFile> stems;
    juce::StringArray ignored; // files of the folder that are not audio by their name (notes, artwork)
    juce::String error;        // one line, naming the file it is about; empty when the set is good
};

/** Reads a folder (its audio files by name, in name order; hidden files and files whose
    extension is not an audio format's are ignored) or a CSV list (a header that starts with
    "file", paths relative to the list's folder) and checks every stem as an input is checked,
    then that they share one rate and one length in samples. */
MixStemSet readMixStemSet (const juce::File& folderOrList);
} // namespace hvup::render
