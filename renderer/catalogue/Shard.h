// Which lines of a manifest this worker renders, from `--shard` or the batch system's environment.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace hvup::render
{
/** Which part of a manifest this worker renders: the jobs whose line number modulo `count` equals
    `index`. */
struct Shard
{
    int index = 0;
    int count = 1;
    juce::String source; // what set it, for messages: "--shard 1/4", "JOB_COMPLETION_INDEX", ...

    bool includesLine (int lineNumber) const noexcept { return lineNumber % count == index; }
};

/** The variable that gives the shard count next to a Kubernetes Indexed Job's JOB_COMPLETION_INDEX
    (Kubernetes does not set one itself). */
inline constexpr const char* shardCountVariable = "HALVANE_SHARD_COUNT";

/** Reads an environment variable; null when it is not set. */
using EnvironmentLookup = std::function<const char*(const char*)>;

/** Decides the shard: `--shard INDEX/COUNT` when given; else a Kubernetes Indexed Job
    (JOB_COMPLETION_INDEX, with the count from `--shard-count` or HALVANE_SHARD_COUNT); else a Slurm
    array (SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN, divided by SLURM_ARRAY_TASK_STEP, out of
    SLURM_ARRAY_TASK_COUNT); else the whole manifest. False with `error` set when a value is
    malformed or out of range. */
bool resolveShard (const juce::String& shardOption, const juce::String& shardCountOption, const EnvironmentLookup& environment,
                   Shard& shard, juce::String& error);
} // namespace hvup::render
