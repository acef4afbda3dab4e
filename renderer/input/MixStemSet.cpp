/*
 * Builds the set of stems of one mix from either a folder or a CSV list, then checks that the
 * stems fit together. Both readers fill the same MixStemSet and report failure through its
 * `error`, which stops at the first problem found. The header check runs only when that text is
 * still empty. Stems gathered before a failure stay in the set, so `error` has to be looked at
 * before `stems` is used.
 */
#include "renderer/input/MixStemSet.h"

#include "renderer/input/CsvLine.h"

namespace hvup::render
{
namespace
{
/** The extensions of the formats an input may have; anything else in a stem folder (a PDF of
    the track sheet, the artwork, a text file) is not a stem. */
bool hasAudioExtension (const juce::File& file)
{
    static const juce::StringArray extensions { ".wav", ".wave", ".bwf", ".rf64", ".w64", ".aif", ".aiff", ".aifc", ".flac",
                                                ".ogg", ".oga", ".opus", ".mp3", ".caf" };
    return extensions.contains (file.getFileExtension().toLowerCase());
}

juce::String namesOf (const std::vector<MixStemFile>& stems)
{
    juce::StringArray names;
    for (const auto& stem : stems)
        names.add (stem.file.getFileName());
    return names.joinIntoString (", ");
}

void readFolder (MixStemSet& set)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (set.source, false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        files.add (entry.getFile());
    // Directory iteration has no guaranteed order; sorting keeps the stem order the same from run
    // to run.
    files.sort();
    for (const auto& file : files)
    {
        // Line number 0 marks a stem that came from a folder; checkStems relies on it to choose
        // its message.
        if (hasAudioExtension (file))
            set.stems.push_back ({ file, 0, {}, {} });
        else
            set.ignored.add (file.getFileName());
    }
    if (set.stems.empty())
        set.error = set.source.getFullPathName() + ": no audio files in the folder"
            + (set.ignored.isEmpty() ? juce::String() : " (ignored: " + set.ignored.joinIntoString (", ") + ")");
}

void readList (MixStemSet& set)
{
    const auto where = [&] (int line) { return set.source.getFullPathName() + ":" + juce::String (line) + ": "; };
    juce::StringArray lines;
    lines.addLines (set.source.loadFileAsString());
    // A byte order mark left in front would make the first column name differ from "file".
    if (lines.size() > 0 && lines[0].startsWithChar (static_cast<juce::juce_wchar> (0xfeff)))
        lines.set (0, lines[0].substring (1));

    juce::StringArray header;
    juce::String error;
    if (lines.isEmpty() || ! splitCsvLine (lines[0], header, error) || header.isEmpty() || header[0].trim() != "file")
    {
        set.error = where (1) + "the header must start with \"file\" (then optionally role, preset, direct, ambience and parameter IDs)";
        return;
    }
    header.trim();
    // indexOf finds the first match, so a later index means a repeat: in "file,role,role" column 3
    // finds index 1 and is refused. The comparison is case-sensitive.
    for (int c = 0; c < header.size(); ++c)
        if (header[c].isEmpty() || header.indexOf (header[c]) != c)
        {
            set.error = where (1) + "column " + juce::String (c + 1) + (header[c].isEmpty() ? " has no name" : " \"" + header[c] + "\" appears twice");
            return;
        }
    for (int i = 1; i < lines.size(); ++i)
    {
        if (lines[i].trim().isEmpty())
            continue;
        juce::StringArray fields;
        if (! splitCsvLine (lines[i], fields, error))
        {
            set.error = where (i + 1) + error;
            return;
        }
        // An empty file field is reported ahead of a wrong field count when a row has both.
        if (fields.size() != header.size() || fields[0].isEmpty())
        {
            set.error = where (i + 1)
                + (fields[0].isEmpty() ? juce::String ("the file is empty")
                                       : "expected " + juce::String (header.size()) + " fields (" + header.joinIntoString (",") + "), found "
                           + juce::String (fields.size()));
            return;
        }
        MixStemFile stem { set.source.getParentDirectory().getChildFile (fields[0]), i + 1, {}, {} };
        // Empty cells are left out of `columns`, so a blank cell looks the same as a column the
        // list does not have.
        for (int c = 1; c < header.size(); ++c)
            if (fields[c].isNotEmpty())
                stem.columns.set (header[c], fields[c]);
        set.stems.push_back (std::move (stem));
    }
    if (set.stems.empty())
        set.error = set.source.getFullPathName() + ": the list names no stems";
}

/** Every stem's header, then one rate and one length for all. */
void checkStems (MixStemSet& set)
{
    for (auto& stem : set.stems)
    {
        juce::String error;
        if (! inspectInputFile (stem.file, stem.info, error))
        {
            set.error = stem.file.getFullPathName() + ": " + error;
            // In a folder the user did not name the files one by one, so the message also shows
            // which were taken as stems and which ignored. This depends on the error text
            // beginning with "unsupported".
            if (stem.lineNumber == 0 && error.startsWith ("unsupported"))
                set.error += " (stems taken: " + namesOf (set.stems)
                    + (set.ignored.isEmpty() ? juce::String ("; none ignored") : "; ignored: " + set.ignored.joinIntoString (", ")) + ")";
            return;
        }
    }
    // front() needs at least one stem; both readers set `error` on an empty set, which keeps this
    // function from being called.
    const auto& first = set.stems.front().info;
    // The match is exact: 480000 against 480001 samples at the same rate is refused, and the
    // message then lists every stem so the odd one can be spotted.
    for (const auto& stem : set.stems)
        if (stem.info.sampleRate != first.sampleRate || stem.info.lengthInSamples != first.lengthInSamples)
        {
            juce::StringArray each;
            for (const auto& s : set.stems)
                each.add (s.file.getFileName() + " " + juce::String (juce::roundToInt (s.info.sampleRate)) + " Hz "
                          + juce::String (s.info.lengthInSamples) + " samples");
            set.error = set.source.getFullPathName() + ": the stems must share one rate and one length in samples: " + each.joinIntoString (", ");
            return;
        }
}
} // namespace

MixStemSet readMixStemSet (const juce::File& folderOrList)
{
    MixStemSet set;
    set.source = folderOrList;
    set.name = folderOrList.isDirectory() ? folderOrList.getFileName() : folderOrList.getFileNameWithoutExtension();
    if (folderOrList.isDirectory())
        readFolder (set);
    else if (folderOrList.existsAsFile())
        readList (set);
    else
        set.error = folderOrList.getFullPathName() + ": no such folder or list file";
    if (set.error.isEmpty())
        checkStems (set);
    return set;
}
} // namespace hvup::render
