// Every error is one line naming the file (or setting) and the cause, with a non-zero exit
// status, and leaves no file behind: no output, no temporary file, an existing file untouched.
#include "RendererHarness.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unistd.h>

using namespace rendertest;

namespace
{
// One row of the table that EachErrorIsOneLineWithANonZeroStatusAndLeavesNoFile runs. Rows are
// filled by position, so a row that states an exit status must also write the flag before it; rows
// that end after messageParts take both defaults.
struct ErrorCase
{
    // Used only as the trace label, so that a failed expectation inside the loop tells which row
    // it came from.
    const char* name;
    // Appended as it stands to the program's name and run by a shell, so each path in it has to go
    // through quote() first.
    std::string arguments; // relative names are made absolute in the scratch folder
    // Each part must occur somewhere in the one error line. The parts are searched for separately,
    // so neither their order nor the text between them is checked.
    std::vector<std::string> messageParts;
    // Takes effect only when the test itself runs as root, because root passes the permission
    // checks these rows rely on. For another user the command runs unchanged.
    bool asUnprivilegedUser = false;
    int exitStatus = 0; // 0: any failure; 2 for a command line refused before anything is read
};

// Counts newline characters, not pieces of text: "a\n" gives 1, "a" gives 0 and "a\nb" gives 1. An
// error message therefore has to end in a newline to count as one line.
size_t countLines (const std::string& text)
{
    return static_cast<size_t> (std::count (text.begin(), text.end(), '\n'));
}

/** The bytes of every file directly in `folder`, by name (symlinks read through). */
std::map<std::string, std::string> fileContents (const std::string& folder)
{
    std::map<std::string, std::string> contents;
    // The false keeps the search out of subfolders. That also means the "alias" link, which points
    // back at the scratch folder, is not followed.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), false, "*", juce::File::findFiles))
    {
        // A new block for each file, so that nothing of the previous file is carried into the next
        // entry.
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData (bytes);
        // The key is the bare file name, which is unique because a single folder is listed.
        contents[entry.getFile().getFileName().toStdString()] = bytes.toString().toStdString();
    }
    return contents;
}
} // namespace

// All the fixtures are made first, then every row of the table runs against the same scratch
// folder. Each row compares the folder with a snapshot taken just before it, so a file left behind
// by one row is reported there and not again by the rows after it.
TEST_F (RendererTest, EachErrorIsOneLineWithANonZeroStatusAndLeavesNoFile)
{
    // 4800 frames at 48000 Hz are 0.1 s, which keeps the many runs short. The returned path is
    // used twice over: raw in the expected messages and quoted in the commands.
    const auto stereo = writeProgramme ("in.wav", 2, 4800, 48000.0);
    // Three channels, for the row that expects the channel count to be refused.
    writeProgramme ("three.wav", 3, 4800, 48000.0);
    // FFmpeg's 64-bit float W64, in a WAVE_FORMAT_EXTENSIBLE header that libsndfile cannot read.
    ASSERT_EQ (runShell ("ffmpeg -v error -i " + quote (stereo) + " -c:a pcm_f64le -f w64 " + quote (path ("f64.w64"))).exitCode, 0);
    // notes.wav has an audio extension but no audio in it. in-714.wav is the name the renderer
    // gives the output of in.wav when no -o is passed, so this file makes the row without --force
    // collide. It and qc.html are read again at the end of the test.
    juce::File (path ("notes.wav")).replaceWithText ("these are not samples\n");
    juce::File (path ("in-714.wav")).replaceWithText ("an earlier render\n");
    juce::File (path ("qc.html")).replaceWithText ("an earlier QC page\n");

    // A WAV whose data chunk announces more audio than the file holds.
    writeProgramme ("whole.wav", 2, 48000, 48000.0);
    // The whole file stays in the folder after the cut, since the loop below converts it to the
    // other formats.
    const auto whole = juce::File (path ("whole.wav"));
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    // Half of the whole file, header included, so the header still announces 48000 frames while
    // only about half of them are there.
    const auto truncatedBytes = bytes.getSize() / 2;
    juce::File (path ("truncated.wav")).replaceWithData (bytes.getData(), truncatedBytes);
    // What is left of the data chunk holds this many whole stereo 32-bit float frames.
    const auto* begin = static_cast<const char*> (bytes.getData());
    // A std::string and not a char array, so that the search range is the four letters without a
    // terminating zero.
    const std::string dataTag = "data";
    // Looks for the chunk's tag in the first 200 bytes, then steps over the four letters and the
    // four-byte chunk size to the first sample. A tag at offset 36 gives 44. The file is far
    // longer than 200 bytes, so the search stays inside the block.
    const auto dataStart = static_cast<size_t> (std::search (begin, begin + 200, dataTag.begin(), dataTag.end()) - begin) + 8;
    // A frame is 2 channels of 4 bytes, and the division drops a frame that was cut in two. With
    // samples starting at 44, the file is 384044 bytes, its half 192022, and (192022 - 44) / 8
    // gives 23997 frames.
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
    // Converts whole.wav to each format, keeps the first half of the result as "truncated" with
    // the same extension, and deletes the full conversion.
    for (const auto& [name, command] : shortened)
    {
        auto line = command;
        // The lengths 4 and 5 are those of the placeholders "{in}" and "{out}". Each command needs
        // both of them: if one is not found, replace() throws because the position is past the
        // end.
        line.replace (line.find ("{in}"), 4, quote (path ("whole.wav")));
        line.replace (line.find ("{out}"), 5, quote (path (name)));
        ASSERT_EQ (runShell (line).exitCode, 0) << line;
        juce::MemoryBlock made;
        juce::File (path (name)).loadFileAsData (made);
        // getFileExtension() keeps the dot, so whole.aiff becomes truncated.aiff.
        const auto truncated = "truncated" + juce::File (name).getFileExtension().toStdString();
        // The frames left in these files are not worked out, so their rows check the message only
        // as far as "file holds ". The WAV row alone checks the number too.
        juce::File (path (truncated)).replaceWithData (made.getData(), made.getSize() / 2);
        juce::File (path (name)).deleteFile();
    }

    // Input that is not programme: no frames at all (as sox counts them), and a float file
    // with a burst of NaN in its second half, found while the outputs are being written.
    const auto empty = writeInput ("empty.wav", juce::AudioBuffer<float> (2, 0), 48000.0);
    // Confirms the fixture before it is relied on: soxi -s prints the number of samples, which
    // must be 0 here.
    ASSERT_EQ (runShell ("soxi -s " + quote (empty)).out, "0\n");
    // The burst is 480 samples, or 10 ms, in the first channel only. It starts at 36000 / 48000 =
    // 0.750 s, and the row expects that time, that sample index and "channel 1 of 2", since the
    // message counts channels from one and setSample() from zero.
    auto withNan = makeProgramme (2, 48000, 48000.0);
    for (int i = 36000; i < 36480; ++i)
        withNan.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    writeInput ("nan.wav", withNan, 48000.0);
    // Other names for the input: a symlink and a hard link, and a second name for the folder.
    ASSERT_EQ (::symlink (stereo.c_str(), path ("link.wav").c_str()), 0);
    // A hard link has no target to resolve, so comparing resolved paths would not reveal it. Only
    // the identity of the file on disk shows that hard.wav and in.wav are the same.
    ASSERT_EQ (::link (stereo.c_str(), path ("hard.wav").c_str()), 0);
    // Through this link alias/in.wav is in.wav, and alias/r.json and r.json are one file even
    // before it exists. The second case cannot be found by comparing existing files.
    ASSERT_EQ (::symlink (folder.c_str(), path ("alias").c_str()), 0);
    // An input named as the stem of another, and two inputs of one name in two folders.
    writeProgramme ("in-714-direct.wav", 2, 4800, 48000.0);
    // The folders have to exist before the programmes are written into them.
    juce::File (path ("a")).createDirectory();
    juce::File (path ("b")).createDirectory();
    // Rendered into one folder, both inputs would be named in-714.wav, and the second is expected
    // to be refused as a clash with the first.
    writeProgramme ("a/in.wav", 2, 4800, 48000.0);
    writeProgramme ("b/in.wav", 2, 4800, 48000.0);

    // A folder the renderer may not write in. Root may write anywhere, so as root the
    // renderer runs as "nobody" for this case.
    juce::File (path ("locked")).createDirectory();
    ::chmod (path ("locked").c_str(), 0555);
    ::chmod (folder.c_str(), 0755);

    // Sets of a mix's stems, each broken one way, in folders of their own (and a list file).
    for (const auto* set : { "lengths", "rates", "surround", "no-stems", "not-audio", "unreadable", "objects", "good", "masters" })
        juce::File (path (set)).createDirectory();
    writeProgramme ("lengths/Drums.wav", 2, 4800, 48000.0);
    // One sample longer than the drums, the smallest difference in length there can be. That Bass
    // is mono is not what the row complains about.
    writeProgramme ("lengths/Bass.wav", 1, 4801, 48000.0);
    writeProgramme ("rates/Drums.wav", 2, 4800, 48000.0);
    // The same 4800 samples as the drums, so that only the rate differs.
    writeProgramme ("rates/Keys.wav", 2, 4800, 44100.0);
    writeProgramme ("surround/Drums.wav", 2, 4800, 48000.0);
    // Six channels at the same rate and length, which leaves the channel count as the only thing
    // to refuse.
    writeProgramme ("surround/Strings.wav", 6, 4800, 48000.0);
    juce::File (path ("no-stems/notes.txt")).replaceWithText ("the session's notes\n");
    // The good stem shows that one bad file refuses the set. The message must list Vox.wav among
    // the stems taken, although it holds no samples, and sheet.pdf as ignored.
    writeProgramme ("not-audio/Drums.wav", 2, 4800, 48000.0);
    juce::File (path ("not-audio/Vox.wav")).replaceWithText ("not samples\n");
    juce::File (path ("not-audio/sheet.pdf")).replaceWithText ("a track sheet\n");
    // Drums.wav stays readable; Vox.wav loses all its permission bits below. Root could read it
    // all the same, so this row runs as an unprivileged user.
    writeProgramme ("unreadable/Drums.wav", 2, 4800, 48000.0);
    writeProgramme ("unreadable/Vox.wav", 2, 4800, 48000.0);
    ::chmod (path ("unreadable/Vox.wav").c_str(), 0);
    // 29 lead vocals: with the four heights, 120 objects, two more than the profile takes.
    for (int i = 1; i <= 29; ++i)
        writeProgramme ("objects/Vox" + juce::String (i).paddedLeft ('0', 2).toStdString() + ".wav", 1, 480, 48000.0);
    writeProgramme ("good/Drums.wav", 2, 4800, 48000.0);
    // 100 samples longer than the 4800 of good/Drums.wav. 4900 / 48000 is 0.10208 s, which the
    // message rounds to 0.102 s against 0.100 s.
    writeProgramme ("masters/master.wav", 2, 4900, 48000.0);
    juce::File (path ("stems.csv")).replaceWithText ("file,role\nlengths/Drums.wav,singer\n");
    // The role is a valid one here, so the refusal comes from the position: 30:0 has a colon where
    // AZIMUTH/ELEVATION has a slash.
    juce::File (path ("positions.csv")).replaceWithText ("file,role,direct\nlengths/Drums.wav,lead-vocal,30:0\n");

    // Already quoted for the shell. The expected messages use stereo instead, because the renderer
    // prints the path without quotes.
    const std::string in = quote (stereo);
    // Each row is one command that has to fail, with the parts its message must contain. Rows
    // ending in "false, 2" or "true, 2" pin the exit status; the others accept any status but 0.
    // No row may change the folder, so rows do not depend on their order, but many depend on the
    // fixtures above: a file added under a name such as out.wav or x.wav would change what those
    // rows test.
    const std::vector<ErrorCase> cases {
        { "mix stems of two lengths", "--mix-stems " + quote (path ("lengths")), { path ("lengths") + ": the stems must share one rate and one length in samples", "Bass.wav 48000 Hz 4801 samples", "Drums.wav 48000 Hz 4800 samples" }, false, 2 },
        { "mix stems of two rates", "--mix-stems " + quote (path ("rates")), { "one rate and one length", "Keys.wav 44100 Hz 4800 samples", "Drums.wav 48000 Hz" }, false, 2 },
        { "a 5.1 stem", "--mix-stems " + quote (path ("surround")), { path ("surround/Strings.wav") + ": 6 channels" }, false, 2 },
        { "a stem folder with no audio", "--mix-stems " + quote (path ("no-stems")), { path ("no-stems") + ": no audio files in the folder", "ignored: notes.txt" }, false, 2 },
        { "a stem that is not audio", "--mix-stems " + quote (path ("not-audio")), { path ("not-audio/Vox.wav") + ": unsupported", "stems taken: Drums.wav, Vox.wav", "ignored: sheet.pdf" }, false, 2 },
        { "an unreadable stem", "--mix-stems " + quote (path ("unreadable")), { path ("unreadable/Vox.wav") + ": cannot be read" }, true, 2 },
        { "more objects than the profile takes", "--mix-stems " + quote (path ("objects")) + " --adm-profile atmos", { path ("objects") + ": 29 stems have roles with objects", "120 objects", "more than the profile's 118", "these do not fit: Vox29.wav" }, false, 2 },
        { "a missing stem folder", "--mix-stems " + quote (path ("missing")), { path ("missing") + ": no such folder or list file" }, false, 2 },
        { "an unknown role in a list", "--mix-stems " + quote (path ("stems.csv")), { path ("stems.csv") + ":2: unknown role singer", "valid: lead-vocal, solo" }, false, 2 },
        { "an object position that is not one", "--mix-stems " + quote (path ("positions.csv")) + " --adm", { path ("positions.csv") + ":2: direct 30:0", "AZIMUTH/ELEVATION" }, false, 2 },
        { "a reference of another length", "--mix-stems " + quote (path ("good")) + " --reference " + quote (path ("masters/master.wav")), { "--reference " + path ("masters/master.wav") + ": the master lasts 0.102 s (4900 samples at 48000 Hz), the stems 0.100 s (4800 samples at 48000 Hz)" }, false, 2 },
        { "a reference without stems", in + " --reference " + quote (path ("masters/master.wav")), { "--reference", "needs --mix-stems" }, false, 2 },
        { "mix stems and an input", "--mix-stems " + quote (path ("lengths")) + " " + in, { "--mix-stems", "give no other input" }, false, 2 },
        { "mix stems and the upmix's own stems", "--mix-stems " + quote (path ("lengths")) + " --stems", { "--stems", "roles decide what becomes objects" }, false, 2 },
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
        // An output never names an input or another output, and no option's value swallows
        // the input or the next option; --force changes none of it.
        { "QC page that took the input as its value", "--force --report-html " + in + " -o " + quote (path ("typo-714.wav")), { "--report-html " + stereo, "the value is an audio file", "did the option take your input as its page?" }, false, 2 },
        { "report that took the input as its value", "--force " + in + " -o " + quote (path ("x.wav")) + " --report " + in, { "--report " + stereo, "the value is an audio file", "as its report?" }, false, 2 },
        { "QC page named as the output", "--force " + in + " -o " + quote (path ("in-714.wav")) + " --report-html " + quote (path ("in-714.wav")), { "--report-html " + path ("in-714.wav"), "ends in .html" }, false, 2 },
        { "one QC page for several inputs", in + " " + quote (path ("a/in.wav")) + " -o " + quote (path ("out/")) + " --report-html " + quote (path ("qc.html")), { "--report-html " + path ("qc.html"), "each input has a page of its own", "name a folder" }, false, 2 },
        { "report that is not JSON", in + " -o " + quote (path ("out.wav")) + " --report " + quote (path ("qc.txt")), { "--report " + path ("qc.txt"), ".json" }, false, 2 },
        { "-o given twice", "--force -o " + quote (path ("x.wav")) + " -o " + in, { "-o is given twice" }, false, 2 },
        { "-o and --output together", in + " -o " + quote (path ("x.wav")) + " --output " + quote (path ("y.wav")), { "--output is given twice" }, false, 2 },
        { "-o with an empty value", in + " --output=", { "--output needs a file or folder name" }, false, 2 },
        { "-o that took the next option", in + " -o --report " + quote (path ("r.json")), { "-o needs a value; the next argument is the option --report" }, false, 2 },
        { "value that begins with a dash", in + " --report -r.json", { "--report -r.json", "begins with \"-\"", "./-r.json" }, false, 2 },
        { "-o that took the input, with no input left", "--force -o " + in, { "-o " + stereo, "the value is an audio file and there is no input" }, false, 2 },
        { "output that is the input", "--force " + in + " -o " + in, { stereo + ": the output of " + stereo + " is an input; refusing to overwrite it" }, false, 2 },
        { "output that is a symlink to the input", "--force " + in + " -o " + quote (path ("link.wav")), { path ("link.wav") + ": the output of " + stereo + " is an input (" + stereo + ", the same file)" }, false, 2 },
        { "output that is a hard link to the input", "--force " + in + " -o " + quote (path ("hard.wav")), { path ("hard.wav") + ": the output of " + stereo + " is an input (" + stereo + ", the same file)" }, false, 2 },
        { "output through a second name of the folder", "--force " + in + " -o " + quote (path ("alias/in.wav")), { "is an input (" + stereo + ", the same file)" }, false, 2 },
        { "two new files spelled two ways", in + " -o " + quote (path ("r.json")) + " --report " + quote (path ("alias/r.json")), { path ("alias/r.json") + ": the --report is also the output of " + stereo }, false, 2 },
        { "stem that is an input", "--force --stems " + in + " " + quote (path ("in-714-direct.wav")), { path ("in-714-direct.wav") + ": the direct stem of " + stereo + " is an input" }, false, 2 },
        { "two inputs of one name into one folder", quote (path ("a/in.wav")) + " " + quote (path ("b/in.wav")) + " -o " + quote (path ("out/")), { path ("out/in-714.wav") + ": the output of " + path ("b/in.wav") + " is also the output of " + path ("a/in.wav") }, false, 2 },
        { "object position in Full Bed mode", in + " -o " + quote (path ("out.wav")) + " --adm --stems --set " + quote ("stemMode=Full 7.1.4 Bed") + " --object-position direct=30,0", { "--object-position", "\"Full 7.1.4 Bed\"", "separate files" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken for each row anew, immediately before its run. The locked folder is listed
        // separately, as it is where the unwritable output would have gone.
        const auto before = folderContents();
        const auto lockedBefore = folderContents ("locked");
        // A list of names cannot show that a file was rewritten under its old name, so the
        // contents are read as well.
        const auto filesBefore = fileContents (folder);

        std::string command = program() + " " + c.arguments;
        // Only root can switch to another user, and only root needs to: for anyone else the
        // permission bits already apply. User and group 65534 are "nobody", and the supplementary
        // groups are dropped so that none of them gives access back.
        if (c.asUnprivilegedUser && ::geteuid() == 0)
            command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
        const auto run = runShell (command);
        // The checks on the line count, the prefix and the message parts all use this text and not
        // run.err itself.
        const auto err = ownErrorOutput (run.err);

        if (c.exitStatus != 0)
            EXPECT_EQ (run.exitCode, c.exitStatus);
        else
            EXPECT_NE (run.exitCode, 0);
        EXPECT_EQ (countLines (err), 1u) << err;
        // With a start position of 0, rfind() can match only at the very beginning, which makes
        // this a test of the prefix.
        EXPECT_EQ (err.rfind ("halvane-upmix: ", 0), 0u) << err;
        for (const auto& part : c.messageParts)
            EXPECT_NE (err.find (part), std::string::npos) << "\"" << part << "\" missing from: " << err;
        // The message belongs on standard error alone; anything on standard output fails the row.
        EXPECT_EQ (run.out, "");

        // The names must be the same as before, which catches both a file left behind and one that
        // was removed.
        EXPECT_EQ (folderContents(), before);
        EXPECT_EQ (folderContents ("locked"), lockedBefore);
        // Written as a plain truth test because EXPECT_EQ would print both maps, with the contents
        // of the audio files, on a failure.
        EXPECT_TRUE (fileContents (folder) == filesBefore) << "a file in the folder changed";
    }
    // Checked once more against the literal text after all the rows, some of which name these two
    // files together with --force. trim() drops the line end that was written with the text.
    EXPECT_EQ (juce::File (path ("qc.html")).loadFileAsString().trim(), juce::String ("an earlier QC page"));
    EXPECT_EQ (juce::File (path ("in-714.wav")).loadFileAsString().trim(), juce::String ("an earlier render"));
}

// --force permits replacing an existing output, but not one that is also an input. The refusal is
// checked three ways: by the status, by the message and by the bytes of the input.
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
    // Two memory blocks are equal only if their sizes and all their bytes are, so a shortened or
    // rewritten input fails here.
    EXPECT_EQ (before, after);
}

TEST_F (RendererTest, AnInterruptedRenderLeavesNoFile)
{
    // Two minutes of audio take the renderer well over a quarter of a second. A job started
    // in the background of a script ignores SIGINT until the renderer installs its handler,
    // which a slow start (a sanitizer build on a busy machine) can put past any fixed delay,
    // so the interrupt is sent again every 50 ms until the renderer has ended.
    const auto input = writeProgramme ("long.wav", 2, 48000 * 120, 48000.0);
    // A folder of its own for the output, so that whatever the renderer leaves there is not mixed
    // up with long.wav.
    juce::File (path ("out")).createDirectory();
    // The renderer runs in the background and the loop signals it until it has ended. A process
    // that has ended but was not yet waited for still accepts kill, so the loop also looks for the
    // zombie state in /proc; without that it would never stop. The wait after the loop then
    // collects the exit status, and echo passes it to the test.
    const auto run = runShell (program() + " " + quote (input) + " -o " + quote (path ("out/long.wav"))
                               + " & pid=$!; sleep 0.1; until grep -q zombie /proc/$pid/status 2> /dev/null || ! kill -INT $pid 2> /dev/null; do sleep 0.05; done;"
                                 " wait $pid; echo status=$?");
    // 130 is 128 plus 2, the number of SIGINT. It is read from the output because the shell's own
    // status is that of the echo.
    EXPECT_NE (run.out.find ("status=130"), std::string::npos) << run.out << run.err;
    // A shell reports 130 as well for a process that the signal simply killed. The message shows
    // that the renderer handled the interrupt itself.
    EXPECT_NE (run.err.find ("interrupted"), std::string::npos) << run.err;
    EXPECT_TRUE (folderContents ("out").empty());
}

TEST_F (RendererTest, ThePagesOfSeveralInputsAreNamedAfterTheirInputsAndNoneHidesAnother)
{
    // Two inputs of one name in two folders, and two that fail: each gets a page of its own.
    juce::File (path ("a")).createDirectory();
    // Both folders hold a song.wav, so naming a page after the file name alone would make the
    // second replace the first.
    juce::File (path ("b")).createDirectory();
    writeProgramme ("a/song.wav", 2, 4800, 48000.0);
    writeProgramme ("b/song.wav", 2, 4800, 48000.0);
    juce::File (path ("first.wav")).replaceWithText ("not audio\n");
    juce::File (path ("second.wav")).replaceWithText ("not audio either\n");
    const std::vector<std::string> inputs { path ("a/song.wav"), path ("b/song.wav"), path ("first.wav"), path ("second.wav") };

    // The folder is not created beforehand; the slash at the end is what marks the name as a
    // folder and not a page.
    std::string arguments = "-q --report-html " + quote (path ("pages/"));
    for (const auto& input : inputs)
        arguments += " " + quote (input);
    const auto run = render (arguments);
    EXPECT_EQ (run.exitCode, 1) << run.err; // the two that are not audio fail

    const auto pages = folderContents ("pages");
    // Four inputs, four pages: if the two songs shared a page there would be three. The names of
    // their pages are left open, while those of the two failing inputs are fixed below.
    EXPECT_EQ (pages.size(), inputs.size());
    EXPECT_EQ (pages.count ("first.wav.html"), 1u);
    EXPECT_EQ (pages.count ("second.wav.html"), 1u);
    // A set, so an input that is mentioned on several pages still counts once.
    std::set<std::string> inputsShown;
    for (const auto& page : pages)
    {
        // A leading dot would mean a hidden file among the pages, which a browser of the folder
        // would not see.
        EXPECT_NE (page.front(), '.') << page;
        // A page counts as showing an input when it contains the input's full path. The full path
        // is needed because the two songs differ only in their folder.
        const auto text = juce::File (path ("pages/" + page)).loadFileAsString().toStdString();
        for (const auto& input : inputs)
            if (text.find (input) != std::string::npos)
                inputsShown.insert (input);
    }
    EXPECT_EQ (inputsShown.size(), inputs.size()) << "a page is missing or shows another input";
}

// The counterpart to the test above: here the folder already exists and is named without a slash
// at the end, and it must still be taken as a folder.
TEST_F (RendererTest, AFolderForTheQcPageOfOneInputHoldsThePageNamedAfterIt)
{
    const auto input = writeProgramme ("song.wav", 2, 4800, 48000.0);
    juce::File (path ("pages")).createDirectory();
    const auto run = render ("-q " + quote (input) + " --report-html " + quote (path ("pages")));
    EXPECT_EQ (run.exitCode, 0) << run.err;
    // Comparing the whole set also rules out any further file beside the page. The page keeps the
    // input's extension, so song.wav gives song.wav.html.
    EXPECT_EQ (folderContents ("pages"), std::set<std::string> { "song.wav.html" });
}
