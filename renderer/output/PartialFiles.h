// The hidden files a render writes before its outputs are complete, when the file system cannot
// hold an unnamed one: how they are named and locked, and removing those whose writer is gone.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** The name of a new partial file for `target`: `.NAME.partial-HOST-PID-XXXXXX`, the last six
    characters left for mkstemp. The host and process say who writes it. */
std::string partialPattern (const juce::File& target);

/** Creates a partial file for `target` (mode `mode`) and takes the lock that marks its writer as
    alive; returns the open descriptor (kept until the file is committed or deleted) and its path,
    or -1 with errno set. Once it returns, the name is locked for as long as the descriptor is
    open: one that a neighbour removed before the lock was taken is given up for a new one. */
int createLockedPartial (const juce::File& target, mode_t mode, std::string& path);

/** Deletes the partial files in `folder` whose writer has gone: killed, or on a node that went
    down. A partial whose lock is still held (by a live worker here or on another machine sharing
    the folder) or that this process writes is kept. Each folder is looked at once per process.
    Returns how many it deleted. */
int removeAbandonedPartials (const juce::File& folder);
} // namespace hvup::render
