#include "renderer/cli/BatchRender.h"

#include "renderer/input/DemoProgramme.h"
#include "renderer/render/Interrupt.h"
#include "renderer/output/TextOutput.h"
#include "renderer/input/ProgrammeSource.h"
#include "renderer/cli/ProgressBar.h"
#include "renderer/cli/ReportFormat.h"
#include "renderer/report/HtmlReport.h"

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

namespace hvup::render
{
namespace
{
const char* const demoBaseName = "halvane-demo";

/** The file-name ending of each monitor mode's render. */
juce::String monitorSuffix (engine::MonitorMode monitor)
{
    switch (monitor)
    {
        case engine::MonitorMode::ituDownmix:
            return "-itu-downmix";
        case engine::MonitorMode::exactSource:
            return "-source";
        case engine::MonitorMode::binaural:
            return "-binaural";
        case engine::MonitorMode::bed:
        default:
            return "-714";
    }
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code ignored;
    if (a.existsAsFile() && b.existsAsFile())
        return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), ignored);
    return a == b;
}

} // namespace

RenderTargets targetsFor (const juce::File& bed, bool stems, bool stemObjects)
{
    RenderTargets t;
    t.bed = bed;
    t.stems = stems;
    t.stemObjects = stems && stemObjects;
    if (stems && ! stemObjects)
    {
        // NAME.wav takes NAME-direct.wav, NAME-ambience.wav and NAME-lfe.wav beside it.
        const auto name = bed.getFileNameWithoutExtension();
        t.direct = bed.getSiblingFile (name + "-direct.wav");
        t.ambience = bed.getSiblingFile (name + "-ambience.wav");
        t.lfe = bed.getSiblingFile (name + "-lfe.wav");
    }
    return t;
}

juce::Array<juce::File> filesOf (const RenderTargets& t)
{
    juce::Array<juce::File> files { t.bed };
    if (t.stems && ! t.stemObjects)
        files.addArray ({ t.direct, t.ambience, t.lfe });
    return files;
}

std::optional<AdmRequest> admRequestFor (const CommandLine& options)
{
    if (! options.adm)
        return std::nullopt;
    return AdmRequest { options.objectPositions, options.admProfile };
}

namespace
{

struct Planned
{
    FileReport report;
    RenderRequest request;
    bool runnable = false;
    juce::int64 lengthInSamples = 0;
    double sampleRate = 48000.0;
};

void printError (const juce::String& file, const juce::String& cause)
{
    std::cerr << "halvane-upmix: " << file << ": " << cause << std::endl;
}

bool writeReport (const juce::String& path, const juce::String& json, bool force)
{
    const auto target = resolve (path);
    juce::String error;
    if (writeTextFile (target, json, force, error))
        return true;
    printError (target.getFullPathName(), error);
    return false;
}
/** Where the outputs go: a named file for one input, else a folder (or, with neither, beside
    each input). 0, or the exit status of a problem already reported. */
int resolveOutput (const CommandLine& options, int count, juce::File& outputFolder, juce::File& outputFile)
{
    if (options.output.isEmpty())
        return 0;
    const auto out = resolve (options.output);
    const bool folderMode = count > 1 || out.isDirectory() || options.output.endsWithChar ('/');
    if (! folderMode)
    {
        outputFile = out;
        return 0;
    }
    if (out.existsAsFile())
    {
        printError (out.getFullPathName(), "is a file; with several inputs -o names a folder");
        return 2;
    }
    if (! out.isDirectory() && ! out.createDirectory().wasOk())
    {
        printError (out.getFullPathName(), "cannot create the output folder: " + juce::String (std::strerror (errno)));
        return 1;
    }
    outputFolder = out;
    return 0;
}

/** Why job i may not write its files (an input, an earlier job's output, an existing file
    without --force), into problemFile and problem; empty when it may. */
void findTargetProblem (const std::vector<Planned>& plan, size_t i, const juce::Array<juce::File>& inputs, bool force,
                        juce::String& problemFile, juce::String& problem)
{
    for (const auto& target : filesOf (plan[i].request.targets))
    {
        for (const auto& input : inputs)
            if (sameFile (target, input))
            {
                problemFile = target.getFullPathName();
                problem = "is an input; refusing to overwrite it";
            }
        for (size_t j = 0; j < i && problem.isEmpty(); ++j)
            for (const auto& earlier : filesOf (plan[j].request.targets))
                if (plan[j].runnable && earlier == target)
                {
                    problemFile = target.getFullPathName();
                    problem = "is also the output of " + plan[j].report.input;
                }
        if (problem.isEmpty() && target.exists() && ! force)
        {
            problemFile = target.getFullPathName();
            problem = "already exists (use --force to overwrite)";
        }
        if (problem.isNotEmpty())
            return;
    }
}

/** One job per input (or the demo), with its request, its targets and, for a job that cannot
    run, the reason in its report. */
std::vector<Planned> planJobs (const CommandLine& options, const ParameterValues& values, engine::MonitorMode monitor, bool stemObjects,
                               const juce::Array<juce::File>& inputs, const juce::File& outputFolder, const juce::File& outputFile)
{
    const bool demo = options.inputs.isEmpty();
    std::vector<Planned> plan (demo ? 1 : static_cast<size_t> (inputs.size()));
    for (size_t i = 0; i < plan.size(); ++i)
    {
        auto& p = plan[i];
        p.request.demo = demo;
        p.request.format = options.format;
        p.request.force = options.force;
        p.request.parameterValues = values;
        p.request.monitor = monitor;
        p.request.normalisation = options.normalisation;
        p.request.measureLoudness = options.measureLoudness;
        p.request.adm = admRequestFor (options);
        p.request.outputRate = options.outputRate;
        p.report.format = options.format;
        p.report.normalisation = options.normalisation;

        juce::String baseName = demoBaseName;
        juce::File besideInput = juce::File::getCurrentWorkingDirectory();
        if (! demo)
        {
            const auto& input = inputs.getReference (static_cast<int> (i));
            p.request.input = input;
            p.report.input = input.getFullPathName();
            baseName = input.getFileNameWithoutExtension();
            besideInput = input.getParentDirectory();

            InputInfo info;
            juce::String error;
            if (! inspectInputFile (input, info, error))
            {
                p.report.result.errorFile = p.report.input;
                p.report.result.error = error;
                continue;
            }
            p.lengthInSamples = info.lengthInSamples;
            p.sampleRate = info.sampleRate;
        }
        else
        {
            p.report.input = "demo programme";
            p.lengthInSamples = static_cast<juce::int64> (demoSeconds * demoSampleRate);
            p.sampleRate = demoSampleRate;
        }

        if (options.outputRate.has_value())
        {
            // Progress counts frames at the rate the render runs at.
            p.lengthInSamples = std::llround (static_cast<double> (p.lengthInSamples) * *options.outputRate / p.sampleRate);
            p.sampleRate = *options.outputRate;
        }

        const auto defaultName = baseName + monitorSuffix (monitor) + ".wav";
        const auto bed = outputFile != juce::File() ? outputFile
                                                    : (outputFolder != juce::File() ? outputFolder : besideInput).getChildFile (defaultName);
        p.request.targets = targetsFor (bed, options.stems, stemObjects);
        p.report.targets = p.request.targets;

        juce::String problemFile, problem;
        findTargetProblem (plan, i, inputs, options.force, problemFile, problem);
        if (problem.isNotEmpty())
        {
            p.report.result.errorFile = problemFile;
            p.report.result.error = problem;
            continue;
        }
        p.runnable = true;
    }
    return plan;
}

/** Renders the runnable jobs in parallel, with a progress bar: every file has its own
    processor, so the files are independent. */
void runJobs (std::vector<Planned>& plan, const CommandLine& options)
{
    juce::int64 totalFrames = 0;
    double framesToSeconds = 0.0;
    std::vector<size_t> runnable;
    for (size_t i = 0; i < plan.size(); ++i)
        if (plan[i].runnable)
        {
            runnable.push_back (i);
            // Normalising renders each file twice: once to measure, once to write.
            totalFrames += plan[i].lengthInSamples * (options.normalisation.has_value() ? 2 : 1);
            framesToSeconds = 1.0 / plan[i].sampleRate; // for the speed display only
        }

    std::atomic<juce::int64> framesDone { 0 };
    std::atomic<size_t> nextJob { 0 };
    std::atomic<int> filesDone { 0 };
    // The progress display wakes every 100 ms, and at once when the last file is done, so a
    // run does not wait out the rest of a tick.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const int workers = std::min (options.jobs > 0 ? options.jobs : cores, static_cast<int> (runnable.size()));

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&] {
            for (size_t j = nextJob++; j < runnable.size(); j = nextJob++)
            {
                auto& p = plan[runnable[j]];
                if (interrupted())
                {
                    p.report.result.interrupted = true;
                    continue;
                }
                p.report.result = renderFile (p.request, framesDone);
                {
                    std::lock_guard<std::mutex> lock (doneMutex);
                    ++filesDone;
                }
                doneSignal.notify_one();
            }
        });

    ProgressBar progress (! options.quiet, options.normalisation.has_value() ? "two passes each: measure, then write" : "");
    while (filesDone.load() < static_cast<int> (runnable.size()) && ! threads.empty())
    {
        progress.update (framesDone.load(), totalFrames, filesDone.load(), static_cast<int> (runnable.size()),
                         static_cast<double> (framesDone.load()) * framesToSeconds);
        std::unique_lock<std::mutex> lock (doneMutex);
        doneSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return filesDone.load() >= static_cast<int> (runnable.size()); });
        if (interrupted())
            break;
    }
    for (auto& t : threads)
        t.join();
    progress.clear();
}

/** The QC page of each render: the file itself for one render, else one page per output in
    that folder. */
bool writeHtmlPages (const std::vector<FileReport>& reports, const CommandLine& options)
{
    bool ok = true;
    const auto target = resolve (options.reportHtmlPath);
    if (reports.size() > 1 && ! target.isDirectory() && ! target.createDirectory())
    {
        printError (target.getFullPathName(), "cannot create the folder for the QC pages");
        return false;
    }
    for (const auto& report : reports)
    {
        const auto page = reports.size() == 1 ? target : target.getChildFile (report.targets.bed.getFileNameWithoutExtension() + ".html");
        ok = writeReport (page.getFullPathName(), htmlReportPage (fileReportJson (report)), options.force) && ok;
    }
    return ok;
}

/** Prints each job's summary or error and writes the JSON report; the exit status. */
int reportJobs (const std::vector<Planned>& plan, const CommandLine& options)
{
    int status = 0;
    std::vector<FileReport> reports;
    for (const auto& p : plan)
    {
        const auto& result = p.report.result;
        if (result.ok)
        {
            std::cout << formatSummary (p.report) << std::endl;
        }
        else
        {
            printError (result.errorFile, result.error);
            status = 1;
        }
        reports.push_back (p.report);
    }

    if (options.reportPath.isNotEmpty() && ! writeReport (options.reportPath, formatJsonReport (reports), options.force))
        status = 1;
    if (options.reportHtmlPath.isNotEmpty() && ! writeHtmlPages (reports, options))
        status = 1;
    return status;
}
} // namespace

int renderAll (const CommandLine& options, const ParameterValues& values, engine::MonitorMode monitor, bool stemObjects)
{
    const int count = options.inputs.isEmpty() ? 1 : options.inputs.size();
    juce::File outputFolder, outputFile;
    if (const int status = resolveOutput (options, count, outputFolder, outputFile); status != 0)
        return status;

    if (options.reportPath.isNotEmpty() && resolve (options.reportPath).exists() && ! options.force)
    {
        printError (resolve (options.reportPath).getFullPathName(), "already exists (use --force to overwrite)");
        return 1;
    }
    if (count == 1 && options.reportHtmlPath.isNotEmpty() && resolve (options.reportHtmlPath).exists() && ! options.force)
    {
        printError (resolve (options.reportHtmlPath).getFullPathName(), "already exists (use --force to overwrite)");
        return 1;
    }

    juce::Array<juce::File> inputs;
    for (const auto& input : options.inputs)
        inputs.add (resolve (input));
    auto plan = planJobs (options, values, monitor, stemObjects, inputs, outputFolder, outputFile);

    runJobs (plan, options);
    if (interrupted())
    {
        std::cerr << "halvane-upmix: interrupted; no output written for the files that were not finished" << std::endl;
        return 130;
    }
    return reportJobs (plan, options);
}
} // namespace hvup::render
