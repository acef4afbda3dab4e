// What a render reports: the QC summary as printed and the JSON report.
#pragma once

#include "renderer/render/RenderJob.h"

namespace hvup::render
{
/** What was rendered, and how it measured. */
struct FileReport
{
    juce::String input;             // a path (a mix's folder or list of stems), or "demo programme"
    RenderTargets targets;
    SampleFormat format = SampleFormat::int24;
    std::optional<NormalisationRequest> normalisation;
    RenderResult result;
    juce::StringArray ignoredFiles; // files of a stem folder that are not stems
};

/** The QC summary of one render as printed at the end of a run. */
juce::String formatSummary (const FileReport& report);

/** Every render of a run, with its settings, summary and per-second timeline, as JSON. */
juce::String formatJsonReport (const std::vector<FileReport>& reports);

/** One render's entry of that JSON report, as kept in the sidecar beside a manifest job's output. */
juce::var fileReportJson (const FileReport& report);
} // namespace hvup::render
