// One worker's summary of a manifest run (JSON Lines, one record a job), the input of
// `--merge-reports`.
#pragma once

#include "renderer/catalogue/Shard.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace hvup::render
{
/** How one manifest job ended in one worker's run. */
struct JobRecord
{
    int line = 0;
    juce::String input, output;         // relative to the manifest's folder (absolute in earlier versions)
    juce::String manifest;              // the manifest, relative to the summary's folder
    juce::String status;                // "rendered", "upToDate" or "failed"
    juce::String startedAt, finishedAt; // ISO 8601
    double seconds = 0.0;               // this run's wall time for the job, checks included
    double renderSeconds = 0.0;         // the render's wall time (as recorded, for a job up to date)
    double audioSeconds = 0.0;
    juce::String verdict; // the QC badge's text; empty for a failed job
    bool qcPass = false;
    juce::StringArray warnings;
    juce::String error; // "FILE: cause" for a failed job
};

juce::var toJson (const JobRecord& record);
JobRecord jobRecordFromJson (const juce::var& json);

/** One worker's summary: a JSON Lines file, one job a line, appended as each job ends (so a
    worker that starts again adds to it). Each line goes in one write to a file opened with
    O_APPEND, so workers that share the file (two started on the same shard) never tear or
    overwrite each other's lines. Safe to call from the render threads. */
class WorkerSummary
{
public:
    WorkerSummary() = default;
    ~WorkerSummary();
    WorkerSummary (const WorkerSummary&) = delete;
    WorkerSummary& operator= (const WorkerSummary&) = delete;

    /** The file for this shard in `folder`: summary-INDEX-of-COUNT.jsonl. */
    static juce::File fileFor (const juce::File& folder, const Shard& shard);

    /** Creates the folder when needed and opens the file for appending. */
    bool open (const juce::File& folder, const Shard& shard, juce::String& error);

    /** Appends the record as one line and syncs it; false with `error` set ("FILE: cannot append
        the job record: No space left on device") when the whole line could not be written. */
    bool append (const JobRecord& record, juce::String& error);

private:
    std::mutex mutex;
    juce::File file;
    int descriptor = -1;
};
} // namespace hvup::render
