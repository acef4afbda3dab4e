// Input that is not programme: digital silence renders with a warning and never passes QC; a
// NaN or an infinity in any float format is refused at its place, leaving no file; a pipe is
// refused at once, with a writer or without one, and a signal still stops the renderer.
#include "RendererHarness.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace rendertest;

namespace
{
std::string readText (const std::string& path)
{
    return juce::File (path).loadFileAsString().toStdString();
}

/** A program started with its stdout and stderr in files, waited on with a bound. */
class BoundedRun
{
public:
    BoundedRun (const std::vector<std::string>& arguments, const std::string& outPath, const std::string& errPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~BoundedRun()
    {
        if (pid > 0 && ! status.has_value())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** The wait status once the program has ended; empty if it was still running at the
        bound (it is then killed, and the caller reports a failure). */
    std::optional<int> waitAtMost (std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (! status.has_value())
        {
            int s = 0;
            const auto ended = ::waitpid (pid, &s, WNOHANG);
            if (ended == pid)
                status = s;
            else if (ended < 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return status;
    }

    /** Whether the program catches the signal yet (its handler is installed), from its
        SigCgt mask; false once it has ended. */
    bool catches (int signalNumber) const
    {
        std::ifstream in ("/proc/" + std::to_string (pid) + "/status");
        for (std::string line; std::getline (in, line);)
            if (line.rfind ("SigCgt:", 0) == 0)
                return ((std::stoull (line.substr (7), nullptr, 16) >> (signalNumber - 1)) & 1u) != 0;
        return false;
    }

    /** Waits up to the bound for the handler of signalNumber; false if it never came. */
    bool waitUntilCatching (int signalNumber, std::chrono::milliseconds bound) const
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (! catches (signalNumber))
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    void signal (int signalNumber) const { ::kill (pid, signalNumber); }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

constexpr std::chrono::seconds promptly { 20 }; // far beyond a refusal's milliseconds, even in a sanitizer build

int exitCodeOf (int waitStatus)
{
    return WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : 128 + WTERMSIG (waitStatus);
}

/** A stereo programme of one second with a burst of `value` in the right channel from
    sample `burstStart`, 100 samples long. */
juce::AudioBuffer<float> programmeWithBurst (float value, int burstStart)
{
    auto audio = makeProgramme (2, 48000, 48000.0);
    for (int i = burstStart; i < burstStart + 100; ++i)
        audio.setSample (1, i, value);
    return audio;
}
} // namespace

TEST_F (RendererTest, DigitalSilenceRendersButWarnsWhereAProgrammeAsQuietPasses)
{
    // One sample of the smallest 24-bit step is programme as far as the silence check goes;
    // with the delivery settings the programme's fold-down passes the plug-in's own limits.
    juce::AudioBuffer<float> zeros (2, 48000);
    zeros.clear();
    auto oneStep = zeros;
    oneStep.setSample (0, 24000, 1.0f / 8388608.0f);
    struct SilenceCase
    {
        const char* name;
        const juce::AudioBuffer<float>& audio;
        bool silent;
    };
    for (const auto& c : { SilenceCase { "zeros", zeros, true }, SilenceCase { "one 24-bit step", oneStep, false } })
    {
        SCOPED_TRACE (c.name);
        const auto input = writeInput (std::string (c.name) + ".wav", c.audio, 48000.0);
        const auto output = path (std::string (c.name) + "-714.wav");
        const auto report = path (std::string (c.name) + ".json");
        const auto page = path (std::string (c.name) + ".html");
        const auto run = render (quote (input) + " -o " + quote (output) + " --report " + quote (report) + " --report-html " + quote (page)
                                 + " --preset 'Broadcast Safe' --set 'lfeMode=Parallel Send'");
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const std::string warning = "the input is digital silence";
        const auto json = juce::JSON::parse (juce::File (report));
        const auto& summary = json["files"][0]["summary"];
        if (c.silent)
        {
            EXPECT_NE (run.out.find ("verdict            APPLE QC WARN: " + warning), std::string::npos) << run.out;
            EXPECT_EQ (summary["verdict"].toString(), juce::String ("APPLE QC WARN"));
            ASSERT_NE (summary["warnings"].getArray(), nullptr);
            EXPECT_TRUE (summary["warnings"].getArray()->contains (juce::var ("the input is digital silence (every sample is zero)")))
                << juce::JSON::toString (summary["warnings"]);
            EXPECT_NE (readText (page).find (warning), std::string::npos);
        }
        else
        {
            EXPECT_NE (run.out.find ("APPLE QC PASS"), std::string::npos) << run.out;
            EXPECT_EQ (run.out.find (warning), std::string::npos) << run.out;
            EXPECT_EQ (summary["verdict"].toString(), juce::String ("APPLE QC PASS"));
            EXPECT_EQ (readText (page).find (warning), std::string::npos);
        }

        // The render itself is written in full, as sox reads it: silence in, silence out.
        const auto bed = decodeWithSox (output, 12);
        ASSERT_EQ (bed.size(), 12u);
        ASSERT_EQ (bed[0].size(), 48000u);
        float peak = 0.0f;
        for (const auto& channel : bed)
            for (float sample : channel)
                peak = std::max (peak, std::abs (sample));
        if (c.silent)
            EXPECT_EQ (peak, 0.0f);
        else
            EXPECT_GT (peak, 0.0f);
    }
}

TEST_F (RendererTest, ANonFiniteSampleInAnyFloatFormatIsRefusedAtItsPlaceAndLeavesNoFile)
{
    // The burst starts in the fourth of the renderer's chunks (8192 frames each), so the
    // outputs are already being written when it is found.
    constexpr int burstStart = 30000;
    const std::string place = "at 0.625 s (sample 30000), channel 2 of 2";
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct BurstCase
    {
        const char* name;
        float value;
        const char* fileName;
        std::string command; // makes fileName from src.wav, empty for the float WAV itself
        const char* text;
    };
    const std::vector<BurstCase> cases {
        { "NaN in a 32-bit float WAV", nan, "nan.wav", "", "non-finite sample (NaN) " },
        { "+Inf in a 32-bit float WAV", inf, "inf.wav", "", "non-finite sample (+Inf) " },
        { "-Inf in a 64-bit float WAV", -inf, "f64.wav", "ffmpeg -v error -i {in} -c:a pcm_f64le {out}", "non-finite sample (-Inf) " },
        { "NaN in a 32-bit float W64", nan, "f32.w64", "ffmpeg -v error -i {in} -c:a pcm_f32le -f w64 {out}", "non-finite sample (NaN) " },
        { "NaN in a 32-bit float RF64", nan, "rf64.wav", "ffmpeg -v error -i {in} -c:a pcm_f32le -rf64 always {out}", "non-finite sample (NaN) " },
        { "+Inf in a 32-bit float CAF", inf, "f32.caf", "ffmpeg -v error -i {in} -c:a pcm_f32le {out}", "non-finite sample (+Inf) " },
        { "NaN in a 32-bit float AIFC", nan, "f32.aifc", "ffmpeg -v error -i {in} -c:a pcm_f32be -f aiff {out}", "non-finite sample (NaN) " },
    };
    juce::File (path ("out")).createDirectory();
    juce::File (path ("out/kept-714.wav")).replaceWithText ("an earlier render\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = writeInput ("src.wav", programmeWithBurst (c.value, burstStart), 48000.0);
        auto file = source;
        if (! c.command.empty())
        {
            file = path (c.fileName);
            auto line = c.command;
            line.replace (line.find ("{in}"), 4, quote (source));
            line.replace (line.find ("{out}"), 5, quote (file));
            ASSERT_EQ (runShell (line).exitCode, 0) << line;
        }

        // The file holds the burst where it was put, as ffmpeg reads it.
        const auto decoded = decodeWithFfmpeg (file, 2);
        ASSERT_EQ (decoded.size(), 2u);
        ASSERT_EQ (decoded[1].size(), 48000u);
        EXPECT_TRUE (std::isfinite (decoded[1][burstStart - 1]));
        EXPECT_EQ (std::isnan (decoded[1][burstStart]), std::isnan (c.value));
        EXPECT_TRUE (std::isfinite (decoded[0][burstStart]));

        for (const std::string& extra : { std::string(), std::string (" --loudness-target -18"), std::string (" --rate 96000") })
        {
            SCOPED_TRACE (extra.empty() ? "plain render" : extra);
            const auto run = render (quote (file) + " -o " + quote (path ("out/kept-714.wav")) + " --force" + extra);
            const auto err = ownErrorOutput (run.err);
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_EQ (err, "halvane-upmix: " + file + ": " + c.text + place + "; the upmix takes finite samples only; no output written\n");
            EXPECT_EQ (folderContents ("out"), std::set<std::string> { "kept-714.wav" });
            EXPECT_EQ (juce::File (path ("out/kept-714.wav")).loadFileAsString().trim(), juce::String ("an earlier render"));
        }
    }
}

TEST_F (RendererTest, APipeIsRefusedAtOnceWithOrWithoutAWriterAndASignalStillStopsTheRenderer)
{
    const auto song = writeProgramme ("song.wav", 2, 48000, 48000.0);
    const auto fifo = path ("p.wav");
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0644), 0);
    const std::string refusal = "halvane-upmix: " + fifo + ": is a pipe: the renderer reads its input twice (length, then audio); give it a file\n";

    struct PipeCase
    {
        const char* name;
        bool writer;
        int signal; // sent as soon as the renderer catches it; 0 for none
    };
    for (const auto& c : { PipeCase { "a writer", true, 0 }, PipeCase { "no writer", false, 0 }, PipeCase { "a writer and SIGTERM", true, SIGTERM },
                           PipeCase { "no writer and SIGTERM", false, SIGTERM }, PipeCase { "no writer and SIGINT", false, SIGINT } })
    {
        SCOPED_TRACE (c.name);
        // A writer waits in its open() for a reader, and gets SIGPIPE once the renderer lets
        // go of the pipe, or is ended below if it never got that far.
        std::optional<BoundedRun> writer;
        if (c.writer)
        {
            writer.emplace (std::vector<std::string> { "sh", "-c", "exec cat " + quote (song) + " > " + quote (fifo) }, "/dev/null", path ("writer.err"));
            ASSERT_TRUE (writer->started());
        }
        BoundedRun renderer ({ HALVANE_UPMIX_PROGRAM, fifo, "-o", path ("x.wav") }, path ("out.txt"), path ("err.txt"));
        ASSERT_TRUE (renderer.started());
        // Before its handler is installed, the signal would simply end the renderer: too easy.
        if (c.signal != 0 && renderer.waitUntilCatching (c.signal, promptly))
            renderer.signal (c.signal);

        const auto status = renderer.waitAtMost (promptly);
        ASSERT_TRUE (status.has_value()) << "still running after " << promptly.count() << " s";
        const auto err = ownErrorOutput (readText (path ("err.txt")));
        if (c.signal != 0 && exitCodeOf (*status) == 130)
        {
            // The signal came before the refusal, at start-up.
            EXPECT_NE (err.find ("interrupted"), std::string::npos) << err;
        }
        else
        {
            EXPECT_EQ (exitCodeOf (*status), 1);
            EXPECT_EQ (err, refusal);
        }
        EXPECT_EQ (readText (path ("out.txt")), "");
        if (writer.has_value())
        {
            writer->signal (SIGTERM);
            EXPECT_TRUE (writer->waitAtMost (promptly).has_value());
        }
    }

    {
        SCOPED_TRACE ("process substitution");
        BoundedRun renderer ({ "bash", "-c", "exec " + quote (HALVANE_UPMIX_PROGRAM) + " <(cat " + quote (song) + ") -o " + quote (path ("x.wav")) },
                             path ("out.txt"), path ("err.txt"));
        ASSERT_TRUE (renderer.started());
        const auto status = renderer.waitAtMost (promptly);
        ASSERT_TRUE (status.has_value()) << "still running after " << promptly.count() << " s";
        EXPECT_EQ (exitCodeOf (*status), 1);
        const auto err = ownErrorOutput (readText (path ("err.txt")));
        EXPECT_EQ (err.rfind ("halvane-upmix: /dev/fd/", 0), 0u) << err;
        EXPECT_NE (err.find (": is a pipe: the renderer reads its input twice (length, then audio); give it a file\n"), std::string::npos) << err;
    }

    {
        SCOPED_TRACE ("a pipe in a manifest");
        // The job of the pipe fails at once (its input is fingerprinted before it renders,
        // too); the other job renders.
        juce::File (path ("jobs.csv")).replaceWithText ("input,output\nsong.wav,out/song-714.wav\np.wav,out/p-714.wav\n");
        BoundedRun renderer ({ HALVANE_UPMIX_PROGRAM, "--manifest", path ("jobs.csv"), "--quiet", "--jobs", "1" }, path ("out.txt"), path ("err.txt"));
        ASSERT_TRUE (renderer.started());
        const auto status = renderer.waitAtMost (promptly);
        ASSERT_TRUE (status.has_value()) << "still running after " << promptly.count() << " s";
        EXPECT_EQ (exitCodeOf (*status), 1);
        EXPECT_EQ (ownErrorOutput (readText (path ("err.txt"))), refusal);
        EXPECT_EQ (folderContents ("out"), (std::set<std::string> { "song-714.wav", "song-714.wav.json" }));
    }

    EXPECT_EQ (folderContents(), (std::set<std::string> { "song.wav", "p.wav", "out.txt", "err.txt", "writer.err", "jobs.csv", "out" }));
}
