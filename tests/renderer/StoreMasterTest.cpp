// Masters for the stores from --adm-profile atmos, from stereo masters at 44.1 and 48 kHz: the
// profile's rules held by the tests' checker; the file's rate, depth and length by ffprobe;
// its tracks the plain render's, decoded by sox and ffmpeg; the stores' ceilings enforced;
// the loudness against FFmpeg's measurement of a 5.1 re-render.
#include "AtmosProfileCheck.h"
#include "CatalogueHarness.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <regex>

using namespace rendertest;

namespace
{
/** The plain 7.1.4 file's channels (FL FR FC LFE BL BR SL SR TFL TFR TBL TBR) in the store
    master's track order: the bed L R C LFE Lss Rss Lrs Rrs, then the heights. */
const std::vector<int> masterTrackToPlainChannel { 0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11 };

// Reads a master back and reports each broken profile rule as a failure of its own. The checks are
// non-fatal because gtest's ASSERT macros need a void function, and this one returns the file. A
// caller therefore carries on after a failed read, with whatever readBw64 left in the struct, and
// its own checks may then fail as well.
Bw64File readMaster (const std::string& path)
{
    Bw64File file;
    std::string error;
    EXPECT_TRUE (readBw64 (path, file, error)) << error;
    for (const auto& problem : atmosProfileProblems (file))
        ADD_FAILURE() << path << ": " << problem;
    return file;
}

/** Sample-exact equality of two decoded channels. */
void expectSameChannel (const std::vector<float>& a, const std::vector<float>& b, const std::string& what)
{
    // Fatal, because the loop indexes b by a's length. It ends this helper only, so the calling
    // test goes on to its next channel.
    ASSERT_EQ (a.size(), b.size()) << what;
    // Differences are counted first and checked once, so a shifted or rescaled channel gives one
    // failure with a total instead of one for each sample. The comparison has no tolerance: a
    // difference in the last bit counts.
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1u : 0u;
    EXPECT_EQ (differing, 0u) << what;
}

/** An ordinary stereo master scaled to sit below the stores' loudness ceiling. */
juce::AudioBuffer<float> quietProgramme (int frames, double rate)
{
    // The programme's parts add up to at most 0.25 + 0.12 + 0.15 = 0.52, so after the gain of 0.15
    // (about -16.5 dB) no sample exceeds 0.078. Raising the gain can push the renders that set no
    // loudness target over the loudness ceiling, and they would then exit with 1.
    auto audio = makeProgramme (2, frames, rate);
    audio.applyGain (0.15f);
    return audio;
}

// A property that is absent from the report is a void var, which converts to 0.0 rather than
// failing. Where absence matters, the tests ask isVoid() first.
double number (const juce::var& value) { return static_cast<double> (value); }
} // namespace

// Renders each input twice, as a store master and as a plain file at the same rate, and compares
// the two track by track. Two independent decoders read the master, so a file that only one of
// them understands would show up as a difference.
TEST_F (RendererTest, AStereoMasterAtAnyRateBecomesAStoreMasterHoldingThePlainRendersTracks)
{
    struct Case
    {
        double inputRate;
        const char* options;
        int outputRate;
    };
    // The first case asks for no rate and still expects 48000 from a 44.1 kHz input. The last
    // shows that an explicit 96000 is kept.
    const Case cases[] { { 44100.0, "", 48000 }, { 48000.0, "", 48000 }, { 44100.0, " --rate 96000", 96000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.inputRate) + c.options);
        // The odd 7 frames keep the length from converting to a round number, so the duration
        // check below also covers rounding.
        const int frames = static_cast<int> (c.inputRate * 1.5) + 7;
        const auto input = writeInput ("in.wav", quietProgramme (frames, c.inputRate), c.inputRate);
        const auto master = path ("master.wav"), plain = path ("plain.wav");
        // The cases share their file names, so from the second one on both outputs already exist;
        // hence --force here and on the plain render.
        const auto run = render (quote (input) + " --force --adm-profile atmos -o " + quote (master) + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find ("store master"), std::string::npos) << run.out;
        // The plain render is given the master's expected rate explicitly. At any other rate its
        // samples could not be compared one to one with the master's.
        ASSERT_EQ (render (quote (input) + " --force --rate " + std::to_string (c.outputRate) + " -o " + quote (plain)).exitCode, 0);

        const auto file = readMaster (master);
        EXPECT_EQ (file.formId, "RIFF");
        EXPECT_EQ (file.chunkOrder, (std::vector<std::string> { "JUNK", "fmt ", "chna", "axml", "data" }));
        auto probe = probeStream (master);
        EXPECT_EQ (probe["codec_name"], "pcm_s24le");
        EXPECT_EQ (probe["sample_rate"], std::to_string (c.outputRate));
        // For 44.1 kHz the input has 66157 frames: at 48 kHz that is 72007.6, so 72008 are
        // expected, and at 96 kHz 144015.2, so 144015. For PCM in a WAV file ffprobe counts
        // duration_ts in samples, which lets the two be compared directly.
        EXPECT_EQ (probe["channels"], "12");
        // The stereo master's duration at the new rate, no sample added at the start or end.
        const auto expectedFrames = std::llround (static_cast<double> (frames) * c.outputRate / c.inputRate);
        EXPECT_EQ (probe["duration_ts"], std::to_string (expectedFrames));

        const auto bySox = decodeWithSox (master, 12), byFfmpeg = decodeWithFfmpeg (master, 12), plainTracks = decodeWithSox (plain, 12);
        ASSERT_EQ (bySox.size(), 12u);
        ASSERT_EQ (plainTracks.size(), 12u);
        for (size_t t = 0; t < 12; ++t)
        {
            // The sides and backs trade places between the two layouts: master track index 4 is
            // compared with plain channel 6 (SL), and index 6 with plain channel 4 (BL). The
            // messages count tracks from 1.
            const auto& name = bedChannelNames[static_cast<size_t> (masterTrackToPlainChannel[t])];
            expectSameChannel (bySox[t], plainTracks[static_cast<size_t> (masterTrackToPlainChannel[t])], "track " + std::to_string (t + 1) + " against " + name);
            expectSameChannel (bySox[t], byFfmpeg[t], "track " + std::to_string (t + 1) + ": sox against ffmpeg");
        }
    }
}

// Compares one master with two plain renders of the same input: the one with stems supplies the
// expected bed and objects, the full one supplies the expected LFE.
TEST_F (RendererTest, WithStemsTheDirectAndAmbienceAreMonoObjectsAndTheLfeStaysInTheBed)
{
    const auto input = writeInput ("in.wav", quietProgramme (36000, 48000.0), 48000.0);
    const auto master = path ("master.wav");
    const auto run = render (quote (input) + " --adm-profile atmos --stems -o " + quote (master));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // Has to come before the two plain renders below, which put more files into the folder.
    EXPECT_EQ (folderContents(), (std::set<std::string> { "in.wav", "master.wav" })) << "the stems are objects of the master";
    ASSERT_EQ (render (quote (input) + " --stems -o " + quote (path ("stems.wav"))).exitCode, 0);
    ASSERT_EQ (render (quote (input) + " -o " + quote (path ("full.wav"))).exitCode, 0);

    const auto file = readMaster (master);
    // Twelve bed tracks and four mono objects: direct left and right, then ambience left and
    // right.
    ASSERT_EQ (file.numChannels, 16);
    // The objects sit where --adm places the stems (30 and 110 degrees), in Cartesian form.
    const std::pair<const char*, const char*> positions[] { { "-1", "1" }, { "1", "1" }, { "-1", "-1" }, { "1", "-1" } };
    for (int k = 0; k < 4; ++k)
    {
        // The four objects' blocks are numbered on from 5, so k = 0 looks for AB_00031005_00000001
        // and k = 3 for AB_00031008_00000001.
        const auto block = file.axml.find ("AB_0003100" + std::to_string (5 + k) + "_00000001");
        ASSERT_NE (block, std::string::npos);
        const auto x = "<position coordinate=\"X\">" + std::string (positions[k].first) + "</position>";
        const auto y = "<position coordinate=\"Y\">" + std::string (positions[k].second) + "</position>";
        // Both searches start at the object's block. If the first X coordinate after it has
        // another value, the left search runs on to a later block or finds nothing, and the two
        // offsets differ. A plain search for the value would accept a match that belongs to
        // another object.
        EXPECT_EQ (file.axml.find (x, block), file.axml.find ("<position coordinate=\"X\">", block)) << "object " << k;
        EXPECT_EQ (file.axml.find (y, block), file.axml.find ("<position coordinate=\"Y\">", block)) << "object " << k;
    }

    const auto tracks = decodeWithSox (master, 16), stemsBed = decodeWithSox (path ("stems.wav"), 12), full = decodeWithSox (path ("full.wav"), 12);
    ASSERT_EQ (tracks.size(), 16u);
    for (size_t t = 0; t < 12; ++t)
    {
        const auto plainChannel = static_cast<size_t> (masterTrackToPlainChannel[t]);
        // The LFE channel is the full render's: no LFE stem takes it out of the bed.
        const auto& expected = t == 3 ? full[plainChannel] : stemsBed[plainChannel];
        expectSameChannel (tracks[t], expected, "bed track " + std::to_string (t + 1));
    }
    // Equality alone would also hold if the LFE were silent in both renders, so the track must
    // carry some signal.
    EXPECT_GT (energy (tracks[3]), 0.0) << "the LFE carries the bass";
    const auto direct = decodeWithSox (path ("stems-direct.wav"), 2), ambience = decodeWithSox (path ("stems-ambience.wav"), 2);
    expectSameChannel (tracks[12], direct[0], "direct L");
    expectSameChannel (tracks[13], direct[1], "direct R");
    expectSameChannel (tracks[14], ambience[0], "ambience L");
    expectSameChannel (tracks[15], ambience[1], "ambience R");
}

// Runs the same loud input twice, without and with a loudness target. The refusal and the success
// then differ by the target and the report, not by the material.
TEST_F (RendererTest, AMasterAboveTheStoresCeilingsIsRefusedAndALoudnessTargetMeetsThem)
{
    // An ordinary loud stereo master: well above -18 LKFS once upmixed.
    const auto input = writeProgramme ("in.wav", 2, 96000, 48000.0);
    const auto master = path ("master.wav");
    // Taken after the input is written, so the comparison below shows exactly what the refused run
    // leaves behind.
    const auto before = folderContents();
    const auto refused = render (quote (input) + " --adm-profile atmos -o " + quote (master));
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_NE (refused.err.find ("the stores would refuse this master, so it was not written: integrated loudness"), std::string::npos) << refused.err;
    EXPECT_EQ (folderContents(), before) << "nothing is written, not even a partial file";

    const auto report = path ("report.json");
    const auto run = render (quote (input) + " --adm-profile atmos --loudness-target -18 --report " + quote (report) + " -o " + quote (master));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto file = readMaster (master);
    const auto json = juce::JSON::parse (juce::File (report));
    const auto& bed = json["files"][0]["loudness"]["bed"];
    EXPECT_NEAR (number (bed["integratedLufs"]), -18.0, 0.05);
    EXPECT_LE (number (bed["truePeakDbtp"]), -1.0);
    EXPECT_NE (file.axml.find ("<integratedLoudness>-18.00</integratedLoudness>"), std::string::npos);

    // The stores measure a 5.1 re-render: each side and back pair and the heights folded into
    // the nearest 5.1 loudspeakers at -3 dB, measured by FFmpeg's ebur128 filter.
    const auto measured = runShell ("ffmpeg -nostats -v info -i " + quote (master)
                                    + " -filter_complex \"pan=5.1|FL=c0+0.7071*c8|FR=c1+0.7071*c9|FC=c2|LFE=c3"
                                      "|BL=0.7071*c4+0.7071*c6+0.7071*c10|BR=0.7071*c5+0.7071*c7+0.7071*c11,ebur128\" -f null - 2>&1");
    // The ebur128 filter logs a running "I:" value as it goes and a summary at the end, so the
    // last occurrence is the figure for the whole file. The command sends stderr to stdout because
    // FFmpeg logs there.
    const auto at = measured.out.rfind ("I:");
    ASSERT_NE (at, std::string::npos) << measured.out;
    // stod skips the padding after "I:" and stops at the unit.
    const double reRender = std::stod (measured.out.substr (at + 2));
    std::cout << "store master: " << number (bed["integratedLufs"]) << " LKFS as written, " << reRender << " LKFS as a 5.1 re-render" << std::endl;
    // A whole LU is allowed because the fold-down adds channels together before they are measured,
    // while the report weighs the 7.1.4 tracks separately. The two figures are close but need not
    // be equal.
    EXPECT_NEAR (reRender, -18.0, 1.0);
}

// Each case is refused first, then run again with the target that the message offers. That proves
// the advice can be followed, not merely that it is printed.
TEST_F (RendererTest, ATargetTheStoresWouldRefuseIsRefusedWithAHighestTargetThatTheyTake)
{
    // The loud programme of the test above, and one that peaks far above its loudness: a quiet
    // bed of noise with a full-scale click every half second.
    writeProgramme ("loud.wav", 2, 96000, 48000.0);
    auto peaky = quietProgramme (96000, 48000.0);
    // Brings the noise to 0.15 * 0.1 = 0.015 of the ordinary programme. The clicks are set after
    // this gain, so they stay at 0.95, about -0.4 dBFS, at samples 100, 24100, 48100 and 72100.
    peaky.applyGain (0.1f);
    for (int click = 100; click < peaky.getNumSamples(); click += 24000)
        for (int c = 0; c < 2; ++c)
            peaky.setSample (c, click, 0.95f);
    writeInput ("peaky.wav", peaky, 48000.0);

    struct Case
    {
        const char* name;
        const char* input;
        std::string target, options;
        std::vector<std::string> messageParts;
    };
    // Targets are strings so that they reach the command line as typed. The -17.99 case needs its
    // second decimal in the message: rounded to one, it would read as -18.0 being above -18.0. The
    // last case allows 0 dBTP in the request, so it is the stores' -1.0 dBTP that refuses it.
    const Case cases[] {
        { "far above the ceiling", "loud.wav", "-5", "", { "a target of -5.0 LUFS is above the stores' -18.0 LUFS ceiling", "the highest target that fits is -18.0 LUFS;" } },
        { "a hundredth above the ceiling", "loud.wav", "-17.99", "", { "a target of -17.99 LUFS is above the stores' -18.0 LUFS ceiling" } },
        { "above the ceiling, with a lower true-peak limit", "loud.wav", "-5", " --true-peak-max -12", { "a target of -5.0 LUFS is above the stores' -18.0 LUFS ceiling", "(there the true peak reaches the -12.0 dBTP limit)" } },
        { "peaks above the stores' ceiling though within the request's limit", "peaky.wav", "-18", " --true-peak-max 0", { "true peak would reach ", "above the stores' true-peak ceiling of -1.0 dBTP" } },
    };
    // "X is above X": two figures that print the same, one said to be above the other.
    const std::regex above ("(-?[0-9.]+) (LUFS|LKFS|dBTP) is above the stores' (-?[0-9.]+)");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto master = path ("master.wav");
        // Ends with the option's name so that the refused run and the retry differ in the value
        // alone and keep the same true-peak limit.
        const auto command = quote (path (c.input)) + " --adm-profile atmos -o " + quote (master) + c.options + " --loudness-target ";
        const auto before = folderContents();
        const auto refused = render (command + c.target);
        EXPECT_EQ (refused.exitCode, 1);
        // The banner of a debug build would add a line and spoil the count of one newline. The
        // text is kept in a named string because the matches below hold iterators into it.
        const auto err = ownErrorOutput (refused.err);
        EXPECT_EQ (std::count (err.begin(), err.end(), '\n'), 1) << err;
        for (const auto& part : c.messageParts)
            EXPECT_NE (err.find (part), std::string::npos) << "\"" << part << "\" missing from: " << err;
        std::smatch figures;
        // Not every refusal uses this wording: the true-peak message names its ceiling differently
        // and has no pair to compare, so a missing match is no failure.
        if (std::regex_search (err, figures, above))
        {
            EXPECT_NE (figures[1].str(), figures[3].str()) << err;
        }
        EXPECT_EQ (folderContents(), before) << "nothing is written, not even a partial file";

        // The target offered is one that the stores take.
        std::smatch offered;
        ASSERT_TRUE (std::regex_search (err, offered, std::regex ("the highest target that fits is (-?[0-9.]+) LUFS"))) << err;
        EXPECT_LE (std::stod (offered[1]), -18.0);
        const auto run = render (command + offered[1].str());
        EXPECT_EQ (run.exitCode, 0) << run.err;
        // Clears the way for the next case, whose command has no --force and whose folder snapshot
        // should not hold this master.
        EXPECT_TRUE (juce::File (master).deleteFile());
    }
}

// Reads one render through its three outputs, the printed summary, the JSON report and the page,
// and checks the reported peaks against the samples in the written file.
TEST_F (RendererTest, AStoreMastersSummaryAndReportsSayWhatTheStoresMeasure)
{
    // The demo with its stems as objects: the bed keeps only the LFE, which loudness does not
    // weigh. A target 6 dB below the demo makes the normalisation show in the figures.
    const auto report = path ("r.json"), page = path ("p.html"), master = path ("master.wav");
    const auto run = render ("--adm-profile atmos --stems --loudness-target -24 -o " + quote (master) + " --report " + quote (report) + " --report-html "
                             + quote (page));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // The summary: no loudness of -inf, and the store checks on the line after the verdict.
    EXPECT_NE (run.out.find ("  loudness bed       empty (its content plays as objects)\n"), std::string::npos) << run.out;
    // Also catches "-inf LUFS", which begins with the same characters.
    EXPECT_EQ (run.out.find ("-inf LU"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("  loudness change    "), std::string::npos) << run.out;
    EXPECT_NE (run.out.find (" LU  (programme against input, before normalisation)"), std::string::npos) << run.out;
    const auto verdict = run.out.find ("\n  verdict            APPLE QC ");
    ASSERT_NE (verdict, std::string::npos) << run.out;
    // `verdict` is the offset of the newline before the verdict line, so the search from verdict +
    // 1 finds the end of that line. The offsets agree only if the store checks come directly after
    // it, with no line between.
    EXPECT_EQ (run.out.find ("\n  store checks       passed (", verdict), run.out.find ('\n', verdict + 1)) << run.out;

    const auto file = juce::JSON::parse (juce::File (report))["files"][0];
    EXPECT_TRUE (static_cast<bool> (file["storeChecks"]["passed"]));
    EXPECT_EQ (file["storeChecks"]["failed"].size(), 0);
    const auto& bed = file["loudness"]["bed"];
    // An empty bed has no loudness to state, so the figure is void and "empty" says why. The
    // change in loudness that would be derived from it is void too.
    EXPECT_TRUE (bed["integratedLufs"].isVoid());
    EXPECT_TRUE (static_cast<bool> (bed["empty"]));
    EXPECT_TRUE (file["loudness"]["changeLu"].isVoid());

    // The programme is every track of the master, brought to the target.
    const auto& programme = file["adm"]["programmeLoudness"];
    EXPECT_NEAR (number (programme["integratedLufs"]), -24.0, 0.05);
    // The change is what the upmix did, so the normalisation gain is taken out again. With an
    // input at -20, a gain of -6 and a programme at -24, the change is -24 + 20 + 6 = 2 LU.
    EXPECT_NEAR (number (programme["changeLu"]),
                 number (programme["integratedLufs"]) - number (file["loudness"]["input"]["integratedLufs"]) - number (file["normalisation"]["gainDb"]), 0.011);
    const auto& perTrack = programme["truePeakDbtpPerChannel"];
    ASSERT_EQ (perTrack.getDynamicObject()->getProperties().size(), 16);
    // Starts below any real peak. Tracks with a void peak are skipped, since number() would turn
    // them into 0 dB, which would beat every negative figure.
    double highest = -1000.0;
    for (const auto& track : perTrack.getDynamicObject()->getProperties())
        if (! track.value.isVoid())
            highest = std::max (highest, number (track.value));
    EXPECT_NEAR (number (programme["truePeakDbtp"]), highest, 0.006);
    EXPECT_GT (number (programme["truePeakDbtp"]), number (bed["truePeakDbtp"]) + 1.0) << "the objects peak above the bed's LFE";
    // The written tracks' own samples bound it from below.
    float samplePeak = 0.0f;
    for (const auto& track : decodeWithSox (master, 16))
        for (float v : track)
            samplePeak = std::max (samplePeak, std::abs (v));
    // A true peak is estimated between the samples as well as at them, so it cannot lie below the
    // largest sample, apart from rounding. A largest sample of 0.1, for example, requires at least
    // -20.01 dBTP.
    EXPECT_GE (number (programme["truePeakDbtp"]), 20.0 * std::log10 (samplePeak) - 0.01);

    // Its short-term loudness in every second, as written: after the gain, near the target.
    const auto* timeline = file["timeline"].getArray();
    ASSERT_NE (timeline, nullptr);
    ASSERT_EQ (timeline->size(), 20);
    // Short-term loudness is measured over a 3 second window, which is still filling at the start,
    // so the first three entries are left out.
    for (int s = 3; s < timeline->size(); ++s)
        EXPECT_NEAR (number ((*timeline)[s]["shortTermLufs"]["programme"]), -24.0, 2.0) << "second " << s;

    const auto html = juce::File (page).loadFileAsString();
    EXPECT_TRUE (html.contains ("store checks: passed")) << "beside the verdict, on the page too";
    EXPECT_FALSE (html.contains ("-inf LU"));
}

// A refused master still gets its report and page, which is where a batch user finds the reason.
// The input is the one refused for its loudness above, so that check comes first in the list.
TEST_F (RendererTest, AMasterTheStoresWouldRefuseIsReportedWithTheChecksItFailed)
{
    const auto input = writeProgramme ("in.wav", 2, 96000, 48000.0);
    const auto report = path ("r.json"), page = path ("p.html");
    const auto run = render (quote (input) + " --adm-profile atmos -o " + quote (path ("master.wav")) + " --report " + quote (report) + " --report-html "
                             + quote (page));
    ASSERT_EQ (run.exitCode, 1);
    const auto file = juce::JSON::parse (juce::File (report))["files"][0];
    EXPECT_FALSE (static_cast<bool> (file["ok"]));
    EXPECT_FALSE (static_cast<bool> (file["storeChecks"]["passed"]));
    // Fatal, because the next line reads the first entry.
    ASSERT_GE (file["storeChecks"]["failed"].size(), 1);
    EXPECT_TRUE (file["storeChecks"]["failed"][0].toString().startsWith ("integrated loudness ")) << file["storeChecks"]["failed"][0].toString();
    EXPECT_TRUE (juce::File (page).loadFileAsString().contains ("store checks: failed"));
}

TEST_F (RendererTest, LfeSettingsWiderThanTheStoresBandAreWarnedAbout)
{
    const auto input = writeInput ("in.wav", quietProgramme (24000, 48000.0), 48000.0);
    struct Case
    {
        const char* settings;
        bool warned;
    };
    // The warning depends on slope and frequency together: 12 dB/oct warns at 120 Hz but not at 60
    // Hz, 120 Hz alone does not warn, and with the LFE off the slope does not matter. Values with
    // a space are quoted for the shell.
    const Case cases[] { { "", false }, { " --set lfeLpf=120", false }, { " --set \"lfeSlope=12 dB/oct\" --set lfeLpf=120", true }, { " --set \"lfeSlope=12 dB/oct\" --set lfeLpf=60", false }, { " --set \"lfeMode=Off\" --set \"lfeSlope=12 dB/oct\"", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings);
        const auto run = render (quote (input) + " --force --adm-profile atmos -o " + quote (path ("master.wav")) + c.settings);
        // The warning does not stop delivery: the exit code is 0 in every case.
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.out.find ("delivery warning:  the LFE low-pass") != std::string::npos, c.warned) << run.out;
    }
}

// Both rates write to the same output paths, so the second pass finds finished masters from the
// first. That none of them counts as up to date shows that the rate is part of the decision.
// Repeating the same command must then skip every line.
TEST_F (CatalogueTest, ACatalogueMakesAStoreMasterOfEveryLineAndAChangedRateRendersThemAgain)
{
    const auto lines = makeCatalogue (3); // at 44.1, 48 and 96 kHz
    const auto manifest = writeManifest (lines);
    const auto worker = cleanProgram() + " --manifest " + quote (manifest) + " --adm-profile atmos --loudness-target -20";
    for (const char* rate : { "48000", "96000" })
    {
        SCOPED_TRACE (rate);
        const auto run = runShell (worker + " --rate " + rate);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (countOccurrences (run.out, "up to date "), 0u) << "a new rate renders every line again: " << run.out;
        for (const auto& line : lines)
        {
            const auto file = readMaster (path (line.output));
            EXPECT_EQ (std::to_string (file.sampleRate), rate) << line.output;
        }
        const auto again = runShell (worker + " --rate " + rate);
        ASSERT_EQ (again.exitCode, 0) << again.err;
        EXPECT_EQ (countOccurrences (again.out, "up to date "), lines.size()) << again.out;
    }
}

TEST_F (CatalogueTest, TheIndexListsEachStoreMastersLoudnessAsTheStoresMeasureIt)
{
    // With the stems as objects the bed is empty: the index reads the programme of every track.
    const auto lines = makeCatalogue (2);
    const auto manifest = writeManifest (lines);
    // The worker leaves its summaries in a folder, and a separate merge run below builds the index
    // from them and the manifest.
    const auto run = runShell (cleanProgram() + " --manifest " + quote (manifest) + " --adm-profile atmos --stems --loudness-target -20 --summary-dir "
                               + quote (path ("summaries")));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto index = path ("index.html");
    const auto merged = render ("--merge-reports " + quote (path ("summaries")) + " --manifest " + quote (manifest) + " --report-html " + quote (index));
    ASSERT_EQ (merged.exitCode, 0) << merged.err;
    const auto html = juce::File (index).loadFileAsString();
    // The count must match exactly: one cell at the target for each line of the catalogue.
    EXPECT_EQ (countOccurrences (html.toStdString(), "<td data-v=\"-20.0\">-20.0</td>"), lines.size()) << html;
    for (const auto& page : juce::File (path ("index-jobs")).findChildFiles (juce::File::findFiles, false, "*.html"))
        EXPECT_TRUE (page.loadFileAsString().contains ("store checks: passed")) << page.getFullPathName();
}
