#include "renderer/catalogue/CatalogueRender.h"

#include "renderer/cli/BatchRender.h"
#include "renderer/render/Interrupt.h"
#include "renderer/catalogue/Manifest.h"
#include "renderer/cli/OutputCollisions.h"
#include "renderer/catalogue/CataloguePaths.h"
#include "renderer/input/ProgrammeSource.h"
#include "renderer/output/PartialFiles.h"
#include "renderer/cli/ProgressBar.h"
#include "renderer/render/RenderJob.h"
#include "renderer/cli/ReportFormat.h"
#include "renderer/catalogue/Shard.h"
#include "renderer/catalogue/Sidecar.h"
#include "renderer/catalogue/WorkerSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

namespace hvup::render
{
namespace
{
/** One job of this worker's shard, ready to render. */
struct CatalogueJob
{
    ManifestJob line;
    RenderRequest request;
    std::optional<MixStemInput> mix; // a line whose input is a mix's stem folder or list
    juce::String settings;           // the settings fingerprint kept in the sidecar
    juce::File manifestFolder;       // the sidecar's and the summary's paths are relative to it
    juce::String manifestPath;       // the manifest, relative to the summary's folder
};

int usageError (const juce::String& message)
{
    std::cerr << "halvane-upmix: " << message << std::endl;
    return 2;
}

/** The settings of one line: the line's preset (else the command line's), then the command line's
    --set and --monitor, then the line's parameter columns. */
bool resolveSettings (BrellwickHalvaneUpmixProcessor& processor, const ParameterValues& defaults, const CommandLine& options,
                      const ManifestJob& line, RenderRequest& request, juce::String& error)
{
    applyParameterValues (processor, defaults);
    const auto preset = line.preset.isNotEmpty() ? line.preset : options.preset;
    if (preset.isNotEmpty())
    {
        int index = 0;
        if (! findPreset (preset, index, error) || ! applyPreset (processor, index, error))
        {
            if (line.preset.isNotEmpty())
                error = error.replace ("--preset ", "preset ");
            return false;
        }
    }
    for (const auto& assignment : options.assignments)
        if (! applyAssignment (processor, assignment, error))
            return false;
    for (const auto& assignment : line.assignments)
        if (! applyAssignment (processor, assignment, error))
            return false;

    request.monitor = monitorMode (processor);
    if (request.monitor != engine::MonitorMode::bed && options.stems)
    {
        error = "--stems needs the monitor at \"7.1.4 Bed\"; the other monitor modes silence the stems";
        return false;
    }
    if (request.monitor != engine::MonitorMode::bed && options.adm)
    {
        error = "--adm needs the monitor at \"7.1.4 Bed\"; an ADM master carries the 7.1.4 bed";
        return false;
    }
    // Each line's own stem mode decides whether its stems are objects in its master.
    request.targets.stemObjects = options.adm && options.stems && stemMode (processor) == engine::StemMode::complementaryObject;
    request.parameterValues = captureParameterValues (processor);
    return true;
}

juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->paramID);
        else
            ids.add (juce::String (p->getParameterIndex()));
    return ids;
}

juce::String now()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}

/** Renders the job unless it is up to date; then writes its sidecar. The record's status is
    empty when the render was interrupted. */
JobRecord runOneJob (const CatalogueJob& job, bool force, std::atomic<juce::int64>& framesDone)
{
    JobRecord record;
    record.line = job.line.lineNumber;
    record.input = recordedPath (job.line.input, job.manifestFolder);
    record.output = recordedPath (job.line.output, job.manifestFolder);
    record.manifest = job.manifestPath;
    record.startedAt = now();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    auto finish = [&] (const char* status) {
        record.status = status;
        record.finishedAt = now();
        record.seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
        return record;
    };

    SidecarRecord recorded;
    if (! force && isUpToDate (job.request, job.settings, job.manifestFolder, recorded))
    {
        record.renderSeconds = recorded.renderSeconds;
        record.audioSeconds = recorded.audioSeconds;
        record.verdict = recorded.verdict;
        record.qcPass = recorded.qcPass;
        record.warnings = recorded.warnings;
        return finish ("upToDate");
    }

    const auto folder = job.line.output.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();
    // The input is hashed before it is read for the render, so the sidecar describes the
    // file as it was when the render began.
    InputFingerprint input;
    juce::String ignored;
    fingerprintInput (job.request, input, ignored);

    const auto renderStartMs = juce::Time::getMillisecondCounterHiRes();
    FileReport report { job.line.input.getFullPathName(), job.request.targets, job.request.format, {}, {} };
    report.result = renderFile (job.request, framesDone);
    record.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - renderStartMs) / 1000.0;
    const auto& result = report.result;
    if (result.interrupted)
        return {};
    if (! result.ok)
    {
        record.error = result.errorFile + ": " + result.error;
        return finish ("failed");
    }
    if (! writeSidecar (report, input, job.settings, record.renderSeconds, job.manifestFolder, record.error))
    {
        record.error = sidecarFor (job.line.output).getFullPathName() + ": " + record.error;
        return finish ("failed");
    }
    record.audioSeconds = static_cast<double> (result.lengthInSamples) / result.sampleRate;
    record.verdict = verdictText (result.qc);
    record.qcPass = result.qc.pass;
    record.warnings = result.qc.warnings;
    return finish ("rendered");
}

/** Whether a line's input names a mix's stems: a folder, or a CSV list of them. */
bool namesMixStems (const juce::File& input)
{
    return input.isDirectory() || input.hasFileExtension (".csv");
}

/** A line whose input is a mix's stems: the set, read and checked as --mix-stems reads it, each
    stem with its role's settings under the line's (the line's preset, else the command line's,
    then the command line's --set, then the line's columns). */
bool readMixStems (const CommandLine& options, const ManifestJob& line, CatalogueJob& job, juce::String& error)
{
    if (! namesMixStems (line.input))
        return true;
    if (options.stems)
    {
        error = "--stems writes the direct, ambience and LFE files of one input; a line of a mix's stems takes its objects from their roles";
        return false;
    }
    auto lineOptions = options;
    lineOptions.mixStems = line.input.getFullPathName();
    if (line.preset.isNotEmpty())
        lineOptions.preset = line.preset;
    lineOptions.assignments.addArray (line.assignments);
    MixStemInput mix;
    if (! readMixStemInput (lineOptions, mix, error))
        return false;
    job.request.mixStems = mix.stems;
    job.request.mixName = mix.name;
    job.request.targets.stemObjects = false;
    job.mix = std::move (mix);
    return true;
}

int checkOptions (const CommandLine& options)
{
    if (! options.inputs.isEmpty())
        return usageError ("--manifest takes its inputs from the manifest; remove " + options.inputs[0]);
    if (options.output.isNotEmpty())
        return usageError ("--manifest takes its outputs from the manifest; remove -o");
    if (options.reportPath.isNotEmpty())
        return usageError ("--manifest writes a report beside each output (OUTPUT.json); remove --report");
    return 0;
}

std::mutex printMutex;

void printLine (std::ostream& stream, const juce::String& text)
{
    std::lock_guard<std::mutex> lock (printMutex);
    stream << text << std::endl;
}
/** Every file of the whole manifest (all shards, so that every worker finds the same): the
    manifest and the inputs it reads, the outputs, stems and sidecars it writes and this worker's
    summary. One "FILE:LINE: ..." message per output that names an input or another output. */
juce::StringArray findCollisions (const CommandLine& options, const Shard& shard, const Manifest& manifest, const std::vector<CatalogueJob>& lines)
{
    OutputCollisions files;
    files.addInput (manifest.file, "the manifest");
    for (const auto& job : lines)
    {
        if (! job.mix.has_value() || job.line.input.existsAsFile())
            files.addInput (job.line.input, "the input of line " + juce::String (job.line.lineNumber));
        for (const auto& stem : job.request.mixStems)
            files.addInput (stem.file, "a stem of line " + juce::String (job.line.lineNumber));
    }
    if (options.summaryDir.isNotEmpty())
        files.addOutput (WorkerSummary::fileFor (juce::File::getCurrentWorkingDirectory().getChildFile (options.summaryDir), shard), "the summary");
    for (const auto& job : lines)
    {
        const auto where = manifest.file.getFullPathName() + ":" + juce::String (job.line.lineNumber) + ": ";
        const auto of = " of line " + juce::String (job.line.lineNumber);
        const auto& t = job.request.targets;
        files.addOutput (t.bed, "the output" + of, where);
        if (t.stems && ! t.stemObjects)
        {
            files.addOutput (t.direct, "the direct stem" + of, where);
            files.addOutput (t.ambience, "the ambience stem" + of, where);
            files.addOutput (t.lfe, "the LFE stem" + of, where);
        }
        files.addOutput (sidecarFor (t.bed), "the report" + of, where);
    }
    return files.find();
}

/** Checks every line of the manifest, settings included (so that all workers agree on it),
    and keeps this shard's jobs. Prints each malformed line and returns false when there is one. */
bool collectJobs (const CommandLine& options, BrellwickHalvaneUpmixProcessor& reference, const Shard& shard, Manifest& manifest,
                  std::vector<CatalogueJob>& jobs)
{
    const auto defaults = captureParameterValues (reference);
    const auto where = manifest.file.getFullPathName() + ":";
    juce::String error;
    std::vector<CatalogueJob> lines;
    for (const auto& line : manifest.jobs)
    {
        CatalogueJob job { line, {}, std::nullopt, {}, manifest.file.getParentDirectory(), {} };
        if (! resolveSettings (reference, defaults, options, line, job.request, error) || ! readMixStems (options, line, job, error))
            manifest.errors.add (where + juce::String (line.lineNumber) + ": " + error);
        else
        {
            job.request.targets = targetsFor (line.output, options.stems, job.request.targets.stemObjects);
            lines.push_back (std::move (job));
        }
    }
    manifest.errors.addArray (findCollisions (options, shard, manifest, lines));
    for (auto& job : lines)
        if (shard.includesLine (job.line.lineNumber))
            jobs.push_back (std::move (job));
    if (manifest.errors.isEmpty())
        return true;

    // In line order, whether a line failed to parse or its settings did not apply.
    std::stable_sort (manifest.errors.begin(), manifest.errors.end(), [&] (const juce::String& a, const juce::String& b) {
        return a.substring (where.length()).getIntValue() < b.substring (where.length()).getIntValue();
    });
    for (const auto& message : manifest.errors)
        std::cerr << "halvane-upmix: " << message << std::endl;
    if (manifest.file.existsAsFile())
        usageError (manifest.file.getFullPathName() + ": " + juce::String (manifest.errors.size())
                    + (manifest.errors.size() == 1 ? " malformed line" : " malformed lines") + "; nothing rendered");
    return false;
}

/** Fills in what every job of the run shares; returns the audio's length for the progress bar. */
std::pair<juce::int64, double> prepareRequests (const CommandLine& options, BrellwickHalvaneUpmixProcessor& reference,
                                                std::vector<CatalogueJob>& jobs)
{
    const auto ids = parameterIds (reference);
    juce::int64 frames = 0;
    double seconds = 0.0;
    for (auto& job : jobs)
    {
        job.request.input = job.line.input;
        job.request.format = options.format;
        // The manifest owns its outputs: a job that is not up to date replaces them.
        job.request.force = true;
        job.request.normalisation = options.normalisation;
        job.request.measureLoudness = options.measureLoudness;
        job.request.adm = admRequestFor (options);
        job.request.outputRate = options.outputRate;
        job.settings = settingsFingerprint (ids, job.request);
        InputInfo info;
        juce::String ignored; // an unreadable input fails with its cause when its turn comes
        if (job.mix.has_value())
        {
            info.lengthInSamples = job.mix->lengthInSamples;
            info.sampleRate = job.mix->sampleRate;
        }
        if (job.mix.has_value() || inspectInputFile (job.line.input, info, ignored))
        {
            // Progress counts frames at the rate the render runs at.
            const double rate = options.outputRate.value_or (info.sampleRate);
            frames += std::llround (static_cast<double> (info.lengthInSamples) * rate / info.sampleRate);
            seconds += static_cast<double> (info.lengthInSamples) / info.sampleRate;
        }
    }
    return { frames, seconds };
}

/** Runs the jobs on `options.jobs` threads (one per core by default), reporting each as it ends.
    Returns how many failed. */
int runJobs (const CommandLine& options, std::vector<CatalogueJob>& jobs, WorkerSummary& summary, std::pair<juce::int64, double> length)
{
    std::atomic<juce::int64> framesDone { 0 };
    std::atomic<size_t> nextJob { 0 };
    std::atomic<int> jobsDone { 0 }, failures { 0 };
    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const int workers = std::min (options.jobs > 0 ? options.jobs : cores, static_cast<int> (jobs.size()));

    auto runJob = [&] (CatalogueJob& job) {
        const auto record = runOneJob (job, options.force, framesDone);
        if (record.status.isEmpty())
            return; // interrupted: it renders when the worker starts again
        // A job whose record is lost counts as failed: the merge would call it not run.
        juce::String summaryError;
        if (! summary.append (record, summaryError))
        {
            ++failures;
            printLine (std::cerr, "halvane-upmix: " + summaryError);
        }
        const auto description = job.line.input.getFullPathName() + " -> " + job.line.output.getFullPathName();
        if (record.status == "failed")
        {
            ++failures;
            printLine (std::cerr, "halvane-upmix: " + record.error);
        }
        else
            printLine (std::cout, (record.status == "rendered" ? "rendered " : "up to date ") + description + " (" + record.verdict + ")");
    };

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&] {
            for (size_t j = nextJob++; j < jobs.size() && ! interrupted(); j = nextJob++)
            {
                runJob (jobs[j]);
                ++jobsDone;
            }
        });

    const auto [totalFrames, totalSeconds] = length;
    ProgressBar progress (! options.quiet);
    while (jobsDone.load() < static_cast<int> (jobs.size()) && ! threads.empty() && ! interrupted())
    {
        const auto frames = framesDone.load();
        progress.update (frames, totalFrames, jobsDone.load(), static_cast<int> (jobs.size()),
                         totalFrames > 0 ? totalSeconds * static_cast<double> (frames) / static_cast<double> (totalFrames) : 0.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    for (auto& t : threads)
        t.join();
    progress.clear();
    return failures.load();
}
} // namespace

int renderCatalogue (const CommandLine& options, BrellwickHalvaneUpmixProcessor& reference)
{
    if (const int status = checkOptions (options); status != 0)
        return status;

    Shard shard;
    juce::String error;
    const EnvironmentLookup environment = [] (const char* name) { return std::getenv (name); };
    if (! resolveShard (options.shard, options.shardCount, environment, shard, error))
        return usageError (error);

    // The command line's own settings are checked once, before they are blamed on every line.
    RenderRequest commandLineSettings;
    if (! resolveSettings (reference, captureParameterValues (reference), options, {}, commandLineSettings, error))
        return usageError (error);

    auto manifest = readManifest (juce::File::getCurrentWorkingDirectory().getChildFile (options.manifest));
    std::vector<CatalogueJob> jobs;
    if (! collectJobs (options, reference, shard, manifest, jobs))
        return 2;

    // Partial files left by killed workers go, whichever shard wrote them; a live worker's stay.
    for (const auto& line : manifest.jobs)
        removeAbandonedPartials (line.output.getParentDirectory());

    std::cout << "shard " << shard.index << "/" << shard.count << " (" << shard.source << "): " << jobs.size() << " of "
              << manifest.jobs.size() << " jobs" << std::endl;
    const auto length = prepareRequests (options, reference, jobs);

    WorkerSummary summary;
    if (options.summaryDir.isNotEmpty())
    {
        const auto summaryFolder = juce::File::getCurrentWorkingDirectory().getChildFile (options.summaryDir);
        if (! summary.open (summaryFolder, shard, error))
        {
            std::cerr << "halvane-upmix: " << error << std::endl;
            return 1;
        }
        // The merge finds the manifest's folder, which the records' paths start from, through it.
        for (auto& job : jobs)
            job.manifestPath = manifest.file.getRelativePathFrom (summaryFolder);
    }

    const int failures = runJobs (options, jobs, summary, length);
    if (interrupted())
    {
        std::cerr << "halvane-upmix: interrupted; finished jobs are kept, the others are rendered when the worker starts again"
                  << std::endl;
        return 130;
    }
    return failures > 0 ? 1 : 0;
}
} // namespace hvup::render
