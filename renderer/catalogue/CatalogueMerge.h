// One catalogue report from the summaries that the workers of a manifest run left behind.
#pragma once

#include "renderer/cli/CommandLine.h"

namespace hvup::render
{
/** `--merge-reports DIR`: combines the workers' summaries (the .jsonl files in DIR) into one catalogue
    report, the latest record of each output counting: job counts, failures with their causes,
    QC warnings, total audio hours and render time; with --manifest also the jobs that no summary
    mentions. Printed as text; with --report also written as JSON. Returns 0 when every job is
    done, 1 when one failed or did not run, 2 when nothing could be read. */
int mergeReports (const CommandLine& options);
} // namespace hvup::render
