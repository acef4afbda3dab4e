// Catalogue workers: shards that run at once without meeting, renders equal to single
// renders, and runs that resume where a stopped worker left off, redoing only what changed (a
// line of a mix's stems: when one stem changes).
#include "CatalogueHarness.h"

#include <thread>

using namespace rendertest;

namespace
{
// Splits at newlines without keeping them. A newline at the very end adds no empty last line, and
// empty text gives an empty vector.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream (text);
    for (std::string line; std::getline (stream, line);)
        lines.push_back (line);
    return lines;
}

/** The manifest outputs that a run's stdout reports as rendered (not as up to date). */
std::set<std::string> renderedOutputs (const std::string& out)
{
    // A set, so an output reported twice within one run counts once here. Callers that must notice
    // repeats gather several runs into a multiset.
    std::set<std::string> outputs;
    for (const auto& line : splitLines (out))
        if (line.rfind ("rendered ", 0) == 0)
            outputs.insert (line.substr (line.find (" -> ") + 4, line.rfind (" (") - line.find (" -> ") - 4));
    return outputs;
}
} // namespace

// Starts four shards of one manifest as parallel shell jobs, then checks from their captured
// output that each good job ran in exactly one shard, compares every output byte for byte with a
// lone render, and finally holds the merged report against the sidecars.
TEST_F (CatalogueTest, FourWorkersAtOnceRenderEveryGoodJobOnceAndEqualSingleRenders)
{
    const int badJob = 7;
    auto lines = makeCatalogue (12, badJob);
    // One job turned up until it clips, so that the catalogue report has a QC warning to list.
    lines[0].outputGain = "12 dB";
    const auto manifest = writeManifest (lines);

    // Each shard runs in its own background subshell with its own out, err and status files, so
    // that output of workers running at once cannot mix and each exit code can be read afterwards.
    std::string command;
    for (int shard = 0; shard < 4; ++shard)
    {
        const auto n = std::to_string (shard);
        command += "( " + cleanProgram() + " --manifest " + quote (manifest) + " --shard " + n + "/4 --jobs 1 --summary-dir "
            + quote (path ("summaries")) + " > " + quote (path ("out" + n)) + " 2> " + quote (path ("err" + n)) + "; echo $? > "
            + quote (path ("status" + n)) + " ) & ";
    }
    // A plain wait returns 0 whatever the background jobs returned. This exit code therefore shows
    // just that the shell got through; the workers' own codes come from the status files.
    const auto run = runShell (command + "wait");
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // A multiset keeps repeats: an output rendered by two shards would count 2 below, where a set
    // would hide it.
    std::multiset<std::string> rendered;
    std::string errors;
    for (int shard = 0; shard < 4; ++shard)
    {
        const auto n = std::to_string (shard);
        for (const auto& output : renderedOutputs (bytesOf (path ("out" + n))))
            rendered.insert (output);
        const auto err = ownErrorOutput (bytesOf (path ("err" + n)));
        errors += err;
        // Line 8 (the bad job) belongs to shard 0, which fails; the others succeed.
        EXPECT_EQ (std::stoi (bytesOf (path ("status" + n))), shard == 0 ? 1 : 0) << err;
    }
    EXPECT_NE (errors.find (path ("in/missing.wav") + ": no such file"), std::string::npos) << errors;

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto output = path (line.output);
        SCOPED_TRACE (line.output);
        // The bad job must leave neither a "rendered" line nor an output file, and it has no
        // sidecar or single render to compare, so the loop moves on.
        if (static_cast<int> (i) + 1 == badJob)
        {
            EXPECT_EQ (rendered.count (output), 0u);
            EXPECT_FALSE (juce::File (output).exists());
            continue;
        }
        EXPECT_EQ (rendered.count (output), 1u);
        EXPECT_TRUE (sidecarOf (line)["report"]["ok"]);

        // The same input and options rendered alone, to a name of its own so that the worker's
        // output stays in place for the comparison.
        const auto single = path ("single-" + std::to_string (i) + ".wav");
        const auto alone = render (quote (path (line.input)) + " -o " + quote (single) + optionsOf (line));
        ASSERT_EQ (alone.exitCode, 0) << alone.err;
        // Compared inside EXPECT_TRUE, so a mismatch prints the options instead of the contents of
        // two audio files.
        EXPECT_TRUE (bytesOf (output) == bytesOf (single)) << "differs from a single render with" << optionsOf (line);
    }
    // With one count for each good job checked above, a total of 11 also rules out outputs that
    // the manifest does not list.
    EXPECT_EQ (rendered.size(), lines.size() - 1);
    EXPECT_TRUE (temporaryFiles().empty());

    // The workers' summaries merged into one catalogue report.
    const auto merged = render ("--merge-reports " + quote (path ("summaries")) + " --report " + quote (path ("catalogue.json")));
    EXPECT_EQ (merged.exitCode, 1) << merged.err; // one job failed
    const auto report = juce::JSON::parse (juce::File (path ("catalogue.json")));
    EXPECT_EQ (report["summaries"].size(), 4);
    EXPECT_EQ (static_cast<int> (report["jobs"]), 12);
    EXPECT_EQ (static_cast<int> (report["rendered"]), 11);
    EXPECT_EQ (static_cast<int> (report["upToDate"]), 0);
    EXPECT_EQ (static_cast<int> (report["failed"]), 1);
    // Fatal, because the lines below index the first failure.
    ASSERT_EQ (report["failures"].size(), 1);
    EXPECT_EQ (static_cast<int> (report["failures"][0]["line"]), badJob + 1);
    EXPECT_EQ (report["failures"][0]["error"].toString().toStdString(), path ("in/missing.wav") + ": no such file");
    EXPECT_NE (merged.out.find ("line 8: " + path ("in/missing.wav") + ": no such file"), std::string::npos) << merged.out;

    // The expected totals are worked out apart from the report: audio length from the inputs'
    // known durations, render time and warnings from the sidecars.
    double audioSeconds = 0.0, renderSeconds = 0.0;
    std::set<std::string> warned, reportedWarned;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (static_cast<int> (i) + 1 == badJob)
            continue;
        const auto sidecar = sidecarOf (lines[i]);
        // Input n, counted from 1, lasts 1 + 0.05 * (n % 11) seconds: 1.05 for the first, 1.5 for
        // the tenth, 1.0 for the eleventh and 1.05 again for the twelfth. The skipped bad job adds
        // nothing.
        audioSeconds += 1.0 + 0.05 * static_cast<double> ((i + 1) % 11);
        renderSeconds += static_cast<double> (sidecar["renderSeconds"]);
        if (sidecar["report"]["summary"]["warnings"].size() > 0)
            warned.insert (path (lines[i].output));
    }
    for (int i = 0; i < report["qcWarnings"].size(); ++i)
        reportedWarned.insert (report["qcWarnings"][i]["output"].toString().toStdString());
    EXPECT_NEAR (static_cast<double> (report["audioSeconds"]), audioSeconds, 0.01);
    // The same tolerance as for the seconds, converted to hours; 0.01 here would let through an
    // error of 36 seconds.
    EXPECT_NEAR (static_cast<double> (report["audioHours"]), audioSeconds / 3600.0, 0.01 / 3600.0);
    EXPECT_NEAR (static_cast<double> (report["renderSeconds"]), renderSeconds, 0.01);
    EXPECT_FALSE (warned.empty()); // else the comparison below shows nothing
    // Equality of the sets catches a warning missing from the report as well as one listed without
    // cause, whatever order the report uses.
    EXPECT_EQ (reportedWarned, warned);
}

// Stops a worker with SIGTERM during its fourth job, merges the incomplete summaries, then runs
// the same command again. The renderedAt stamps taken between the two runs show whether the
// finished jobs were left alone.
TEST_F (CatalogueTest, AWorkerStoppedMidRenderResumesWithoutRedoingFinishedJobsAndLeavesNoTemporaryFile)
{
    // Three short jobs, then one long enough (90 s) to be stopped in the middle of.
    auto lines = makeCatalogue (3);
    writeProgramme ("in/long.wav", 2, 48000 * 90, 48000.0, 99);
    lines.push_back ({ "in/long.wav", "out/long-714.wav", {}, {}, {} });
    const auto manifest = writeManifest (lines);
    const auto worker = cleanProgram() + " --manifest " + quote (manifest) + " --jobs 1 --summary-dir " + quote (path ("summaries"));

    // With one job at a time the lines go in order: stop the worker once the short ones
    // have their sidecars, while it renders the long one.
    std::string waitForShortJobs;
    // Builds " [ -f a ] && [ -f b ] && [ -f c ] &&", which the loop below completes with break, so
    // it ends when all three sidecars exist.
    for (size_t i = 0; i < 3; ++i)
        waitForShortJobs += " [ -f " + quote (path (lines[i].output + ".json")) + " ] &&";
    // The loop polls up to 1500 times at 0.02 s, about 30 s in all, and the extra 0.2 s lets the
    // long render get under way before the signal. The worker's exit code is echoed because the
    // exit code of the whole line would be that of echo.
    const auto stopped = runShell (worker + " & pid=$!; for i in $(seq 1500); do" + waitForShortJobs
                                   + " break; sleep 0.02; done; sleep 0.2; kill -TERM $pid; wait $pid; echo status=$?");
    // A process simply killed by SIGTERM would show as 143 (128 + 15) in the shell. 130 shows that
    // the worker caught the signal and exited by itself, which gives it the chance to remove its
    // temporary file.
    ASSERT_NE (stopped.out.find ("status=130"), std::string::npos) << stopped.out << stopped.err;
    EXPECT_FALSE (juce::File (path ("out/long-714.wav")).exists());
    EXPECT_TRUE (temporaryFiles().empty());

    // Taken before the restart, to be compared after it: an unchanged stamp means that the sidecar
    // was not written again.
    std::vector<std::string> renderedAt;
    for (size_t i = 0; i < 3; ++i)
        renderedAt.push_back (sidecarOf (lines[i])["renderedAt"].toString().toStdString());

    // Merged against the manifest, the stopped job shows as not run.
    const auto partial = render ("--merge-reports " + quote (path ("summaries")) + " --manifest " + quote (manifest) + " --report "
                                 + quote (path ("partial.json")));
    // No job failed here, yet a job of the manifest that has not run is enough for exit code 1.
    EXPECT_EQ (partial.exitCode, 1) << partial.err;
    const auto notRun = juce::JSON::parse (juce::File (path ("partial.json")))["notRun"];
    ASSERT_EQ (notRun.size(), 1);
    EXPECT_EQ (static_cast<int> (notRun[0]["line"]), 5);
    EXPECT_EQ (notRun[0]["output"].toString().toStdString(), path ("out/long-714.wav"));

    const auto restarted = runShell (worker);
    EXPECT_EQ (restarted.exitCode, 0) << restarted.err;
    EXPECT_EQ (renderedOutputs (restarted.out), std::set<std::string> { path ("out/long-714.wav") }) << restarted.out;
    EXPECT_EQ (countOccurrences (restarted.out, "up to date "), 3u) << restarted.out;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (sidecarOf (lines[i])["renderedAt"].toString().toStdString(), renderedAt[i]) << lines[i].output;
    EXPECT_TRUE (sidecarOf (lines[3])["report"]["ok"]);
    EXPECT_TRUE (temporaryFiles().empty());

    // The merged report counts each output once, by its latest record, and passes over a
    // line cut short by a worker killed while writing it.
    juce::File (path ("summaries/summary-0-of-1.jsonl")).appendText ("{\"line\": 3, \"inp");
    const auto merged = render ("--merge-reports " + quote (path ("summaries")) + " --manifest " + quote (manifest) + " --report "
                                + quote (path ("catalogue.json")));
    EXPECT_EQ (merged.exitCode, 0) << merged.err;
    EXPECT_NE (merged.err.find ("summary-0-of-1.jsonl:8: not a job record; skipped"), std::string::npos) << merged.err;
    const auto report = juce::JSON::parse (juce::File (path ("catalogue.json")));
    EXPECT_EQ (static_cast<int> (report["jobs"]), 4);
    // The three short jobs have two records each, "rendered" and then "up to date". The later one
    // counts, which leaves the long job as the one rendered.
    EXPECT_EQ (static_cast<int> (report["rendered"]), 1);
    EXPECT_EQ (static_cast<int> (report["upToDate"]), 3);
    EXPECT_EQ (static_cast<int> (report["failed"]), 0);
    EXPECT_EQ (report["notRun"].size(), 0);
    // Up-to-date jobs count towards the audio length too: 90 s for the long input and 1.05, 1.10
    // and 1.15 s for the short ones.
    EXPECT_NEAR (static_cast<double> (report["audioSeconds"]), 90.0 + 1.05 + 1.10 + 1.15, 0.01);
}

// Renders a catalogue once, then makes one change at a time and runs the same command after each.
// Every case must render its own job and leave the sidecars of the other four untouched.
TEST_F (CatalogueTest, AChangedInputSettingOrRecordRendersOnlyThatJobAgain)
{
    auto lines = makeCatalogue (5);
    const auto manifest = writeManifest (lines);
    const auto worker = cleanProgram() + " --manifest " + quote (manifest) + " --jobs 2";
    const auto first = runShell (worker);
    ASSERT_EQ (first.exitCode, 0) << first.err;
    ASSERT_EQ (renderedOutputs (first.out).size(), 5u) << first.out;

    // One change and the index of the job that it must make stale.
    struct Case
    {
        const char* name;
        size_t job; // 0-based
        std::function<void()> change;
    };
    // The changes capture by reference and add up: each case starts from what the one before left,
    // with its job rendered again and so up to date. Each case uses a different job, so a stale
    // result cannot pass for the next one's.
    const std::vector<Case> cases {
        { "a setting in the manifest", 1,
          [&] {
              lines[1].separation = "77";
              writeManifest (lines);
          } },
        { "the input's samples, at the same size", 2,
          [&] {
              // With the size held equal, a check of the file size alone could not notice this
              // change. A juce::File is just a path, so getSize() asks the disk again after the
              // rewrite.
              const auto input = juce::File (path (lines[2].input));
              const auto size = input.getSize();
              writeCatalogueInput (3, 1234);
              ASSERT_EQ (input.getSize(), size);
          } },
        { "the program version in the sidecar", 3,
          [&] {
              // Puts "0.0.0-" in front of the recorded version, so the sidecar names a version
              // other than the running program's, whatever that is.
              const auto sidecar = juce::File (path (lines[3].output + ".json"));
              sidecar.replaceWithText (sidecar.loadFileAsString().replace ("\"version\": \"", "\"version\": \"0.0.0-"));
          } },
        { "a missing sidecar (stopped between the output and its report)", 4,
          [&] { juce::File (path (lines[4].output + ".json")).deleteFile(); } },
        { "an output cut short", 0,
          [&] {
              // The sidecar stays as it was while the output loses half its bytes, so the job is
              // stale through its output alone.
              const auto output = juce::File (path (lines[0].output));
              juce::MemoryBlock bytes;
              output.loadFileAsData (bytes);
              output.replaceWithData (bytes.getData(), bytes.getSize() / 2);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> renderedAt;
        for (const auto& line : lines)
            renderedAt.push_back (sidecarOf (line)["renderedAt"].toString().toStdString());
        // Sidecar times have millisecond resolution: a re-render must show a later one.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

        c.change();
        const auto run = runShell (worker);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        // Together with the count of "up to date" lines below, this accounts for all five jobs:
        // one rendered and four passed over.
        EXPECT_EQ (renderedOutputs (run.out), std::set<std::string> { path (lines[c.job].output) }) << run.out;
        EXPECT_EQ (countOccurrences (run.out, "up to date "), lines.size() - 1) << run.out;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto now = sidecarOf (lines[i])["renderedAt"].toString().toStdString();
            if (i == c.job)
                EXPECT_NE (now, renderedAt[i]);
            else
                EXPECT_EQ (now, renderedAt[i]) << lines[i].output;
        }

        // Every case uses the same single.wav, so from the second one on the file already exists
        // when this render starts with --force.
        const auto single = path ("single.wav");
        const auto alone = render (quote (path (lines[c.job].input)) + " -o " + quote (single) + " --force" + optionsOf (lines[c.job]));
        ASSERT_EQ (alone.exitCode, 0) << alone.err;
        // Shows that the new output comes from the changed input or setting, not just that
        // something was written again.
        EXPECT_TRUE (bytesOf (path (lines[c.job].output)) == bytesOf (single));
    }
}

// Renders a catalogue, renames its folder and runs the worker again. This holds only if sidecars
// and summaries keep paths relative to the catalogue, which is checked on a sidecar before the
// move.
TEST_F (CatalogueTest, ACatalogueMovedToAnotherFolderIsUpToDateThereAndItsSummariesMergeThere)
{
    const auto lines = makeCatalogue (3);
    writeManifest (lines);
    // A lambda rather than a string: path() is evaluated at each call, so after folder changes the
    // same worker names the new place.
    auto worker = [&] {
        return cleanProgram() + " --manifest " + quote (path ("manifest.csv")) + " --jobs 1 --summary-dir " + quote (path ("summaries"));
    };
    const auto first = runShell (worker());
    ASSERT_EQ (first.exitCode, 0) << first.err;
    const auto sidecar = sidecarOf (lines[0]);
    EXPECT_EQ (sidecar["input"]["path"].toString().toStdString(), lines[0].input);
    EXPECT_EQ (sidecar["outputs"][0]["path"].toString().toStdString(), lines[0].output);

    // The whole catalogue moves, as between a container's /catalogue and a host's folder.
    const auto moved = folder + "-moved";
    ASSERT_EQ (std::rename (folder.c_str(), moved.c_str()), 0);
    // path() and sidecarOf() must look in the new place from here on.
    folder = moved;

    const auto again = runShell (worker());
    EXPECT_EQ (again.exitCode, 0) << again.err;
    EXPECT_TRUE (renderedOutputs (again.out).empty()) << again.out;
    EXPECT_EQ (countOccurrences (again.out, "up to date "), 3u) << again.out;

    // With the manifest named, and without (the records find it from their summary).
    for (const std::string& manifestOption : { " --manifest " + quote (path ("manifest.csv")), std::string() })
    {
        SCOPED_TRACE (manifestOption);
        const auto merged = render ("--merge-reports " + quote (path ("summaries")) + manifestOption + " --report-html "
                                    + quote (path ("index.html")) + " --report " + quote (path ("catalogue.json")));
        EXPECT_EQ (merged.exitCode, 0) << merged.out << merged.err;
        const auto report = juce::JSON::parse (juce::File (path ("catalogue.json")));
        EXPECT_EQ (static_cast<int> (report["jobs"]), 3);
        // The summary now holds records from both runs, made under two folder names. Three jobs,
        // all up to date, shows that they were matched as the same outputs and that the later
        // records won.
        EXPECT_EQ (static_cast<int> (report["upToDate"]), 3);
        EXPECT_EQ (report["notRun"].size(), 0);
        // The index finds each job's sidecar where the catalogue is now.
        const auto index = bytesOf (path ("index.html"));
        // With "</a>" after it, the path must be the end of a link's text, not just appear
        // somewhere on the page.
        for (const auto& line : lines)
            EXPECT_NE (index.find (path (line.output) + "</a>"), std::string::npos) << line.output;
    }
}

// Rewrites fresh sidecars and summary records into the older form, then checks that a worker still
// finds the jobs up to date and that a merge still matches the records to the manifest.
TEST_F (CatalogueTest, SidecarsAndSummariesWithTheAbsolutePathsOfEarlierVersionsStillCount)
{
    const auto lines = makeCatalogue (2);
    const auto manifest = writeManifest (lines);
    const auto worker = cleanProgram() + " --manifest " + quote (manifest) + " --jobs 1";
    const auto first = runShell (worker + " --summary-dir " + quote (path ("summaries")));
    ASSERT_EQ (first.exitCode, 0) << first.err;

    // Written again as an earlier version wrote them: absolute paths, no manifest in the records.
    for (const auto& line : lines)
    {
        const auto file = juce::File (path (line.output + ".json"));
        // The key and both quotes are part of the search text, so a path is replaced as a whole
        // value and not inside a longer one.
        file.replaceWithText (file.loadFileAsString()
                                  .replace ("\"path\": \"" + line.input + "\"", "\"path\": \"" + path (line.input) + "\"")
                                  .replace ("\"path\": \"" + line.output + "\"", "\"path\": \"" + path (line.output) + "\""));
        // Guards the setup: had the replacement found nothing, the rest would pass on a sidecar in
        // the current form.
        ASSERT_EQ (sidecarOf (line)["input"]["path"].toString().toStdString(), path (line.input));
    }
    const auto summary = juce::File (path ("summaries/summary-0-of-1.jsonl"));
    juce::StringArray records;
    summary.readLines (records);
    juce::String earlier;
    for (const auto& text : records)
        if (text.isNotEmpty())
        {
            auto record = juce::JSON::parse (text);
            // Points into the object that record holds, so the edits below show when record is
            // written out again.
            auto* o = record.getDynamicObject();
            o->setProperty ("input", juce::String (path (o->getProperty ("input").toString().toStdString())));
            o->setProperty ("output", juce::String (path (o->getProperty ("output").toString().toStdString())));
            o->removeProperty ("manifest");
            // The second argument keeps the object on one line, as the summary needs one record
            // per line.
            earlier << juce::JSON::toString (record, true) << "\n";
        }
    summary.replaceWithText (earlier);

    // Run without --summary-dir, so this worker adds no current-form records to the rewritten
    // summary, and the merge below has just the older ones to go by.
    const auto again = runShell (worker);
    EXPECT_EQ (again.exitCode, 0) << again.err;
    EXPECT_EQ (countOccurrences (again.out, "up to date "), 2u) << again.out;

    const auto merged = render ("--merge-reports " + quote (path ("summaries")) + " --manifest " + quote (manifest) + " --report "
                                + quote (path ("catalogue.json")));
    EXPECT_EQ (merged.exitCode, 0) << merged.out << merged.err;
    const auto report = juce::JSON::parse (juce::File (path ("catalogue.json")));
    EXPECT_EQ (static_cast<int> (report["jobs"]), 2);
    EXPECT_EQ (report["notRun"].size(), 0);
}

// Uses a folder of stems and a CSV list of stems as inputs of a manifest, compares both with
// --mix-stems renders, then changes the stems and the list one step at a time.
TEST_F (CatalogueTest, AManifestLineNamesAStemFolderOrListAndAChangedStemRendersThatSongAgain)
{
    juce::File (path ("song-a")).createDirectory();
    juce::File (path ("b-stems")).createDirectory();
    writeProgramme ("song-a/Drums.wav", 2, 24000, 48000.0, 1);
    writeProgramme ("song-a/Bass.wav", 1, 24000, 48000.0, 2);
    writeProgramme ("b-stems/one.wav", 2, 24000, 44100.0, 3);
    writeProgramme ("b-stems/two.wav", 2, 24000, 44100.0, 4);
    juce::File (path ("song-b.csv")).replaceWithText ("file,role\nb-stems/one.wav,keys\nb-stems/two.wav,strings\n");
    const std::vector<CatalogueLine> lines { { "song-a", "out/a-714.wav", {}, {}, {} }, { "song-b.csv", "out/b-714.wav", "Wide Cinematic", {}, {} } };
    const auto worker = cleanProgram() + " --manifest " + quote (writeManifest (lines));

    const auto first = runShell (worker);
    ASSERT_EQ (first.exitCode, 0) << first.err;
    // path ("") is the catalogue folder, so this counts "rendered" lines whose input lies inside
    // it.
    EXPECT_EQ (countOccurrences (first.out, "rendered " + path ("")), 2u) << first.out;
    // Each line renders as --mix-stems renders its set with the line's settings.
    ASSERT_EQ (render ("--mix-stems " + quote (path ("song-a")) + " -q -o " + quote (path ("a.wav"))).exitCode, 0);
    ASSERT_EQ (render ("--mix-stems " + quote (path ("song-b.csv")) + " --preset \"Wide Cinematic\" -q -o " + quote (path ("b.wav"))).exitCode, 0);
    EXPECT_TRUE (bytesOf (path ("out/a-714.wav")) == bytesOf (path ("a.wav")));
    EXPECT_TRUE (bytesOf (path ("out/b-714.wav")) == bytesOf (path ("b.wav")));
    // A run with nothing changed comes first; otherwise a worker that rendered both songs each
    // time could go unnoticed until the cases below.
    EXPECT_EQ (countOccurrences (runShell (worker).out, "up to date "), 2u);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::string renderedAgain;
    };
    // Each change touches one song, through its folder's files, the folder's contents, the list's
    // text, or a stem that the unchanged list names. The changes stay in place for the cases after
    // them.
    const std::vector<Case> cases {
        { "one stem of the folder replaced, at the same size", [&] { writeProgramme ("song-a/Bass.wav", 1, 24000, 48000.0, 9); }, "out/a-714.wav" },
        { "a stem added to the folder", [&] { writeProgramme ("song-a/Keys.wav", 2, 24000, 48000.0, 5); }, "out/a-714.wav" },
        { "a role changed in the list", [&] { juce::File (path ("song-b.csv")).replaceWithText ("file,role\nb-stems/one.wav,keys\nb-stems/two.wav,returns\n"); }, "out/b-714.wav" },
        { "a stem the list names replaced", [&] { writeProgramme ("b-stems/two.wav", 2, 24000, 44100.0, 8); }, "out/b-714.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();
        const auto run = runShell (worker);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        // One "rendered" and one "up to date" line cover both songs, and the check for " -> "
        // between them tells which one was rendered.
        EXPECT_EQ (countOccurrences (run.out, "rendered " + path ("")), 1u) << run.out;
        EXPECT_NE (run.out.find (" -> " + path (c.renderedAgain)), std::string::npos) << run.out;
        EXPECT_EQ (countOccurrences (run.out, "up to date "), 1u) << run.out;
    }
}
