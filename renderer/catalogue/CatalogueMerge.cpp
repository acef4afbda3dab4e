/*
 * Merges the job records that workers left in *.jsonl files into one picture of the catalogue and
 * reports it as text, JSON and HTML. All summaries are read into a map keyed by absolute output
 * path, where a later record of the same output replaces an earlier one; only then are totals
 * counted and the manifest searched for jobs without a record. The report paths are checked
 * against the files being read before any report is written. The formatting functions only read
 * the finished Catalogue, so it must be complete before they run.
 */
#include "renderer/catalogue/CatalogueMerge.h"

#include "renderer/catalogue/CatalogueIndex.h"
#include "renderer/catalogue/CataloguePaths.h"
#include "renderer/catalogue/Manifest.h"
#include "renderer/catalogue/Sidecar.h"
#include "renderer/output/TextOutput.h"
#include "renderer/catalogue/WorkerSummary.h"
#include "renderer/cli/OutputCollisions.h"

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

namespace hvup::render
{
namespace
{
/** What the catalogue amounts to once every worker's latest word on each output is in. */
struct Catalogue
{
    juce::StringArray summaries;
    std::map<juce::String, JobRecord> latest; // by output path
    std::vector<ManifestJob> notRun;          // with --manifest: its jobs that no summary mentions
    int rendered = 0, upToDate = 0, failed = 0;
    double audioSeconds = 0.0, renderSeconds = 0.0;
    // These span every record read, failed and replaced ones included, unlike the totals above,
    // which count() takes from the latest records. A firstStartMs of 0 means no start has been
    // noted yet.
    juce::int64 firstStartMs = 0, lastEndMs = 0;
};

// An empty or unreadable time gives 0, so a record without a finish time loses to one that has it.
juce::int64 timeMs (const juce::String& iso)
{
    return juce::Time::fromISO8601 (iso).toMilliseconds();
}

/** The folder a record's paths start from: the manifest's, as the merge's --manifest names it or
    else as the record finds it from its summary. A record of an earlier version holds absolute
    paths, which stand whatever the folder. */
juce::File manifestFolderOf (const JobRecord& record, const juce::File& summary, const juce::File& givenManifest)
{
    if (givenManifest != juce::File())
        return givenManifest.getParentDirectory();
    if (record.manifest.isNotEmpty())
        return recordedFile (record.manifest, summary.getParentDirectory()).getParentDirectory();
    // With no manifest named on either side, relative paths start from the summary's own folder.
    return summary.getParentDirectory();
}

void readSummary (const juce::File& file, const juce::File& givenManifest, Catalogue& catalogue)
{
    juce::StringArray lines;
    file.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].trim().isEmpty())
            continue;
        const auto json = juce::JSON::parse (lines[i]);
        if (! json.isObject() || json["output"].toString().isEmpty())
        {
            // A worker killed while writing leaves at most its last line short.
            std::cerr << "halvane-upmix: " << file.getFullPathName() << ":" << (i + 1) << ": not a job record; skipped" << std::endl;
            continue;
        }
        // Both paths are made absolute before the output becomes the map key. Without this, one
        // output recorded from two folders could fill two entries, and the lookup of manifest jobs
        // by full path in mergeReports would miss it.
        auto record = jobRecordFromJson (json);
        const auto manifestFolder = manifestFolderOf (record, file, givenManifest);
        record.input = recordedFile (record.input, manifestFolder).getFullPathName();
        record.output = recordedFile (record.output, manifestFolder).getFullPathName();
        const auto started = timeMs (record.startedAt), finished = timeMs (record.finishedAt);
        catalogue.firstStartMs = catalogue.firstStartMs == 0 ? started : std::min (catalogue.firstStartMs, started);
        catalogue.lastEndMs = std::max (catalogue.lastEndMs, finished);

        auto& slot = catalogue.latest[record.output];
        // An empty output marks an entry that operator[] has just created. On equal finish times
        // the record read last wins: with 5000 stored, another 5000 replaces it and 4000 does not.
        if (slot.output.isEmpty() || timeMs (slot.finishedAt) <= finished)
            slot = record;
    }
}

// Works on the latest records, so an output rendered twice counts once. It adds to the totals
// without resetting them and must therefore run once, after the last summary. Failed jobs add no
// audio or render time.
void count (Catalogue& catalogue)
{
    for (const auto& [output, record] : catalogue.latest)
    {
        if (record.status == "failed")
        {
            ++catalogue.failed;
            continue;
        }
        // Any status other than "failed" and "rendered" lands in upToDate.
        ++(record.status == "rendered" ? catalogue.rendered : catalogue.upToDate);
        catalogue.audioSeconds += record.audioSeconds;
        catalogue.renderSeconds += record.renderSeconds;
    }
}

// Four decimals keep short jobs visible: 5400 s reads 1.5000, and the last digit is worth 0.36 s.
juce::String hours (double seconds)
{
    return juce::String (seconds / 3600.0, 4);
}

juce::String formatText (const Catalogue& c)
{
    juce::String text;
    text << "catalogue: " << static_cast<int> (c.latest.size()) << " jobs in " << c.summaries.size() << " worker summaries\n";
    text << "  rendered " << c.rendered << ", up to date " << c.upToDate << ", failed " << c.failed << "\n";
    text << "  audio " << hours (c.audioSeconds) << " h, render time " << hours (c.renderSeconds) << " h (summed over jobs), wall clock "
         << juce::String (static_cast<double> (c.lastEndMs - c.firstStartMs) / 1000.0, 1) << " s\n";
    if (! c.notRun.empty())
    {
        text << "not run " << static_cast<int> (c.notRun.size()) << " (in the manifest, in no summary)\n";
        for (const auto& job : c.notRun)
            text << "  line " << job.lineNumber << ": " << job.output.getFullPathName() << "\n";
    }
    if (c.failed > 0)
    {
        text << "failures\n";
        for (const auto& [output, r] : c.latest)
            if (r.status == "failed")
                text << "  line " << r.line << ": " << r.error << "\n";
    }
    // Gathered before the heading is written, so that the heading appears only when a warning
    // follows it.
    juce::String warnings;
    for (const auto& [output, r] : c.latest)
        if (r.status != "failed" && ! r.qcPass)
            warnings << "  " << output << ": " << r.verdict << ": " << r.warnings.joinIntoString ("; ") << "\n";
    if (warnings.isNotEmpty())
        text << "QC warnings\n"
             << warnings;
    return text;
}

juce::String formatJson (const Catalogue& c)
{
    // A plain pointer until the juce::var in the return statement takes it over, so an early
    // return in between would leak it.
    auto* root = new juce::DynamicObject();
    root->setProperty ("program", "halvane-upmix");
    root->setProperty ("version", JucePlugin_VersionString);
    root->setProperty ("summaries", c.summaries);
    root->setProperty ("jobs", static_cast<int> (c.latest.size()));
    root->setProperty ("rendered", c.rendered);
    root->setProperty ("upToDate", c.upToDate);
    root->setProperty ("failed", c.failed);
    // Rounds to milliseconds: 12.34567 becomes 12346 / 1000 = 12.346. The hours below are left
    // unrounded.
    root->setProperty ("audioSeconds", std::round (c.audioSeconds * 1000.0) / 1000.0);
    root->setProperty ("audioHours", c.audioSeconds / 3600.0);
    root->setProperty ("renderSeconds", std::round (c.renderSeconds * 1000.0) / 1000.0);
    root->setProperty ("wallSeconds", static_cast<double> (c.lastEndMs - c.firstStartMs) / 1000.0);

    juce::Array<juce::var> failures, warnings;
    for (const auto& [output, r] : c.latest)
    {
        if (r.status == "failed")
        {
            auto* f = new juce::DynamicObject();
            f->setProperty ("line", r.line);
            f->setProperty ("input", r.input);
            f->setProperty ("output", output);
            f->setProperty ("error", r.error);
            failures.add (f);
        }
        else if (! r.qcPass)
        {
            auto* w = new juce::DynamicObject();
            w->setProperty ("line", r.line);
            w->setProperty ("output", output);
            w->setProperty ("verdict", r.verdict);
            w->setProperty ("warnings", r.warnings);
            warnings.add (w);
        }
    }
    juce::Array<juce::var> notRun;
    for (const auto& job : c.notRun)
    {
        auto* n = new juce::DynamicObject();
        n->setProperty ("line", job.lineNumber);
        n->setProperty ("input", job.input.getFullPathName());
        n->setProperty ("output", job.output.getFullPathName());
        notRun.add (n);
    }
    // Setting a property copies the array, so all three must be full by now. They are written even
    // when empty, and a reader can count on the keys.
    root->setProperty ("notRun", notRun);
    root->setProperty ("failures", failures);
    root->setProperty ("qcWarnings", warnings);
    return juce::JSON::toString (juce::var (root), false, 6) + "\n";
}

/** --report-html INDEX.html, or FOLDER/ for FOLDER/index.html. */
juce::File indexFile (const CommandLine& options)
{
    // "qc/" gives qc/index.html even before that folder exists; "qc" does so only if it is already
    // a folder, and otherwise names the file itself. The collision check and the writer both call
    // this, so they mean the same file.
    const auto named = juce::File::getCurrentWorkingDirectory().getChildFile (options.reportHtmlPath);
    return options.reportHtmlPath.endsWithChar ('/') || named.isDirectory() ? named.getChildFile ("index.html") : named;
}

/** The first report the merge would write over a file it reads (a summary, the manifest, a
    job's input, output or sidecar) or over its other report; empty when there is none. */
juce::String findCollision (const CommandLine& options, const juce::Array<juce::File>& summaries, const Catalogue& catalogue,
                            const Manifest* manifest)
{
    OutputCollisions files;
    for (const auto& summary : summaries)
        files.addInput (summary, "a summary that --merge-reports reads");
    if (manifest != nullptr)
    {
        files.addInput (manifest->file, "the manifest");
        for (const auto& job : manifest->jobs)
        {
            const auto of = " of line " + juce::String (job.lineNumber);
            files.addInput (job.input, "the input" + of);
            files.addInput (job.output, "the output" + of);
            files.addInput (sidecarFor (job.output), "the report" + of);
        }
    }
    // The pages are made from the sidecars of the jobs the summaries name.
    for (const auto& [output, record] : catalogue.latest)
        if (juce::File::isAbsolutePath (output))
            files.addInput (sidecarFor (juce::File (output)), "the report of " + output);
    // An empty path would resolve to the working directory itself, so an option that was not given
    // is left out of the check.
    if (options.reportPath.isNotEmpty())
        files.addOutput (juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath), "the --report");
    if (options.reportHtmlPath.isNotEmpty())
        files.addOutput (indexFile (options), "the QC index");
    const auto collisions = files.find();
    return collisions.isEmpty() ? juce::String() : collisions[0];
}
} // namespace

// Returns 2 when there are no records, the manifest has errors or a report would overwrite a file
// being read, all before anything is written; 1 when a report cannot be written, or a job failed
// or was not run; 0 otherwise. QC warnings do not change the result.
int mergeReports (const CommandLine& options)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (options.mergeReports);
    const auto givenManifest = options.manifest.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (options.manifest) : juce::File();
    Catalogue catalogue;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.jsonl");
    // The search promises no order, and readSummary lets the later of two equal finish times win,
    // so sorting makes the result repeatable.
    files.sort();
    for (const auto& file : files)
    {
        catalogue.summaries.add (file.getFileName());
        readSummary (file, givenManifest, catalogue);
    }
    if (catalogue.latest.empty())
    {
        std::cerr << "halvane-upmix: " << folder.getFullPathName() << ": no job records in *.jsonl files" << std::endl;
        return 2;
    }
    count (catalogue);
    std::optional<Manifest> manifest;
    if (options.manifest.isNotEmpty())
    {
        manifest = readManifest (givenManifest);
        for (const auto& message : manifest->errors)
            std::cerr << "halvane-upmix: " << message << std::endl;
        if (! manifest->errors.isEmpty())
            return 2;
        // A failed job has a record and so is not listed here; only outputs that no summary names
        // count as not run.
        for (const auto& job : manifest->jobs)
            if (catalogue.latest.count (job.output.getFullPathName()) == 0)
                catalogue.notRun.push_back (job);
    }
    if (const auto collision = findCollision (options, files, catalogue, manifest ? &*manifest : nullptr); collision.isNotEmpty())
    {
        std::cerr << "halvane-upmix: " << collision << std::endl;
        return 2;
    }
    std::cout << formatText (catalogue);

    if (options.reportPath.isNotEmpty())
    {
        juce::String error;
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.reportPath);
        if (! writeTextFile (target, formatJson (catalogue), true, error))
        {
            std::cerr << "halvane-upmix: " << target.getFullPathName() << ": " << error << std::endl;
            return 1;
        }
    }
    if (options.reportHtmlPath.isNotEmpty())
    {
        std::vector<JobRecord> jobs;
        for (const auto& [output, record] : catalogue.latest)
            jobs.push_back (record);
        juce::String error;
        if (! writeCatalogueIndex (indexFile (options), jobs, catalogue.notRun, error))
        {
            std::cerr << "halvane-upmix: " << error << std::endl;
            return 1;
        }
    }
    // Decided last, so the reports are written in full even when jobs failed. Without --manifest,
    // notRun stays empty and only failures count.
    return catalogue.failed > 0 || ! catalogue.notRun.empty() ? 1 : 0;
}
} // namespace hvup::render
