// Output files that appear only when the whole render succeeded (written beside the target,
// renamed into place at the end).
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render
{
/** Output files that appear only when the whole render succeeded.

    Each target is first written as a hidden temporary file beside it (same folder, so the
    final rename is atomic). `commit` renames all of them into place; if anything fails
    before that, or the object is destroyed uncommitted, the temporary files are deleted
    and nothing is left behind. Without `force` an existing target is never replaced, even
    if it appears while the render runs. */
class PendingOutput
{
public:
    explicit PendingOutput (bool overwrite)
        : force (overwrite)
    {}
    ~PendingOutput();
    PendingOutput (const PendingOutput&) = delete;
    PendingOutput& operator= (const PendingOutput&) = delete;

    /** Creates a temporary file for `target`; returns its path, or an empty string with
        `error` set (e.g. "cannot write in /out: Permission denied"). */
    juce::String add (const juce::File& target, juce::String& error);

    /** Renames every temporary file onto its target. On failure names the target that
        could not be placed and why. */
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
        bool committed = false;
    };

    bool force;
    std::vector<Entry> entries;
};
} // namespace hvup::render
