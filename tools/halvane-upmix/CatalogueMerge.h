#pragma once

#include "CommandLine.h"

namespace hvup::render
{
/** `--merge-reports DIR`: combines the workers' summaries (the .jsonl files in DIR) into one catalogue
    report, the latest record of each output counting: job counts, failures with their causes,
    QC warnings, total audio hours and render time. Printed as text; with --report also
    written as JSON. Returns 0 when no job failed, 1 when one did, 2 when nothing could be read. */
int mergeReports (const CommandLine& options);
} // namespace hvup::render
