// Output files that appear only when the whole render succeeded (written unnamed in the target's
// folder, or as a hidden file beside it, and put in place at the end).
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render
{
/** Output files that appear only when the whole render succeeded.

    Each target is first written as a file without a name in its folder (O_TMPFILE), which
    `commit` links into place: whatever ends the process, even SIGKILL, the kernel frees it and
    nothing but finished outputs is ever seen (one that replaces a target takes a hidden, locked
    name for the instant before its rename). Where the file system cannot hold one (NFS,
    some FUSE mounts), or HALVANE_NAMED_PARTIALS=1 asks for it, the file is a hidden
    `.NAME.partial-HOST-PID-XXXXXX` beside the target, locked while it is written, renamed into
    place; a later run removes it if its writer has gone (removeAbandonedPartials). If anything
    fails before `commit`, or the object is destroyed uncommitted, the temporary files go and
    nothing is left behind. Without `force` an existing target is never replaced, even if it
    appears while the render runs. A rollback removes only files that its own commit created. */
class PendingOutput
{
public:
    explicit PendingOutput (bool overwrite)
        : force (overwrite)
    {}
    ~PendingOutput();
    PendingOutput (const PendingOutput&) = delete;
    PendingOutput& operator= (const PendingOutput&) = delete;

    /** Creates a temporary file for `target`; returns a path to open it by (/proc/self/fd/N for
        an unnamed one, valid in this process until commit or discard), or an empty string with
        `error` set (e.g. "cannot write in /out: Permission denied"). */
    juce::String add (const juce::File& target, juce::String& error);

    /** Syncs every temporary file to the disk, then puts each in place as its target. On failure
        names the target that could not be placed and why, and removes the targets this commit
        created; one it already put over an existing file stays (the error says which). */
    bool commit (juce::String& failedTarget, juce::String& error);

    /** Deletes the temporary files (and nothing else). */
    void discard() noexcept;

    /** The permission bits new files get (0666 less the process's umask); call once at start-up. */
    static void rememberUmask();

private:
    struct Entry
    {
        juce::File target;
        juce::String temporaryPath;
        int descriptor = -1; // held until commit or discard: it keeps an unnamed file alive and a named one locked
        bool unnamed = false;
        bool committed = false;
        bool replaced = false; // its commit put it over an existing file
    };

    bool place (Entry& entry);
    void rollBack (juce::String& error);

    bool force;
    std::vector<Entry> entries;
};
} // namespace hvup::render
