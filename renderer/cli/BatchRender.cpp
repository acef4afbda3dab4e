#include "renderer/cli/BatchRender.h"

#include "renderer/input/DemoProgramme.h"
#include "renderer/render/Interrupt.h"
#include "renderer/output/TextOutput.h"
#include "renderer/input/ProgrammeSource.h"
#include "renderer/cli/OutputCollisions.h"
#include "renderer/cli/ProgressBar.h"
#include "renderer/cli/ReportFormat.h"
#include "renderer/report/HtmlReport.h"
#include "renderer/report/PageNames.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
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
    each input); nothing is made yet. 0, or the exit status of a problem already reported. */
int placeOutput (const CommandLine& options, int count, juce::File& outputFolder, juce::File& outputFile)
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
    outputFolder = out;
    return 0;
}

/** Makes a folder the run writes in; false, with the problem reported, when it cannot. */
bool makeFolder (const juce::File& folder, const char* what)
{
    if (folder == juce::File() || folder.isDirectory())
        return true;
    if (folder.createDirectory().wasOk())
        return true;
    printError (folder.getFullPathName(), juce::String ("cannot create the ") + what + ": " + juce::String (std::strerror (errno)));
    return false;
}

/** Why a job may not write its files (one exists and there is no --force), into problemFile
    and problem; empty when it may. That no output names an input or another output is checked
    for the whole run beforehand. */
void findTargetProblem (const RenderTargets& targets, bool force, juce::String& problemFile, juce::String& problem)
{
    for (const auto& target : filesOf (targets))
        if (target.exists() && ! force)
        {
            problemFile = target.getFullPathName();
            problem = "already exists (use --force to overwrite)";
            return;
        }
}

/** One job per input (or the demo), with its request and its targets; nothing is read yet. */
std::vector<Planned> planJobs (const CommandLine& options, const ParameterValues& values, engine::MonitorMode monitor, bool stemObjects,
                               const juce::Array<juce::File>& inputs, const juce::File& outputFolder, const juce::File& outputFile,
                               const MixStemInput* mix)
{
    const bool demo = options.inputs.isEmpty() && mix == nullptr;
    std::vector<Planned> plan (demo || mix != nullptr ? 1 : static_cast<size_t> (inputs.size()));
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
        p.report.input = "demo programme";

        juce::String baseName = demoBaseName;
        juce::File besideInput = juce::File::getCurrentWorkingDirectory();
        if (mix != nullptr)
        {
            // The song takes the folder's (or the list's) name and is written beside it.
            p.request.mixStems = mix->stems;
            p.request.mixName = mix->name;
            p.request.reference = mix->reference;
            const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
            p.request.stemThreads = options.jobs > 0 ? options.jobs : cores;
            p.report.input = mix->source.getFullPathName();
            p.report.ignoredFiles = mix->ignored;
            baseName = mix->name;
            besideInput = mix->source.getParentDirectory();
        }
        else if (! demo)
        {
            const auto& input = inputs.getReference (static_cast<int> (i));
            p.request.input = input;
            p.report.input = input.getFullPathName();
            baseName = input.getFileNameWithoutExtension();
            besideInput = input.getParentDirectory();
        }
        const auto defaultName = baseName + monitorSuffix (monitor) + ".wav";
        const auto bed = outputFile != juce::File() ? outputFile
                                                    : (outputFolder != juce::File() ? outputFolder : besideInput).getChildFile (defaultName);
        p.request.targets = targetsFor (bed, options.stems, stemObjects);
        p.report.targets = p.request.targets;
    }
    return plan;
}

/** Reads each input's header and checks its targets: a job that cannot run gets the reason in
    its report; the others are runnable, with their length for the progress bar. */
void inspectJobs (std::vector<Planned>& plan, const CommandLine& options, const MixStemInput* mix)
{
    for (auto& p : plan)
    {
        if (mix != nullptr)
        {
            // Every stem's header was read when the set was checked.
            p.lengthInSamples = mix->lengthInSamples;
            p.sampleRate = mix->sampleRate;
        }
        else if (p.request.demo)
        {
            p.lengthInSamples = static_cast<juce::int64> (demoSeconds * demoSampleRate);
            p.sampleRate = demoSampleRate;
        }
        else
        {
            InputInfo info;
            juce::String error;
            if (! inspectInputFile (p.request.input, info, error))
            {
                p.report.result.errorFile = p.report.input;
                p.report.result.error = error;
                continue;
            }
            p.lengthInSamples = info.lengthInSamples;
            p.sampleRate = info.sampleRate;
        }
        if (options.outputRate.has_value())
        {
            // Progress counts frames at the rate the render runs at.
            p.lengthInSamples = std::llround (static_cast<double> (p.lengthInSamples) * *options.outputRate / p.sampleRate);
            p.sampleRate = *options.outputRate;
        }

        juce::String problemFile, problem;
        findTargetProblem (p.request.targets, options.force, problemFile, problem);
        if (problem.isNotEmpty())
        {
            p.report.result.errorFile = problemFile;
            p.report.result.error = problem;
            continue;
        }
        p.runnable = true;
    }
}

/** The QC page of each job, for --report-html: the file it names for one render, else one page
    per job in the folder it names, each named after its input. */
juce::Array<juce::File> planPages (const std::vector<Planned>& plan, const CommandLine& options)
{
    juce::Array<juce::File> pages;
    if (options.reportHtmlPath.isEmpty())
        return pages;
    const auto target = resolve (options.reportHtmlPath);
    const bool folderMode = plan.size() > 1 || options.reportHtmlPath.endsWithChar ('/') || target.isDirectory();
    juce::StringArray inputs;
    for (const auto& p : plan)
        inputs.add (p.request.demo ? juce::String (demoBaseName) : p.request.mixStems.empty() ? p.request.input.getFullPathName()
                                                                                              : p.report.input);
    const auto names = pageNamesFor (inputs);
    for (int i = 0; i < names.size(); ++i)
        pages.add (folderMode ? target.getChildFile (names[i]) : target);
    return pages;
}

/** Every file the run reads and writes; the first output that names an input or another output. */
juce::String findCollision (const std::vector<Planned>& plan, const juce::Array<juce::File>& pages, const CommandLine& options)
{
    OutputCollisions files;
    for (const auto& p : plan)
    {
        if (! p.request.demo && p.request.mixStems.empty())
            files.addInput (p.request.input, "an input");
        for (const auto& stem : p.request.mixStems)
            files.addInput (stem.file, "a stem");
        if (! p.request.mixStems.empty() && juce::File (p.report.input).existsAsFile())
            files.addInput (juce::File (p.report.input), "the list of stems");
        if (p.request.reference != juce::File())
            files.addInput (p.request.reference, "the --reference");
    }
    for (size_t i = 0; i < plan.size(); ++i)
    {
        const auto& p = plan[i];
        const auto of = p.request.demo ? juce::String (" of the demo programme") : " of " + p.report.input;
        const auto& t = p.request.targets;
        files.addOutput (t.bed, "the output" + of);
        if (t.stems && ! t.stemObjects)
        {
            files.addOutput (t.direct, "the direct stem" + of);
            files.addOutput (t.ambience, "the ambience stem" + of);
            files.addOutput (t.lfe, "the LFE stem" + of);
        }
        if (! pages.isEmpty())
            files.addOutput (pages[static_cast<int> (i)], "the QC page" + of);
    }
    if (options.reportPath.isNotEmpty())
        files.addOutput (resolve (options.reportPath), "the --report");
    const auto collisions = files.find();
    return collisions.isEmpty() ? juce::String() : collisions[0];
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

/** The QC page of each render, at the place planned for it. */
bool writeHtmlPages (const std::vector<FileReport>& reports, const juce::Array<juce::File>& pages, bool force)
{
    bool ok = true;
    for (size_t i = 0; i < reports.size(); ++i)
        ok = writeReport (pages[static_cast<int> (i)].getFullPathName(), htmlReportPage (fileReportJson (reports[i])), force) && ok;
    return ok;
}

/** Prints each job's summary or error and writes the JSON report; the exit status. */
int reportJobs (const std::vector<Planned>& plan, const juce::Array<juce::File>& pages, const CommandLine& options)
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
    if (! pages.isEmpty() && ! writeHtmlPages (reports, pages, options.force))
        status = 1;
    return status;
}
} // namespace

int renderAll (const CommandLine& options, const ParameterValues& values, engine::MonitorMode monitor, bool stemObjects, const MixStemInput* mix)
{
    const int count = options.inputs.isEmpty() ? 1 : options.inputs.size();
    juce::File outputFolder, outputFile;
    if (const int status = placeOutput (options, count, outputFolder, outputFile); status != 0)
        return status;

    juce::Array<juce::File> inputs;
    for (const auto& input : options.inputs)
        inputs.add (resolve (input));
    auto plan = planJobs (options, values, monitor, stemObjects, inputs, outputFolder, outputFile, mix);
    const auto pages = planPages (plan, options);
    // Decided before anything is made or read: a run whose outputs name an input or each other
    // is a command-line error, whatever --force says.
    if (const auto collision = findCollision (plan, pages, options); collision.isNotEmpty())
    {
        std::cerr << "halvane-upmix: " << collision << std::endl;
        return 2;
    }

    juce::StringArray reports;
    if (options.reportPath.isNotEmpty())
        reports.add (resolve (options.reportPath).getFullPathName());
    for (const auto& page : pages)
        reports.add (page.getFullPathName());
    for (const auto& report : reports)
        if (juce::File (report).exists() && ! options.force)
        {
            printError (report, "already exists (use --force to overwrite)");
            return 1;
        }
    const auto pagesFolder = pages.isEmpty() || pages[0] == resolve (options.reportHtmlPath) ? juce::File() : pages[0].getParentDirectory();
    if (! makeFolder (outputFolder, "output folder") || ! makeFolder (pagesFolder, "folder for the QC pages"))
        return 1;

    inspectJobs (plan, options, mix);
    runJobs (plan, options);
    if (interrupted())
    {
        std::cerr << "halvane-upmix: interrupted; no output written for the files that were not finished" << std::endl;
        return 130;
    }
    return reportJobs (plan, pages, options);
}
} // namespace hvup::render
