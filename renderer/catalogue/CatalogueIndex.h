// The catalogue's QC pages: an index of every job, failures first, that stays quick to open at
// ten thousand rows, and each rendered job's own page made from its sidecar report.
#pragma once

#include "renderer/catalogue/Manifest.h"
#include "renderer/catalogue/WorkerSummary.h"

#include <vector>

namespace hvup::render
{
/** Writes INDEX and, in the folder INDEX-jobs beside it (minus the extension), each job's page
    from its OUTPUT.json; a job without a readable sidecar gets a row but no page. False with
    `error` set (the file and the cause) when a file cannot be written. */
bool writeCatalogueIndex (const juce::File& index, const std::vector<JobRecord>& jobs, const std::vector<ManifestJob>& notRun, juce::String& error);

/** The folder beside the index that holds the job pages: catalogue.html -> catalogue-jobs. */
juce::File jobPagesFolder (const juce::File& index);
} // namespace hvup::render
