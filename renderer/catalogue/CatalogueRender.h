// A worker's run of a `--manifest`: checks every line, renders its share of the jobs and
// keeps a sidecar report beside each output, so that a later run resumes where this one stopped.
#pragma once

#include "renderer/cli/CommandLine.h"

#include "processor/PluginProcessor.h"

namespace hvup::render
{
/** Renders this worker's share of a `--manifest`: every line is checked first (settings included,
    against `reference`, a processor at its defaults) and nothing is rendered when one is malformed.
    Returns the process exit status: 0 when every job of the shard is done, 1 when one failed, 2 for
    a malformed manifest or command line, 130 when interrupted. */
int renderCatalogue (const CommandLine& options, BrellwickHalvaneUpmixProcessor& reference);
} // namespace hvup::render
