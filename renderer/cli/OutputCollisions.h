// The files a run reads and writes, checked before anything is written: no output may name an
// input or another output, however the two paths are spelled.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

namespace hvup::render
{
/** What a path is on the file system, so that two spellings of one file compare equal: an
    existing file by its device and inode (through symlinks and hard links), a file not yet made by
    the identity of its nearest existing folder and the rest of the path below that folder. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    juce::String below; // empty for an existing file

    bool operator== (const FileIdentity& other) const { return device == other.device && inode == other.inode && below == other.below; }
};

FileIdentity identityOf (const juce::File& file);

/** Every file a run reads (inputs, the manifest, summaries) and writes (renders, stems, reports,
    pages, sidecars, summaries), each with the role that names it in a message. */
class OutputCollisions
{
public:
    /** `role` reads after "is": "an input", "the input of line 4", "the manifest". */
    void addInput (const juce::File& file, const juce::String& role);

    /** `role` reads as a subject: "the output of /music/song.wav", "the --report". `where` opens
        the message ("jobs.csv:3: "), empty for none. */
    void addOutput (const juce::File& file, const juce::String& role, const juce::String& where = {});

    /** One line per output that names an input or an output added before it, in the order the
        outputs were added: "/music/song.wav: the --report is an input; refusing to overwrite it". */
    juce::StringArray find() const;

private:
    struct Entry
    {
        juce::File file;
        FileIdentity identity;
        juce::String role, where;
    };

    std::vector<Entry> inputs, outputs;
};
} // namespace hvup::render
