/*
 * Turns a CSV manifest into a list of render jobs and a list of error messages. The file is split
 * into lines, the first one is checked as the header, and each later line is matched to it by
 * position. A problem with the file or header ends the reading, while a bad job line is recorded
 * and skipped, so one run can report several. The caller has to look at the errors before using
 * the jobs, as both lists may be filled.
 */
#include "renderer/catalogue/Manifest.h"

#include "renderer/input/CsvLine.h"

namespace hvup::render
{
namespace
{
const char* const inputColumn = "input";
const char* const outputColumn = "output";
const char* const presetColumn = "preset";

// getChildFile returns an absolute path as it stands, so a manifest may mix relative and absolute
// paths.
juce::File resolveAgainst (const juce::File& folder, const juce::String& path)
{
    return folder.getChildFile (path);
}
} // namespace

Manifest readManifest (const juce::File& file)
{
    Manifest manifest;
    manifest.file = file;
    const auto where = [&] (int line) { return file.getFullPathName() + ":" + juce::String (line) + ": "; };

    if (! file.existsAsFile())
    {
        manifest.errors.add (file.getFullPathName() + ": " + (file.isDirectory() ? "is a folder" : "no such file"));
        return manifest;
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString()); // also drops a trailing carriage return
    // A byte order mark left in place would become part of the first column name, which would then
    // not equal "input".
    if (lines.size() > 0 && lines[0].startsWithChar (static_cast<juce::juce_wchar> (0xfeff)))
        lines.set (0, lines[0].substring (1));

    juce::StringArray header;
    juce::String error;
    if (lines.isEmpty() || ! splitCsvLine (lines[0], header, error) || header.size() < 2 || header[0].trim() != inputColumn
        || header[1].trim() != outputColumn)
    {
        manifest.errors.add (where (1) + "the header must start with \"input,output\"" + " (then optionally \"preset\" and parameter IDs)"
                             + (error.isNotEmpty() ? "; " + error : juce::String()));
        return manifest;
    }
    // indexOf gives the first position of a name, so a name at columns 2 and 4 is reported when c
    // is 4, where indexOf still returns 2. Trimming comes first so that "preset " and "preset"
    // count as the same name.
    for (int c = 0; c < header.size(); ++c)
    {
        header.set (c, header[c].trim());
        if (header[c].isEmpty())
            manifest.errors.add (where (1) + "column " + juce::String (c + 1) + " has no name");
        else if (header.indexOf (header[c]) != c)
            manifest.errors.add (where (1) + "column \"" + header[c] + "\" appears twice");
    }
    if (! manifest.errors.isEmpty())
        return manifest;

    const auto folder = file.getParentDirectory();
    for (int i = 1; i < lines.size(); ++i)
    {
        // Blank lines are skipped but still counted, so the number matches what a text editor
        // shows.
        const int lineNumber = i + 1;
        if (lines[i].trim().isEmpty())
            continue;

        juce::StringArray fields;
        if (! splitCsvLine (lines[i], fields, error))
        {
            manifest.errors.add (where (lineNumber) + error);
            continue;
        }
        // A short line must not pass: its missing cells would read as empty and quietly fall back
        // to the command line's settings.
        if (fields.size() != header.size())
        {
            manifest.errors.add (where (lineNumber) + "expected " + juce::String (header.size()) + " fields (" + header.joinIntoString (",")
                                 + "), found " + juce::String (fields.size()));
            continue;
        }
        if (fields[0].isEmpty() || fields[1].isEmpty())
        {
            manifest.errors.add (where (lineNumber) + (fields[0].isEmpty() ? "the input is empty" : "the output is empty"));
            continue;
        }

        ManifestJob job;
        job.lineNumber = lineNumber;
        job.input = resolveAgainst (folder, fields[0]);
        job.output = resolveAgainst (folder, fields[1]);
        // Columns 0 and 1 are the paths. With the header "input,output,preset,x", the line
        // "a.wav,b.wav,,3" leaves the preset empty and adds one assignment, "x=3".
        for (int c = 2; c < header.size(); ++c)
        {
            if (fields[c].isEmpty())
                continue;
            if (header[c] == presetColumn)
                job.preset = fields[c];
            else
                job.assignments.add ({ header[c], fields[c], header[c] + "=" + fields[c] });
        }

        manifest.jobs.push_back (std::move (job));
    }

    return manifest;
}
} // namespace hvup::render
