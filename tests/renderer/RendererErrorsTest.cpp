// Every error is one line naming the file (or setting) and the cause, with a non-zero exit
// status, and leaves no file behind: no output, no temporary file, an existing file untouched.
#include "RendererHarness.h"

#include <algorithm>
#include <limits>
#include <unistd.h>

using namespace rendertest;

namespace
{
struct ErrorCase
{
    const char* name;
    std::string arguments; // relative names are made absolute in the scratch folder
    std::vector<std::string> messageParts;
    bool asUnprivilegedUser = false;
};

size_t countLines (const std::string& text)
{
    return static_cast<size_t> (std::count (text.begin(), text.end(), '\n'));
}
} // namespace

TEST_F (RendererTest, EachErrorIsOneLineWithANonZeroStatusAndLeavesNoFile)
{
    const auto stereo = writeProgramme ("in.wav", 2, 4800, 48000.0);
    writeProgramme ("three.wav", 3, 4800, 48000.0);
    // FFmpeg's 64-bit float W64, in a WAVE_FORMAT_EXTENSIBLE header that libsndfile cannot read.
    ASSERT_EQ (runShell ("ffmpeg -v error -i " + quote (stereo) + " -c:a pcm_f64le -f w64 " + quote (path ("f64.w64"))).exitCode, 0);
    juce::File (path ("notes.wav")).replaceWithText ("these are not samples\n");
    juce::File (path ("in-714.wav")).replaceWithText ("an earlier render\n");
    juce::File (path ("qc.html")).replaceWithText ("an earlier QC page\n");

    // A WAV whose data chunk announces more audio than the file holds.
    writeProgramme ("whole.wav", 2, 48000, 48000.0);
    const auto whole = juce::File (path ("whole.wav"));
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    const auto truncatedBytes = bytes.getSize() / 2;
    juce::File (path ("truncated.wav")).replaceWithData (bytes.getData(), truncatedBytes);
    // What is left of the data chunk holds this many whole stereo 32-bit float frames.
    const auto* begin = static_cast<const char*> (bytes.getData());
    const std::string dataTag = "data";
    const auto dataStart = static_cast<size_t> (std::search (begin, begin + 200, dataTag.begin(), dataTag.end()) - begin) + 8;
    const auto heldFrames = std::to_string ((truncatedBytes - dataStart) / 8);

    // The same for AIFF, whose COMM chunk counts frames, RF64, which keeps the length in its
    // ds64 chunk, W64 with its 64-bit chunk sizes, and FLAC, whose stream info announces the
    // length and whose stream ends early.
    const std::vector<std::pair<std::string, std::string>> shortened {
        { "whole.aiff", "sox {in} -b 24 {out}" },
        { "whole.flac", "sox {in} -b 24 {out}" },
        { "whole.rf64", "ffmpeg -v error -i {in} -c:a pcm_s16le -rf64 always -f wav {out}" },
        { "whole.w64", "ffmpeg -v error -i {in} -c:a pcm_s16le -f w64 {out}" },
    };
    for (const auto& [name, command] : shortened)
    {
        auto line = command;
        line.replace (line.find ("{in}"), 4, quote (path ("whole.wav")));
        line.replace (line.find ("{out}"), 5, quote (path (name)));
        ASSERT_EQ (runShell (line).exitCode, 0) << line;
        juce::MemoryBlock made;
        juce::File (path (name)).loadFileAsData (made);
        const auto truncated = "truncated" + juce::File (name).getFileExtension().toStdString();
        juce::File (path (truncated)).replaceWithData (made.getData(), made.getSize() / 2);
        juce::File (path (name)).deleteFile();
    }

    // Input that is not programme: no frames at all (as sox counts them), and a float file
    // with a burst of NaN in its second half, found while the outputs are being written.
    const auto empty = writeInput ("empty.wav", juce::AudioBuffer<float> (2, 0), 48000.0);
    ASSERT_EQ (runShell ("soxi -s " + quote (empty)).out, "0\n");
    auto withNan = makeProgramme (2, 48000, 48000.0);
    for (int i = 36000; i < 36480; ++i)
        withNan.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    writeInput ("nan.wav", withNan, 48000.0);

    // A folder the renderer may not write in. Root may write anywhere, so as root the
    // renderer runs as "nobody" for this case.
    juce::File (path ("locked")).createDirectory();
    ::chmod (path ("locked").c_str(), 0555);
    ::chmod (folder.c_str(), 0755);

    const std::string in = quote (stereo);
    const std::vector<ErrorCase> cases {
        { "missing file", quote (path ("missing.wav")) + " -o " + quote (path ("out.wav")), { path ("missing.wav"), "no such file" } },
        { "not audio", quote (path ("notes.wav")) + " -o " + quote (path ("out.wav")), { path ("notes.wav"), "unsupported: " } },
        { "64-bit float W64", quote (path ("f64.w64")) + " -o " + quote (path ("out.wav")), { path ("f64.w64"), "unsupported: W64 with 64-bit float samples" } },
        { "3-channel input", quote (path ("three.wav")) + " -o " + quote (path ("out.wav")), { path ("three.wav"), "3 channels" } },
        { "truncated WAV", quote (path ("truncated.wav")) + " -o " + quote (path ("out.wav")), { path ("truncated.wav"), "truncated: header announces 48000 frames, file holds " + heldFrames } },
        { "truncated AIFF", quote (path ("truncated.aiff")) + " -o " + quote (path ("out.wav")), { path ("truncated.aiff"), "truncated: header announces 48000 frames, file holds " } },
        { "truncated RF64", quote (path ("truncated.rf64")) + " -o " + quote (path ("out.wav")), { path ("truncated.rf64"), "truncated: header announces 48000 frames, file holds " } },
        { "truncated W64", quote (path ("truncated.w64")) + " -o " + quote (path ("out.wav")), { path ("truncated.w64"), "truncated: header announces 48000 frames, file holds " } },
        { "truncated FLAC", quote (path ("truncated.flac")) + " -o " + quote (path ("out.wav")), { path ("truncated.flac"), "truncated: header announces 48000 frames, file holds " } },
        { "0 frames", quote (empty) + " -o " + quote (path ("out.wav")), { empty, "holds no audio (0 frames)" } },
        { "NaN burst", quote (path ("nan.wav")) + " -o " + quote (path ("out.wav")), { path ("nan.wav"), "non-finite sample (NaN) at 0.750 s (sample 36000), channel 1 of 2", "no output written" } },
        { "a character device", "/dev/null -o " + quote (path ("out.wav")), { "/dev/null: is a character device", "give it a file" } },
        { "unknown ID", in + " -o " + quote (path ("out.wav")) + " --set loudness=3", { "--set loudness=3", "unknown parameter ID", "separation, transientSens" } },
        { "out-of-range value", in + " -o " + quote (path ("out.wav")) + " --set outputGain=13", { "--set outputGain=13", "out of range", "-24 to 12 dB" } },
        { "unknown choice", in + " -o " + quote (path ("out.wav")) + " --set centerMode=Surround", { "--set centerMode=Surround", "unknown choice", "Music, Discrete, Composite" } },
        { "unknown preset", in + " -o " + quote (path ("out.wav")) + " --preset Loudest", { "--preset Loudest", "unknown preset", "Wide Cinematic" } },
        { "value that is not a number", in + " -o " + quote (path ("out.wav")) + " --set separation=wide", { "--set separation=wide", "not a number", "0 to 100 %" } },
        { "existing output without --force", in, { path ("in-714.wav"), "already exists", "--force" } },
        { "existing QC page without --force", in + " -o " + quote (path ("out.wav")) + " --report-html " + quote (path ("qc.html")), { path ("qc.html"), "already exists", "--force" } },
        { "QC page without a name", in + " -o " + quote (path ("out.wav")) + " --report-html ''", { "--report-html needs a file name" } },
        { "QC pages of a manifest run", "--manifest " + quote (path ("jobs.csv")) + " --report-html " + quote (path ("index.html")), { "--report-html", "--merge-reports DIR --report-html INDEX.html" } },
        { "output folder not writable", in + " -o " + quote (path ("locked/out.wav")), { path ("locked/out.wav"), "Permission denied" }, true },
        { "ADM master in float", in + " -o " + quote (path ("out.wav")) + " --adm --bits 32f", { "--adm", "16- or 24-bit PCM", "--bits 32f" } },
        { "ADM master of a monitor mode", in + " -o " + quote (path ("out.wav")) + " --adm --monitor Binaural", { "--adm needs the monitor at \"7.1.4 Bed\"" } },
        { "object position without an ADM master", in + " -o " + quote (path ("out.wav")) + " --stems --object-position direct=30,0", { "--object-position", "needs --adm and --stems" } },
        { "object position of an unknown stem", in + " -o " + quote (path ("out.wav")) + " --adm --stems --object-position lfe=0,0", { "--object-position lfe=0,0", "unknown stem lfe", "direct, ambience" } },
        { "object position out of range", in + " -o " + quote (path ("out.wav")) + " --adm --stems --object-position direct=30,91", { "--object-position direct=30,91", "out of range" } },
        { "unsupported output rate", in + " -o " + quote (path ("out.wav")) + " --rate 44100", { "--rate 44100", "unsupported output rate", "48000, 96000" } },
        { "unknown ADM profile", in + " -o " + quote (path ("out.wav")) + " --adm-profile dolby", { "--adm-profile dolby", "unknown profile", "atmos" } },
        { "store master in 16 bits", in + " -o " + quote (path ("out.wav")) + " --adm-profile atmos --bits 16", { "--adm-profile atmos", "24-bit PCM", "--bits" } },
        { "store master too loud", in + " -o " + quote (path ("out.wav")) + " --adm-profile atmos --set outputGain=12", { path ("out.wav"), "the stores would refuse this master", "true peak", "-1.0 dBTP ceiling" } },
        { "object position in Full Bed mode", in + " -o " + quote (path ("out.wav")) + " --adm --stems --set " + quote ("stemMode=Full 7.1.4 Bed") + " --object-position direct=30,0", { "--object-position", "\"Full 7.1.4 Bed\"", "separate files" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = folderContents();
        const auto lockedBefore = folderContents ("locked");
        const auto earlier = juce::File (path ("in-714.wav")).loadFileAsString();

        std::string command = program() + " " + c.arguments;
        if (c.asUnprivilegedUser && ::geteuid() == 0)
            command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
        const auto run = runShell (command);
        const auto err = ownErrorOutput (run.err);

        EXPECT_NE (run.exitCode, 0);
        EXPECT_EQ (countLines (err), 1u) << err;
        EXPECT_EQ (err.rfind ("halvane-upmix: ", 0), 0u) << err;
        for (const auto& part : c.messageParts)
            EXPECT_NE (err.find (part), std::string::npos) << "\"" << part << "\" missing from: " << err;
        EXPECT_EQ (run.out, "");

        EXPECT_EQ (folderContents(), before);
        EXPECT_EQ (folderContents ("locked"), lockedBefore);
        EXPECT_EQ (juce::File (path ("in-714.wav")).loadFileAsString(), earlier);
    }
    EXPECT_EQ (juce::File (path ("qc.html")).loadFileAsString().trim(), juce::String ("an earlier QC page"));
}

TEST_F (RendererTest, TheInputIsNeverOverwrittenEvenWithForce)
{
    const auto input = writeProgramme ("in.wav", 2, 4800, 48000.0);
    juce::MemoryBlock before;
    juce::File (input).loadFileAsData (before);

    const auto run = render (quote (input) + " -o " + quote (input) + " --force");
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.err.find ("is an input"), std::string::npos) << run.err;

    juce::MemoryBlock after;
    juce::File (input).loadFileAsData (after);
    EXPECT_EQ (before, after);
}

TEST_F (RendererTest, AnInterruptedRenderLeavesNoFile)
{
    // Two minutes of audio take the renderer well over a quarter of a second. A job started
    // in the background of a script ignores SIGINT until the renderer installs its handler,
    // which a slow start (a sanitizer build on a busy machine) can put past any fixed delay,
    // so the interrupt is sent again every 50 ms until the renderer has ended.
    const auto input = writeProgramme ("long.wav", 2, 48000 * 120, 48000.0);
    juce::File (path ("out")).createDirectory();
    const auto run = runShell (program() + " " + quote (input) + " -o " + quote (path ("out/long.wav"))
                               + " & pid=$!; sleep 0.1; until grep -q zombie /proc/$pid/status 2> /dev/null || ! kill -INT $pid 2> /dev/null; do sleep 0.05; done;"
                               " wait $pid; echo status=$?");
    EXPECT_NE (run.out.find ("status=130"), std::string::npos) << run.out << run.err;
    EXPECT_NE (run.err.find ("interrupted"), std::string::npos) << run.err;
    EXPECT_TRUE (folderContents ("out").empty());
}
