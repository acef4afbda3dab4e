// The files halvane-upmix writes, read back by ffprobe, sox and ffmpeg.
#include "RendererHarness.h"

#include <cmath>
#include <sstream>

using namespace rendertest;

namespace
{
/** ffmpeg's peak level of every channel (astats). It reads float files as float, so
    peaks beyond full scale show as they are, where sox would clip them at 0 dBFS. */
std::vector<double> ffmpegPeaksDb (const std::string& file)
{
    // The measurements are logged at info level on stderr, so both -v info and 2>&1 are needed.
    // Switching off the overall section leaves one matching line per channel, which keeps the
    // result in channel order.
    const auto run = runShell ("ffmpeg -v info -nostats -i " + quote (file)
                               + " -af astats=measure_perchannel=Peak_level:measure_overall=none -f null - 2>&1");
    std::vector<double> peaks;
    std::istringstream lines (run.out);
    const std::string key = "Peak level dB: ";
    for (std::string line; std::getline (lines, line);)
    {
        // ffmpeg puts its own prefix before the label, so the key is searched for anywhere in the
        // line.
        const auto at = line.find (key);
        if (at == std::string::npos)
            continue;
        const auto value = line.substr (at + key.size());
        // A silent channel reads "-inf". It becomes a finite -240 and still takes its place in the
        // list, so that index k remains file channel k and callers can tell silence by a value
        // below -200.
        peaks.push_back (value.rfind ("-inf", 0) == 0 ? -240.0 : std::stod (value));
    }
    return peaks;
}

juce::var readJson (const std::string& file)
{
    return juce::JSON::parse (juce::File (file));
}

// Copies one channel into a vector, the form in which differenceDb also gets the decoded files.
std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* p = buffer.getReadPointer (channel);
    return { p, p + buffer.getNumSamples() };
}
} // namespace

// Renders three combinations of rate, input channels and sample format, and has ffprobe confirm
// that only the channel count and the codec differ from what went in.
TEST_F (RendererTest, TheBedIsATwelveChannelWavWithThe714ChannelListAtTheInputRateAndLength)
{
    struct Case
    {
        double sampleRate;
        int inputChannels, numSamples;
        const char* options;
        const char* codec;
    };
    // Odd lengths end in a partial block; one input is mono.
    const Case cases[] { { 44100.0, 2, 66227, "", "pcm_s24le" },
                         { 96000.0, 1, 48001, "--bits 16", "pcm_s16le" },
                         { 48000.0, 2, 24000, "--bits 32f", "pcm_f32le" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz " + c.options);
        const auto input = writeProgramme ("in.wav", c.inputChannels, c.numSamples, c.sampleRate);
        const auto output = path ("out.wav");
        // Every case writes the same out.wav, so --force is needed from the second one on. The
        // first case gives no --bits and so pins the default of 24 bits.
        const auto run = render (quote (input) + " -o " + quote (output) + " --force " + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        auto stream = probeStream (output);
        EXPECT_EQ (stream["codec_name"], c.codec);
        EXPECT_EQ (stream["channels"], "12");
        EXPECT_EQ (stream["channel_layout"], layout714);
        EXPECT_EQ (stream["sample_rate"], std::to_string (static_cast<int> (c.sampleRate)));
        // ffprobe counts a WAV stream's duration in units of one sample, so 66227 input samples
        // must read exactly 66227. A tail, a lost partial block or uncompensated delay that
        // lengthened the file would show here.
        EXPECT_EQ (stream["duration_ts"], std::to_string (c.numSamples));
    }
}

TEST_F (RendererTest, EachSettingChangesOnlyTheFileChannelsOfItsFeed)
{
    // A setting that acts on one engine feed changes, between two renders, only the file
    // channels where that feed belongs: the difference is a signal that reaches nothing else.
    struct Case
    {
        const char* setting;
        std::vector<std::string> channels;
    };
    // Each case pairs one setting with the complete list of file channels it may alter; the
    // remaining channels must stay as they were. Together the lists name all twelve channels, so a
    // swapped pair, such as back and side, fails in two cases.
    const Case cases[] {
        { "rearHighCut=2000", { "BL", "BR" } }, // the engine's rear pair: the file's back channels
        { "directWidth=100", { "SL", "SR" } },  // the side pair: the file's side channels
        { "heightHighCut=2000", { "TFL", "TFR", "TBL", "TBR" } },
        { "lfeGain=-12", { "LFE" } },
        { "centerMode=Discrete", { "FL", "FR", "FC" } },
    };

    const auto input = writeProgramme ("in.wav", 2, 24000, 48000.0);
    const auto baseline = path ("baseline.wav");
    // High cuts off and no direct widening, so each case switches its feed from a known state.
    const std::string common = " --bits 32f --set rearHighCut=20000 --set heightHighCut=20000 --set directWidth=0";
    ASSERT_EQ (render (quote (input) + " -o " + quote (baseline) + common).exitCode, 0);
    const auto reference = decodeWithSox (baseline, 12);
    // The loops below index up to channel 11, so a short decode has to stop the test here.
    ASSERT_EQ (reference.size(), 12u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto changed = path ("changed.wav");
        // The case's setting comes after the common ones and must win over them: common sets
        // rearHighCut=20000, and the first case then sets it to 2000. Settings absent from common,
        // such as lfeGain, start from their defaults.
        const auto run = render (quote (input) + " -o " + quote (changed) + " --force" + common + " --set " + quote (c.setting));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto decoded = decodeWithSox (changed, 12);
        ASSERT_EQ (decoded.size(), 12u);

        for (size_t k = 0; k < 12; ++k)
        {
            const auto& name = bedChannelNames[k];
            const bool expected = std::find (c.channels.begin(), c.channels.end(), name) != c.channels.end();
            const double changeDb = differenceDb (decoded[k], reference[k]);
            // The two limits lie far apart, so a setting that barely acts and a setting that leaks
            // into another channel both fail, while rounding noise does not.
            if (expected)
                EXPECT_GT (changeDb, -30.0) << name << " should carry the change";
            else
                EXPECT_LT (changeDb, -140.0) << name << " should be untouched";
        }
    }
}

TEST_F (RendererTest, FfmpegsItuFoldDownOfTheFileReproducesTheInputInExactMode)
{
    // The fold-down is computed by ffmpeg's pan filter from the channel names in the file:
    // fronts at unity, centre, sides, backs and tops at -3 dB; the LFE is left out.
    const std::string fold = "pan=stereo|FL=FL+0.70710677*FC+0.70710677*SL+0.70710677*BL+0.70710677*TFL+0.70710677*TBL"
                             "|FR=FR+0.70710677*FC+0.70710677*SR+0.70710677*BR+0.70710677*TFR+0.70710677*TBR";
    const double sampleRate = 48000.0;
    const auto programme = makeProgramme (2, 48000, sampleRate);
    // The programme is kept in memory as well as written, because the folded file is compared with
    // these samples directly.
    const auto input = writeInput ("in.wav", programme, sampleRate);

    struct Case
    {
        const char* compatibility;
        bool matches;
    };
    // "Broad" is the control: its fold-down adds the ambience on top, so the measure can fail.
    for (const auto& c : { Case { "Exact", true }, Case { "Broad", false } })
    {
        SCOPED_TRACE (c.compatibility);
        const auto output = path ("bed.wav");
        // The fold above drops the LFE channel, so bass that lived only there would be missing
        // from the sum. These settings keep the LFE an addition that the fold-down can do without.
        // The value with a space in it has to be quoted for the shell.
        const auto run = render (quote (input) + " -o " + quote (output) + " --force --set compatibility=" + c.compatibility
                                 + " --set " + quote ("lfeMode=Parallel Send") + " --set downmixIncludeLfe=off");
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto folded = path ("fold.f32");
        // The fold uses "=" for each output, so pan applies the gains as written; with "<" it
        // would rescale them and the level would no longer match the input. The raw float output
        // avoids a further quantisation, and -y lets the second case overwrite the first one's
        // file.
        const auto ffmpeg = runShell ("ffmpeg -v error -y -i " + quote (output) + " -af " + quote (fold) + " -f f32le -c:a pcm_f32le " + quote (folded));
        ASSERT_EQ (ffmpeg.exitCode, 0) << ffmpeg.err;
        const auto stereo = readRawFloat (folded, 2);
        // The comparison goes sample by sample, so the render must have the input's length and
        // start at the same instant; a leftover processing delay would ruin the match even if the
        // sound were right.
        ASSERT_EQ (stereo[0].size(), static_cast<size_t> (programme.getNumSamples()));

        for (int side = 0; side < 2; ++side)
        {
            const double errorDb = differenceDb (stereo[static_cast<size_t> (side)], samplesOf (programme, side));
            if (c.matches)
                EXPECT_LT (errorDb, -60.0) << "side " << side;
            else
                EXPECT_GT (errorDb, -30.0) << "side " << side;
        }
    }
}

// Renders the same input once whole and once with stems, then checks by arithmetic on the decoded
// files that what the split took out of the bed is what the stem files contain. Both renders must
// share the same settings, or the difference would measure those instead.
TEST_F (RendererTest, StemsAreTheirOwnFilesAndAddBackToTheFullRender)
{
    const auto input = writeProgramme ("in.wav", 2, 48000, 48000.0);
    // "Exact" makes each component's ITU fold-down equal to its stereo stem, so the bed's
    // fold-down can be checked against the stems from outside.
    const std::string settings = " --bits 32f --set compatibility=Exact";
    ASSERT_EQ (render (quote (input) + " -o " + quote (path ("full.wav")) + settings).exitCode, 0);
    const auto run = render (quote (input) + " -o " + quote (path ("split.wav")) + settings + " --stems --report " + quote (path ("split.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    struct Stem
    {
        const char* file;
        int channels;
        const char* layout;
    };
    // The stem names come from the output name: split.wav gives split-direct.wav,
    // split-ambience.wav and split-lfe.wav. The single channel must be labelled LFE, not mono.
    for (const auto& stem : { Stem { "split-direct.wav", 2, "stereo" }, Stem { "split-ambience.wav", 2, "stereo" }, Stem { "split-lfe.wav", 1, "1 channels (LFE)" } })
    {
        auto stream = probeStream (path (stem.file));
        EXPECT_EQ (stream["channels"], std::to_string (stem.channels)) << stem.file;
        EXPECT_EQ (stream["channel_layout"], stem.layout) << stem.file;
        EXPECT_EQ (stream["duration_ts"], "48000") << stem.file;
    }

    const auto full = decodeWithSox (path ("full.wav"), 12);
    const auto bed = decodeWithSox (path ("split.wav"), 12);
    const auto direct = decodeWithSox (path ("split-direct.wav"), 2);
    const auto ambience = decodeWithSox (path ("split-ambience.wav"), 2);
    const auto lfe = decodeWithSox (path ("split-lfe.wav"), 1);
    // Every later step indexes these channels without a check of its own.
    ASSERT_TRUE (full.size() == 12 && bed.size() == 12 && direct.size() == 2 && ambience.size() == 2 && lfe.size() == 1);

    // The stems leave the bed: without them the bed would equal the full render.
    EXPECT_GT (differenceDb (bed[0], full[0]), -10.0);

    // The same fold-down as ffmpeg's in the test above, by file index: for side 1 it takes
    // channels 1, 7, 5, 9 and 11. The centre, x[2], goes to both sides, and the LFE, x[3], is left
    // out because it is checked separately below.
    auto foldDown = [] (const std::vector<std::vector<float>>& x, int side) {
        const int front = side, sideCh = 6 + side, back = 4 + side, topFront = 8 + side, topBack = 10 + side;
        std::vector<float> folded (x[0].size());
        for (size_t i = 0; i < folded.size(); ++i)
            folded[i] = x[static_cast<size_t> (front)][i]
                + 0.70710677f * (x[2][i] + x[static_cast<size_t> (sideCh)][i] + x[static_cast<size_t> (back)][i] + x[static_cast<size_t> (topFront)][i] + x[static_cast<size_t> (topBack)][i]);
        return folded;
    };
    for (int side = 0; side < 2; ++side)
    {
        const auto fullFold = foldDown (full, side), bedFold = foldDown (bed, side);
        std::vector<float> moved (fullFold.size()), stems (fullFold.size());
        for (size_t i = 0; i < moved.size(); ++i)
        {
            // The fold-down is a plain weighted sum, so the difference of two folds is the fold of
            // what was removed. If a sample folds to 0.5 in full and 0.2 in the bed, the direct
            // and ambience stems must add up to 0.3 there.
            moved[i] = fullFold[i] - bedFold[i];
            stems[i] = direct[static_cast<size_t> (side)][i] + ambience[static_cast<size_t> (side)][i];
        }
        EXPECT_LT (differenceDb (moved, stems), -60.0) << "what left the bed's fold-down is the direct plus ambience stem, side " << side;
    }

    std::vector<float> lfeSum (full[3].size());
    for (size_t i = 0; i < lfeSum.size(); ++i)
        lfeSum[i] = bed[3][i] + lfe[0][i];
    // Only one addition lies between the files here, with no fold-down gains, so the limit is much
    // tighter than the -60 above.
    EXPECT_LT (differenceDb (lfeSum, full[3]), -100.0) << "bed LFE plus LFE stem is the full render's LFE";

    const auto report = readJson (path ("split.json"));
    const auto residual = static_cast<double> (report["files"][0]["summary"]["worst"]["unityResidualDb"]);
    // The renderer's own measure of the same property, at its worst over the file. A missing entry
    // would convert to 0 and fail the check.
    EXPECT_LT (residual, -60.0);
}

TEST_F (RendererTest, TheQcSummaryAndJsonReportMeasureTheWrittenFile)
{
    const auto input = writeProgramme ("in.wav", 2, 120000, 48000.0); // 2.5 s
    const auto output = path ("loud.wav");
    // 12 dB of output gain drives the fronts past full scale.
    const auto run = render (quote (input) + " -o " + quote (output) + " --bits 32f --set outputGain=12 --report " + quote (path ("loud.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto report = readJson (path ("loud.json"));
    // file and summary refer into report, which therefore has to outlive them.
    const auto& file = report["files"][0];
    const auto& summary = file["summary"];
    // ffmpeg measures the finished file, so the report is held against what was written and not
    // against the renderer's own figures.
    const auto measured = ffmpegPeaksDb (output);
    ASSERT_EQ (measured.size(), 12u);
    for (size_t k = 0; k < 12; ++k)
    {
        const double reported = summary["peakDbfs"][juce::Identifier (bedChannelNames[k])];
        if (measured[k] > -200.0)
            EXPECT_NEAR (reported, measured[k], 0.01) << bedChannelNames[k];
        else
            EXPECT_LT (reported, -200.0) << bedChannelNames[k];
    }

    const auto* clipped = summary["clippedChannels"].getArray();
    ASSERT_NE (clipped, nullptr);
    EXPECT_TRUE (clipped->contains ("FL") && clipped->contains ("FR"));
    // Checked in both directions: a channel is listed exactly when its measured peak exceeds 0
    // dBFS, so a missed channel fails as well as a false alarm.
    for (size_t k = 0; k < 12; ++k)
        EXPECT_EQ (clipped->contains (juce::String (bedChannelNames[k])), measured[k] > 0.0) << bedChannelNames[k];
    EXPECT_EQ (summary["verdict"].toString(), "APPLE QC WARN");

    const auto* timeline = file["timeline"].getArray();
    ASSERT_NE (timeline, nullptr);
    // 120000 samples at 48 kHz fill seconds 0 and 1 and half of second 2, and the half second gets
    // an entry of its own.
    EXPECT_EQ (timeline->size(), 3) << "one entry per started second of 2.5 s";
    EXPECT_EQ (static_cast<int> ((*timeline)[2]["second"]), 2);

    // The same summary is printed at the end of the run.
    EXPECT_NE (run.out.find ("verdict            APPLE QC WARN"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("clipping           FL, FR"), std::string::npos) << run.out;
}

TEST_F (RendererTest, SettingsAreTakenInTheParametersOwnUnitsAndChoiceNames)
{
    struct Case
    {
        const char* options;
        const char* id;
        const char* reportedValue;
    };
    // The values cover a unit prefix (2kHz is reported as 2.0 kHz), a bare number, a choice name
    // in another case (discrete) and a choice by its index, where lfeSlope=0 is the first entry,
    // 12 dB/oct. The monitor case has to stay last, because the check after the loop reads the
    // file it leaves behind.
    const Case cases[] {
        { "--set rearHighCut=2kHz", "rearHighCut", "2.0 kHz" },
        { "--set lfeLpf=95Hz", "lfeLpf", "95 Hz" },
        { "--set outputGain=-3.5dB", "outputGain", "-3.5 dB" },
        { "--set separation=55", "separation", "55 %" },
        { "--set centerMode=discrete", "centerMode", "Discrete" },
        { "--set lfeSlope=0", "lfeSlope", "12 dB/oct" },
        { "--set phaseLock=on", "phaseLock", "On" },
        { "--monitor 'ITU Downmix'", "monitor", "ITU Downmix" },
    };
    const auto input = writeProgramme ("in.wav", 2, 4800, 48000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        // The options are appended unquoted so that the shell splits them into arguments; a value
        // with a space therefore carries its own quotes in the table.
        const auto run = render (quote (input) + " -o " + quote (path ("out.wav")) + " --force --report " + quote (path ("r.json")) + " " + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto report = readJson (path ("r.json"));
        // Compares the text of the report, so both the parsing of the value and its display are
        // covered.
        EXPECT_EQ (report["files"][0]["settings"][juce::Identifier (c.id)].toString(), c.reportedValue);
    }

    // A monitor mode other than the bed plays on two channels: its render is a stereo file.
    auto stream = probeStream (path ("out.wav"));
    EXPECT_EQ (stream["channels"], "2");
}

TEST_F (RendererTest, SeveralInputsRenderInParallelToAFolderExactlyAsOneByOne)
{
    std::string inputs;
    // The inputs differ in length (24000, 25000 and 26000 samples) and in the last argument, so
    // results swapped between jobs would not compare equal.
    for (int i = 0; i < 3; ++i)
        inputs += " " + quote (writeProgramme ("in" + std::to_string (i) + ".wav", 2, 24000 + 1000 * i, 48000.0, 11 + i));

    // Two jobs for three inputs means that not all of them can run at once. With several inputs,
    // -o names a folder, which the renderer has to create itself here.
    const auto batch = render (inputs + " --jobs 2 -o " + quote (path ("batch")));
    ASSERT_EQ (batch.exitCode, 0) << batch.err;
    // The whole set is compared, so a leftover temporary file would fail the test as well as a
    // missing render.
    EXPECT_EQ (folderContents ("batch"), (std::set<std::string> { "in0-714.wav", "in1-714.wav", "in2-714.wav" }));

    for (int i = 0; i < 3; ++i)
    {
        const auto name = "in" + std::to_string (i);
        ASSERT_EQ (render (quote (path (name + ".wav")) + " -o " + quote (path (name + "-alone.wav"))).exitCode, 0);
        // cmp compares every byte, header included, so the output may depend neither on the file
        // name nor on which job wrote it.
        EXPECT_EQ (runShell ("cmp " + quote (path ("batch/" + name + "-714.wav")) + " " + quote (path (name + "-alone.wav"))).exitCode, 0) << name;
    }
}

TEST_F (RendererTest, WithNoInputTheDemoProgrammeIsRendered)
{
    // The trailing slash makes the output a folder, so the renderer picks the file name itself.
    const auto run = render ("-o " + quote (folder + "/"));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    auto stream = probeStream (path ("halvane-demo-714.wav"));
    EXPECT_EQ (stream["channels"], "12");
    EXPECT_EQ (stream["channel_layout"], layout714);
    EXPECT_EQ (stream["sample_rate"], "48000");
    // 960000 samples at 48 kHz are 20 seconds.
    EXPECT_EQ (stream["duration_ts"], "960000");
    EXPECT_NE (run.out.find ("demo programme -> "), std::string::npos);
}

TEST_F (RendererTest, AFactoryPresetSetsItsValues)
{
    const auto input = writeProgramme ("in.wav", 2, 4800, 48000.0);
    const auto run = render (quote (input) + " -o " + quote (path ("out.wav")) + " --preset " + quote ("Wide Cinematic") + " --report " + quote (path ("r.json")));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // Held by value, because the parsed document is a temporary that ends with this statement; a
    // reference into it would dangle.
    const auto settings = readJson (path ("r.json"))["files"][0]["settings"];
    EXPECT_EQ (settings["preset"].toString(), "Wide Cinematic");
    EXPECT_EQ (settings["centerMode"].toString(), "Discrete");
    EXPECT_EQ (settings["lfeGain"].toString(), "2.0 dB");
    EXPECT_EQ (settings["heightHighCut"].toString(), "17.0 kHz");
    EXPECT_EQ (settings["rearHighCut"].toString(), "18.0 kHz");
    EXPECT_EQ (settings["outputGain"].toString(), "0.0 dB");

    // By index, and followed by --set, which edits the preset as a user would.
    const auto edited = render (quote (input) + " -o " + quote (path ("out.wav")) + " --force --preset 4 --set separation=10 --report " + quote (path ("r.json")));
    ASSERT_EQ (edited.exitCode, 0) << edited.err;
    const auto editedSettings = readJson (path ("r.json"))["files"][0]["settings"];
    // The preset keeps its name in the report after one of its values was edited, and the values
    // that were not edited are still its own.
    EXPECT_EQ (editedSettings["preset"].toString(), "Ambient Bloom");
    EXPECT_EQ (editedSettings["lfeMode"].toString(), "Parallel Send");
    EXPECT_EQ (editedSettings["lfeSlope"].toString(), "12 dB/oct");
    EXPECT_EQ (editedSettings["separation"].toString(), "10 %");
}

TEST_F (RendererTest, ListsTheParametersWithRangesDefaultsAndChoicesAndThePresets)
{
    const auto parameters = render ("--list-parameters");
    ASSERT_EQ (parameters.exitCode, 0) << parameters.err;
    // The spacing is part of the expectation, so a change of column width in the listing fails
    // here. The indented line gives a choice with its index, the number that --set accepts in
    // place of the name.
    const char* expectedLines[] {
        "outputGain          Output Gain                -24 to 12 dB               0 dB",
        "rearHighCut         Rear High Cut              2000 to 20000 Hz           16000 Hz",
        "ambienceLevel       Ambience Level             0 to 150 %                 100 %",
        "lfeMode             LFE Mode                   choice                     Bass Split",
        "                      1: Parallel Send",
        "phaseLock           Phase Lock                 on/off                     off",
    };
    for (const auto* line : expectedLines)
        EXPECT_NE (parameters.out.find (line), std::string::npos) << line << "\n"
                                                                  << parameters.out;

    const auto presets = render ("--list-presets");
    ASSERT_EQ (presets.exitCode, 0);
    // The number in front is the index that --preset takes; the leading space lines it up with
    // two-digit entries such as 10.
    EXPECT_NE (presets.out.find (" 3  Wide Cinematic          centre Discrete, LFE split 70 Hz, Broad downmix, separation 55 %, ambience 115 %"), std::string::npos) << presets.out;
    EXPECT_NE (presets.out.find ("10  Broadcast Safe"), std::string::npos) << presets.out;
}

TEST_F (RendererTest, TheDemoProgrammeHasBassACentredLeadAWidePadAndTransients)
{
    // "Exact Source" passes the programme through untouched, so the demo can be heard (and
    // measured) as it enters the upmix.
    const auto run = render ("-o " + quote (path ("demo-source.wav")) + " --bits 32f --monitor " + quote ("Exact Source"));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto demo = decodeWithFfmpeg (path ("demo-source.wav"), 2);
    ASSERT_EQ (demo.size(), 2u);
    // Fixes the length before the energies are divided by it and rules out an empty render.
    ASSERT_EQ (demo[0].size(), 960000u);

    std::vector<float> mid (demo[0].size()), side (demo[0].size()), low (demo[0].size()), edge (demo[0].size());
    for (size_t i = 0; i < mid.size(); ++i)
    {
        // Halving keeps both in the range of the inputs: left 0.8 and right 0.4 give mid 0.6 and
        // side 0.2. Equal channels leave the side at zero.
        mid[i] = 0.5f * (demo[0][i] + demo[1][i]);
        side[i] = 0.5f * (demo[0][i] - demo[1][i]);
    }

    // Below 80 Hz: two cascaded second-order Butterworth low-pass sections.
    {
        // alpha is sin(w) / (2Q), and the Butterworth Q of 1/sqrt(2) turns that into sin(w) /
        // sqrt(2).
        const double w = 2.0 * juce::MathConstants<double>::pi * 80.0 / 48000.0, alpha = std::sin (w) / std::sqrt (2.0), cosw = std::cos (w);
        // All coefficients are already divided by a0. The third feed-forward coefficient of this
        // low-pass equals the first, which is why b0 appears twice in the difference equation.
        const double a0 = 1.0 + alpha, b0 = (1.0 - cosw) / 2.0 / a0, b1 = (1.0 - cosw) / a0, a1 = -2.0 * cosw / a0, a2 = (1.0 - alpha) / a0;
        // Filtered in double precision, since the cutoff is tiny against the sample rate and the
        // recursion would accumulate float rounding.
        std::vector<double> x (mid.begin(), mid.end());
        for (int section = 0; section < 2; ++section)
        {
            // The second section filters the first one's output in place, but starts from rest
            // with its own history.
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& v : x)
            {
                const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
                // The order counts: each older value is saved before the newer one replaces it,
                // and v is stored in x1 while it still holds the input, before the next line
                // overwrites it with the output.
                x2 = x1, x1 = v, y2 = y1, y1 = y;
                v = y;
            }
        }
        for (size_t i = 0; i < low.size(); ++i)
            low[i] = static_cast<float> (x[i]);
    }
    // The first difference stresses high frequencies, so attacks stand out. edge[0] has no
    // predecessor and keeps its initial zero.
    for (size_t i = 1; i < edge.size(); ++i)
        edge[i] = mid[i] - mid[i - 1];

    const double midEnergy = energy (mid), sideEnergy = energy (side);
    // Both ratios are of energies, hence the factor 10: a bass share of -10 dB means a tenth of
    // the mid's energy.
    const double bassShareDb = 10.0 * std::log10 (energy (low) / midEnergy);
    const double sideToMidDb = 10.0 * std::log10 (sideEnergy / midEnergy);
    float edgePeak = 0.0f;
    for (float v : edge)
        edgePeak = std::max (edgePeak, std::abs (v));
    // Peak over root mean square of the differences, an amplitude ratio, hence the factor 20. The
    // limit of 15 dB asks for a peak about 5.6 times the RMS value.
    const double edgeCrestDb = 20.0 * std::log10 (edgePeak / std::sqrt (energy (edge) / static_cast<double> (edge.size())));

    EXPECT_GT (bassShareDb, -10.0) << "bass below 80 Hz";
    // Together with the next check this keeps the side energy between 0.1 and 25 percent of the
    // mid's, so neither a mono demo nor an overly wide one passes.
    EXPECT_LT (sideToMidDb, -6.0) << "a centred part (lead, bass, snare) dominates";
    EXPECT_GT (sideToMidDb, -30.0) << "a wide part (the pad) differs between the sides";
    EXPECT_GT (edgeCrestDb, 15.0) << "sharp transients stand out of the high band";
}

TEST_F (RendererTest, AiffAndFlacInputsRenderLikeTheSameAudioInWav)
{
    // sox makes three 24-bit files holding the same samples; their renders must be identical.
    const auto source = writeProgramme ("source.wav", 2, 30001, 44100.0);
    // The WAV is converted too, not just used as it stands, so all three have gone through the
    // same reduction to 24 bits.
    for (const auto* name : { "in.wav", "in.aiff", "in.flac" })
        ASSERT_EQ (runShell ("sox " + quote (source) + " -b 24 " + quote (path (name))).exitCode, 0) << name;

    // in.wav has to come first, because the other two renders are compared with its output.
    for (const auto* name : { "in.wav", "in.aiff", "in.flac" })
    {
        const auto output = path (std::string (name) + "-714.wav");
        const auto run = render (quote (path (name)) + " -o " + quote (output));
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ (probeStream (output)["duration_ts"], "30001") << name;
        if (std::string (name) != "in.wav")
        {
            // The files must agree in every byte, so the input's format may leave no trace in the
            // output, not even in the header.
            EXPECT_EQ (runShell ("cmp " + quote (output) + " " + quote (path ("in.wav-714.wav"))).exitCode, 0) << name;
        }
    }
}
