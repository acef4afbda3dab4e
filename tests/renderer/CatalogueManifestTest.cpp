// The manifest mode: a CSV of jobs, checked whole before anything renders, and split into
// shards by --shard or by the variables that cluster schedulers set.
#include "CatalogueHarness.h"

#include <unistd.h>

using namespace rendertest;

// Each case is a manifest with one fault among good lines. The renderer has to name the manifest,
// the line and the cause, exit with 2, and leave no output even for the good lines.
TEST_F (CatalogueTest, AMalformedLineIsReportedWithItsLineNumberAndNothingRenders)
{
    const auto good = makeCatalogue (3);
    const std::string header = "input,output,preset,separation,outputGain\n";
    std::string goodLines;
    for (const auto& l : good)
        goodLines += l.input + "," + l.output + ",,,\n";

    struct Case
    {
        const char* name;
        std::string manifest;
        std::string where; // "manifest.csv:N:"
        std::string cause;
    };
    const std::vector<Case> cases {
        { "too few fields", header + goodLines + "in/t01.wav,out/x.wav,,\n", ":5:", "expected 5 fields" },
        { "open quote", header + "\"in/t01.wav,out/x.wav,,,\n" + goodLines, ":2:", "quoted field is not closed" },
        { "empty output", header + goodLines + "in/t02.wav,,,,\n", ":5:", "the output is empty" },
        { "unknown preset", header + goodLines + "in/t02.wav,out/y.wav,Loudest,,\n", ":5:", "unknown preset" },
        { "value out of range", header + "in/t02.wav,out/y.wav,,140,\n" + goodLines, ":2:", "out of range" },
        { "unknown parameter column", "input,output,loudness\nin/t01.wav,out/z.wav,3\n", ":2:", "unknown parameter ID" },
        { "header without input,output", "file,destination\nin/t01.wav,out/z.wav\n", ":1:", "input,output" },
        { "output named twice", header + goodLines + "in/t02.wav,out/t01-714.wav,,,\n", ":5:", "also the output of line 2" },
        { "output that is another line's input", header + goodLines + "in/t03.wav,in/t01.wav,,,\n", ":5:", "refusing to overwrite" },
        { "output that is the manifest", header + goodLines + "in/t03.wav,manifest.csv,,,\n", ":5:", "the output of line 5 is the manifest" },
        { "output that is an input through a symlinked folder", header + goodLines + "in/t03.wav,alias/t01.wav,,,\n", ":5:",
          "the output of line 5 is the input of line 2 (" + path ("in/t01.wav") + ", the same file)" },
        { "two new outputs in one folder spelled two ways", header + "in/t01.wav,in/new.wav,,,\nin/t02.wav,alias/new.wav,,,\n", ":3:",
          "the output of line 3 is also the output of line 2" },
        { "output that is another line's report", header + goodLines + "in/t01.wav,out/t02-714.wav.json,,,\n", ":5:",
          "the output of line 5 is also the report of line 3" },
    };
    // A second name for the input folder.
    ASSERT_EQ (::symlink (path ("in").c_str(), path ("alias").c_str()), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::File (path ("manifest.csv")).replaceWithText (c.manifest);
        // Taken anew for each case, because some cases name outputs inside the input folder, where
        // a stray file would not show up under out.
        const auto before = folderContents ("in");
        const auto run = runShell (cleanProgram() + " --manifest " + quote (path ("manifest.csv")));
        const auto err = ownErrorOutput (run.err);
        EXPECT_EQ (run.exitCode, 2) << err;
        EXPECT_NE (err.find (path ("manifest.csv") + c.where), std::string::npos) << err;
        EXPECT_NE (err.find (c.cause), std::string::npos) << err;
        EXPECT_NE (err.find ("nothing rendered"), std::string::npos) << err;
        // Not even the output folder may appear, which shows that the whole manifest is checked
        // before the first job starts.
        EXPECT_FALSE (juce::File (path ("out")).exists());
        EXPECT_EQ (folderContents ("in"), before);
    }
}

// After one real run, a merge is asked to write its report or index onto a file it depends on. It
// has to refuse with exit code 2 and leave the files as they were.
TEST_F (CatalogueTest, AMergeNeverWritesOverAFileOfTheCatalogue)
{
    const auto lines = makeCatalogue (2);
    const auto manifest = writeManifest (lines);
    // Produces the summary and the job reports that the cases below aim at, so a failure here ends
    // the test. An unsharded run counts as shard 0 of 1, hence the summary's name.
    ASSERT_EQ (runShell (cleanProgram() + " -q --manifest " + quote (manifest) + " --summary-dir " + quote (path ("summaries"))).exitCode, 0);
    const auto summary = path ("summaries/summary-0-of-1.jsonl");
    // The two links give the summary and the manifest harmless-looking second names, so the merge
    // can only notice the clash by following them.
    ASSERT_EQ (::symlink (summary.c_str(), path ("summary.json").c_str()), 0);
    ASSERT_EQ (::symlink (manifest.c_str(), path ("manifest.html").c_str()), 0);
    const auto sidecar = path (lines[0].output + ".json");

    struct Case
    {
        const char* name;
        std::string options;
        std::string message;
    };
    const std::vector<Case> cases {
        { "report over a job's report", "--report " + quote (sidecar), sidecar + ": the --report is the report of line 2" },
        { "report over a summary, through a symlink", "--report " + quote (path ("summary.json")),
          path ("summary.json") + ": the --report is a summary that --merge-reports reads (" + summary + ", the same file)" },
        { "index over the manifest, through a symlink", "--report-html " + quote (path ("manifest.html")),
          path ("manifest.html") + ": the QC index is the manifest (" + manifest + ", the same file)" },
    };
    const std::vector<std::string> kept { manifest, summary, sidecar };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The contents are read before each case and compared afterwards. The exit code alone
        // would not show a file that was overwritten before the error was raised.
        std::vector<std::string> before;
        for (const auto& file : kept)
            before.push_back (bytesOf (file));
        const auto run = render ("--merge-reports " + quote (path ("summaries")) + " --manifest " + quote (manifest) + " " + c.options);
        const auto err = ownErrorOutput (run.err);
        EXPECT_EQ (run.exitCode, 2) << err;
        EXPECT_NE (err.find (c.message), std::string::npos) << err;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ (bytesOf (kept[i]), before[i]) << kept[i];
    }
}

// The trailing slash marks qc/ as a folder although it does not exist yet. The index then goes to
// index.html inside it, with index-jobs beside it holding one entry for the single job.
TEST_F (CatalogueTest, AMergedIndexNamedAsAFolderIsIndexHtmlInIt)
{
    const auto manifest = writeManifest (makeCatalogue (1));
    ASSERT_EQ (runShell (cleanProgram() + " -q --manifest " + quote (manifest) + " --summary-dir " + quote (path ("summaries"))).exitCode, 0);
    const auto run = render ("--merge-reports " + quote (path ("summaries")) + " --report-html " + quote (path ("qc/")));
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (folderContents ("qc"), (std::set<std::string> { "index.html", "index-jobs" }));
    EXPECT_EQ (folderContents ("qc/index-jobs").size(), 1u);
}

TEST_F (CatalogueTest, RelativePathsAreRelativeToTheManifestsFolderAndQuotedFieldsKeepCommas)
{
    juce::File (path ("in")).createDirectory();
    writeProgramme ("in/a, b.wav", 2, 4800, 48000.0);
    // In CSV a doubled quote inside a quoted field stands for one quote, so the output is named a
    // "b".wav. The comma in the input's name must not split the field.
    juce::File (path ("manifest.csv")).replaceWithText ("input,output\n\"in/a, b.wav\",\"out/a \"\"b\"\".wav\"\n");

    // Starting from / makes the working directory differ from the manifest's folder, so a path
    // resolved against the wrong one would not be found.
    const auto run = runShell ("cd / && " + cleanProgram() + " --manifest " + quote (path ("manifest.csv")));
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (juce::File (path ("out/a \"b\".wav")).existsAsFile()) << run.out << run.err;
}

// Runs the same eight jobs under different shard settings and checks both the shard the worker
// announces and exactly which outputs exist.
TEST_F (CatalogueTest, TheShardComesFromTheOptionOrTheSchedulersVariables)
{
    // Header on line 1, jobs on lines 2 to 9: shard i of 4 takes lines i, i+4, i+8.
    const auto lines = makeCatalogue (8);
    const auto manifest = writeManifest (lines);

    struct Case
    {
        const char* name;
        std::string variables, options;
        std::string shown; // what the worker says it renders
        std::vector<int> renderedLines;
    };
    const std::vector<Case> cases {
        { "--shard", "", "--shard 1/4", "shard 1/4 (--shard 1/4)", { 5, 9 } },
        { "--shard wins over the variables",
          "JOB_COMPLETION_INDEX=0 HALVANE_SHARD_COUNT=4",
          "--shard 3/4",
          "shard 3/4 (--shard 3/4)",
          { 3, 7 } },
        { "Kubernetes with --shard-count", "JOB_COMPLETION_INDEX=2", "--shard-count 4", "shard 2/4 (JOB_COMPLETION_INDEX)", { 2, 6 } },
        { "Kubernetes with HALVANE_SHARD_COUNT",
          "JOB_COMPLETION_INDEX=0 HALVANE_SHARD_COUNT=4",
          "",
          "shard 0/4 (JOB_COMPLETION_INDEX)",
          { 4, 8 } },
        { "Slurm array 5-8",
          "SLURM_ARRAY_TASK_ID=6 SLURM_ARRAY_TASK_MIN=5 SLURM_ARRAY_TASK_COUNT=4",
          "",
          "shard 1/4 (SLURM_ARRAY_TASK_ID)",
          { 5, 9 } },
        { "Slurm array 0-9:3",
          "SLURM_ARRAY_TASK_ID=6 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_STEP=3 SLURM_ARRAY_TASK_COUNT=4",
          "",
          "shard 2/4 (SLURM_ARRAY_TASK_ID)",
          { 2, 6 } },
        { "no scheduler", "", "", "shard 0/1 (the whole manifest)", { 2, 3, 4, 5, 6, 7, 8, 9 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Outputs of the previous case would otherwise pass for renders of this one.
        juce::File (path ("out")).deleteRecursively();
        const auto run = runShell (cleanProgram (c.variables) + " --manifest " + quote (manifest) + " " + c.options);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find (c.shown), std::string::npos) << run.out;
        // Goes through all jobs, not just the wanted ones, so a job rendered by the wrong shard
        // fails as well as one left out.
        for (int job = 1; job <= 8; ++job)
        {
            const int line = job + 1;
            const bool wanted = std::find (c.renderedLines.begin(), c.renderedLines.end(), line) != c.renderedLines.end();
            EXPECT_EQ (juce::File (path (lines[static_cast<size_t> (job - 1)].output)).existsAsFile(), wanted) << "line " << line;
        }
    }
}

// A missing or contradictory shard setting must stop the worker with exit code 2. Falling back to
// the whole manifest would make each worker render every job.
TEST_F (CatalogueTest, AShardThatCannotBeDecidedIsACommandLineError)
{
    const auto manifest = writeManifest (makeCatalogue (2));
    struct Case
    {
        const char* name;
        std::string variables, options, cause;
    };
    // Indexes start at 0, so with a count of 4 the last valid one is 3. With minimum 0 and step 2
    // the array's ids are 0, 2, 4 and so on, which leaves 5 off the range.
    const std::vector<Case> cases {
        { "index beyond the count", "", "--shard 4/4", "not below the count" },
        { "not INDEX/COUNT", "", "--shard 2", "expected INDEX/COUNT" },
        { "Kubernetes without a count", "JOB_COMPLETION_INDEX=1", "", "HALVANE_SHARD_COUNT" },
        { "Kubernetes index beyond the count", "JOB_COMPLETION_INDEX=5 HALVANE_SHARD_COUNT=4", "", "not below the count" },
        { "Slurm without a count", "SLURM_ARRAY_TASK_ID=1", "", "SLURM_ARRAY_TASK_COUNT" },
        { "Slurm id off the step", "SLURM_ARRAY_TASK_ID=5 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_STEP=2 SLURM_ARRAY_TASK_COUNT=4", "",
          "not on the array's range" },
        { "--shard-count alone", "", "--shard-count 4", "needs JOB_COMPLETION_INDEX" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runShell (cleanProgram (c.variables) + " --manifest " + quote (manifest) + " " + c.options);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_NE (run.err.find (c.cause), std::string::npos) << run.err;
        EXPECT_FALSE (juce::File (path ("out")).exists());
    }
}

// Covers both directions: single-render options given along with a manifest, and manifest-only
// options given with a plain input.
TEST_F (CatalogueTest, OptionsThatDoNotFitTheManifestModeAreCommandLineErrors)
{
    const auto manifest = writeManifest (makeCatalogue (1));
    const auto input = quote (path ("in/t01.wav"));
    struct Case
    {
        const char* name;
        std::string options, cause;
    };
    // A single --report path cannot serve many jobs, so the message is expected to point to the
    // per-output name OUTPUT.json.
    const std::vector<Case> cases {
        { "an input as well", "--manifest " + quote (manifest) + " " + input, "takes its inputs from the manifest" },
        { "-o as well", "--manifest " + quote (manifest) + " -o " + quote (path ("x.wav")), "takes its outputs from the manifest" },
        { "--report as well", "--manifest " + quote (manifest) + " --report " + quote (path ("r.json")), "OUTPUT.json" },
        { "--shard without a manifest", input + " --shard 0/2", "--shard needs --manifest" },
        { "--summary-dir without a manifest", input + " --summary-dir " + quote (path ("s")), "--summary-dir needs --manifest" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The listing has to be the same after the run, so a refused command may leave no new file
        // or folder behind.
        const auto before = folderContents();
        const auto run = runShell (cleanProgram() + " " + c.options);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_NE (run.err.find (c.cause), std::string::npos) << run.err;
        EXPECT_EQ (folderContents(), before);
    }
}
