// ADM BWF masters from --adm, read back by the test's own ADM reader (libxml2), ffprobe and sox:
// every track on the loudspeaker or object it feeds, the stems as objects only when they are
// not also in the bed, the audio the plain render's, and the programme's loudness the report's.
#include "AdmReader.h"
#include "CatalogueHarness.h"

using namespace rendertest;

namespace
{
/** Where each file channel of the bed plays, in the file's order (FL FR FC LFE BL BR SL SR TFL
    TFR TBL TBR): the backs on M+-135, the sides on M+-090. */
const std::vector<std::string> bedLoudspeakers { "M+030", "M-030", "M+000", "LFE1", "M+135", "M-135",
                                                 "M+090", "M-090", "U+045", "U-045", "U+135", "U-135" };

// A master seen twice: the raw chunks and format fields, and the track and object structure that
// readAdm derives from them.
struct Master
{
    Bw64File file;
    AdmReading adm;
};

// Reads a master and turns each inconsistency readAdm lists into a test failure, so every test
// that opens a master through here also checks its ADM structure. The failures are non-fatal: the
// caller gets whatever could be read and goes on with its own checks.
Master readMaster (const std::string& path)
{
    Master master;
    std::string error;
    EXPECT_TRUE (readBw64 (path, master.file, error)) << error;
    master.adm = readAdm (master.file);
    for (const auto& problem : master.adm.problems)
        ADD_FAILURE() << path << ": " << problem;
    return master;
}

// Checks that the first twelve tracks are the bed. ADM track numbers start at 1 while the tables
// start at 0, so k = 0 looks up track 1 and expects M+030, and k = 11 looks up track 12 and
// expects U-135.
void expectBedTracks (const Master& master)
{
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE (bedChannelNames[static_cast<size_t> (k)]);
        const auto found = master.adm.tracks.find (k + 1);
        // The iterator is dereferenced below, so a missing track ends this helper; the calling
        // test carries on.
        ASSERT_NE (found, master.adm.tracks.end());
        EXPECT_EQ (found->second.objectName, "7.1.4 bed");
        EXPECT_EQ (found->second.packFormat, "AP_00010017");
        EXPECT_EQ (found->second.speakerLabel, bedLoudspeakers[static_cast<size_t> (k)]);
    }
}

/** Every channel decoded by sox, so that two files' samples can be compared exactly. */
std::vector<std::vector<float>> samplesOf (const std::string& path, int numChannels)
{
    auto decoded = decodeWithSox (path, numChannels);
    // A wrong channel count is only recorded here, so code that indexes the result has to check
    // its size first.
    EXPECT_EQ (decoded.size(), static_cast<size_t> (numChannels)) << "sox could not decode " << path;
    return decoded;
}

/** Channels `first` onwards of `master` against every channel of `other`, sample for sample. */
void expectSameSamples (const std::vector<std::vector<float>>& master, size_t first, const std::vector<std::vector<float>>& other)
{
    // Guards the indexing below. A stereo stem compared from channel 12 needs 14 channels, which a
    // 17-channel master has.
    ASSERT_LE (first + other.size(), master.size());
    for (size_t c = 0; c < other.size(); ++c)
    {
        const auto& a = master[first + c];
        const auto& b = other[c];
        // The sample loop runs over a's length and indexes b with it, so the lengths must match
        // before it starts.
        ASSERT_EQ (a.size(), b.size()) << "channel " << first + c;
        // Differences are counted and reported once per channel; an expectation per sample would
        // flood the log when a channel is wrong throughout.
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i] ? 1u : 0u;
        EXPECT_EQ (differing, 0u) << "samples differ in channel " << first + c;
    }
}
} // namespace

TEST_F (RendererTest, TheBedIsTheCommon714LayoutWithEachTrackOnItsLoudspeakerAndThePlainRendersSamples)
{
    // An odd length, so that a render padded or cut to whole blocks would show up in duration_ts
    // and in the sample comparison.
    const int length = 24011;
    const auto input = writeProgramme ("in.wav", 2, length, 48000.0);
    struct Case
    {
        const char* options;
        const char* codec;
        int bits;
    };
    // Without options the output is 24-bit; the second case checks that the master follows --bits
    // as the plain render does.
    for (const Case& c : { Case { "", "pcm_s24le", 24 }, Case { " --bits 16", "pcm_s16le", 16 } })
    {
        SCOPED_TRACE (c.codec);
        const auto plain = path ("plain.wav"), master = path ("master.wav");
        // Both cases write the same two file names, hence --force on each render.
        ASSERT_EQ (render (quote (input) + " --force -o " + quote (plain) + c.options).exitCode, 0);
        const auto run = render (quote (input) + " --force --adm -o " + quote (master) + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto m = readMaster (master);
        EXPECT_EQ (m.file.formId, "RIFF");
        // The reader stops at the data chunk, so this list also shows that chna and axml stand
        // before the samples.
        EXPECT_EQ (m.file.chunkOrder, (std::vector<std::string> { "JUNK", "fmt ", "chna", "axml", "data" }));
        EXPECT_EQ (m.file.numChannels, 12);
        EXPECT_EQ (m.file.bitsPerSample, c.bits);
        EXPECT_EQ (m.adm.objectNames, (std::vector<std::string> { "7.1.4 bed" }));
        expectBedTracks (m);
        EXPECT_TRUE (m.adm.loudness.empty()) << "loudness metadata without --loudness";

        auto probe = probeStream (master);
        EXPECT_EQ (probe["codec_name"], c.codec);
        EXPECT_EQ (probe["channels"], "12");
        EXPECT_EQ (probe["duration_ts"], std::to_string (length));
        // Both renders use the same options, so their decoded samples must be equal exactly, with
        // no tolerance.
        expectSameSamples (samplesOf (master, 12), 0, samplesOf (plain, 12));
    }
}

TEST_F (RendererTest, InComplementaryObjectModeTheStemsAreObjectsOfTheMasterAtTheirPositions)
{
    const int length = 24000;
    const auto input = writeProgramme ("in.wav", 2, length, 48000.0);
    const auto plain = path ("plain.wav");
    // This render is the reference for both cases: its bed and its three stem files are compared
    // with the master's tracks at the end of the loop.
    ASSERT_EQ (render (quote (input) + " --stems -o " + quote (plain)).exitCode, 0);

    struct Case
    {
        const char* options;
        std::vector<std::pair<double, double>> positions; // tracks 13 to 16
    };
    // Positions are azimuth and elevation in degrees. An option gives the first channel of a
    // stereo stem and the second mirrors the azimuth: direct=20,15 puts track 13 at 20,15 and
    // track 14 at -20,15, while ambience=-100,-5 puts track 15 at -100 and track 16 at 100. The
    // second case also uses both spellings of the option, with a space and with an equals sign.
    const Case cases[] {
        { "", { { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 } } },
        { " --object-position direct=20,15 --object-position=ambience=-100,-5", { { 20, 15 }, { -20, 15 }, { -100, -5 }, { 100, -5 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        // The folder is emptied for each case, so the listing below holds only what this render
        // wrote.
        juce::File (path ("adm")).deleteRecursively();
        juce::File (path ("adm")).createDirectory();
        const auto master = path ("adm/master.wav");
        const auto run = render (quote (input) + " --adm --stems -o " + quote (master) + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (folderContents ("adm"), std::set<std::string> { "master.wav" }) << "the stems are in the master, not beside it";

        const auto m = readMaster (master);
        // Twelve bed channels, two each for Direct and Ambience, and one for the LFE make 17.
        EXPECT_EQ (m.file.numChannels, 17);
        EXPECT_EQ (m.adm.objectNames, (std::vector<std::string> { "7.1.4 bed", "Direct", "Ambience", "LFE" }));
        expectBedTracks (m);
        const char* objectOfTrack[] { "Direct", "Direct", "Ambience", "Ambience" };
        for (int k = 0; k < 4; ++k)
        {
            // Tracks 13 and 14 are Direct, 15 and 16 Ambience; k = 2 gives track 15 and the third
            // expected position.
            const auto& track = m.adm.tracks.at (13 + k);
            SCOPED_TRACE ("track " + std::to_string (13 + k));
            EXPECT_EQ (track.objectName, objectOfTrack[k]);
            EXPECT_EQ (track.typeDefinition, "Objects");
            EXPECT_EQ (track.azimuth, c.positions[static_cast<size_t> (k)].first);
            EXPECT_EQ (track.elevation, c.positions[static_cast<size_t> (k)].second);
        }
        EXPECT_EQ (m.adm.tracks.at (17).objectName, "LFE");
        // The LFE object is tied to a loudspeaker label instead of a position, so azimuth and
        // elevation are not checked for it.
        EXPECT_EQ (m.adm.tracks.at (17).typeDefinition, "DirectSpeakers");
        EXPECT_EQ (m.adm.tracks.at (17).speakerLabel, "LFE1");

        auto probe = probeStream (master);
        EXPECT_EQ (probe["channels"], "17");
        EXPECT_EQ (probe["duration_ts"], std::to_string (length));

        // The bed's tracks are the plain bed's samples, the objects' those of the stem files.
        const auto decoded = samplesOf (master, 17);
        // The energy check below indexes channels 12, 14 and 16 directly, so the decode must have
        // delivered all 17.
        ASSERT_EQ (decoded.size(), 17u);
        expectSameSamples (decoded, 0, samplesOf (plain, 12));
        // Decoded channels count from 0, so offset 12 is track 13, the first Direct channel.
        expectSameSamples (decoded, 12, samplesOf (path ("plain-direct.wav"), 2));
        expectSameSamples (decoded, 14, samplesOf (path ("plain-ambience.wav"), 2));
        expectSameSamples (decoded, 16, samplesOf (path ("plain-lfe.wav"), 1));
        // Without this, silent stems would pass, since silence in the master equals silence in the
        // stem files.
        EXPECT_GT (energy (decoded[12]) + energy (decoded[14]) + energy (decoded[16]), 0.0) << "the stems carry the programme";
    }
}

TEST_F (RendererTest, InFullBedModeTheStemsStaySeparateFilesAndTheMasterIsTheBed)
{
    const auto input = writeProgramme ("in.wav", 2, 12000, 48000.0);
    const auto master = path ("master.wav");
    // The mode's value contains spaces, so the whole assignment is quoted for the shell.
    const auto run = render (quote (input) + " --adm --stems --set " + quote ("stemMode=Full 7.1.4 Bed") + " -o " + quote (master));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto m = readMaster (master);
    // The stems were requested, yet the master stays at twelve channels because in this mode they
    // go to files of their own.
    EXPECT_EQ (m.file.numChannels, 12);
    EXPECT_EQ (m.adm.objectNames, (std::vector<std::string> { "7.1.4 bed" }));
    expectBedTracks (m);
    for (const char* stem : { "master-direct.wav", "master-ambience.wav", "master-lfe.wav" })
    {
        Bw64File file;
        std::string error;
        ASSERT_TRUE (readBw64 (path (stem), file, error)) << stem << ": " << error;
        // No chna or axml chunk: the ADM description belongs to the master alone.
        EXPECT_EQ (file.chunkOrder, (std::vector<std::string> { "JUNK", "fmt ", "data" })) << stem << " is a plain stem file";
    }
}

TEST_F (RendererTest, WithLoudnessTheProgrammeCarriesTheFiguresTheReportPrints)
{
    const auto input = writeProgramme ("in.wav", 2, 96000, 48000.0);
    struct Case
    {
        const char* options;
        const char* reportPath; // where the report keeps the programme's figures
        const char* summaryLine;
    };
    // With the stems as objects, the programme is bed and objects together; without, the bed.
    const Case cases[] { { "", "bed", "loudness bed" }, { " --stems", "programme", "loudness programme" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        const auto master = path ("master.wav"), report = path ("report.json");
        const auto run = render (quote (input) + " --force --adm --loudness -o " + quote (master) + " --report " + quote (report) + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find (c.summaryLine), std::string::npos) << run.out;

        const auto json = juce::JSON::parse (juce::File (report))["files"][0];
        // reportPath only chooses between the two places: "bed" reads loudness.bed, anything else
        // reads adm.programmeLoudness.
        const auto& figures = std::string (c.reportPath) == "bed" ? json["loudness"]["bed"] : json["adm"]["programmeLoudness"];
        ASSERT_TRUE (figures.isObject()) << juce::JSON::toString (json).toStdString();
        EXPECT_EQ (json["adm"]["file"].toString().toStdString(), master);

        const auto m = readMaster (master);
        EXPECT_EQ (m.adm.loudnessMethod, "ITU-R BS.1770");
        // Each pair links an element of the master's loudness metadata to the key that holds the
        // same figure in the report.
        const std::pair<const char*, const char*> pairs[] { { "integratedLoudness", "integratedLufs" }, { "loudnessRange", "loudnessRangeLu" }, { "maxTruePeak", "truePeakDbtp" }, { "maxMomentary", "maxMomentaryLufs" }, { "maxShortTerm", "maxShortTermLufs" } };
        for (const auto& [element, key] : pairs)
        {
            // Exactly one entry must exist before at() is called below, which would throw on a
            // missing element.
            ASSERT_EQ (m.adm.loudness.count (element), 1u) << element;
            // A tolerance of 0.006 admits a figure rounded to two decimals, since such rounding
            // moves it by at most 0.005.
            EXPECT_NEAR (m.adm.loudness.at (element), static_cast<double> (figures[key]), 0.006) << element;
        }
        // Agreement alone would let two equally wrong figures through, such as zero in both
        // places; the range from -40 to -10 rules that out.
        EXPECT_LT (m.adm.loudness.at ("integratedLoudness"), -10.0);
        EXPECT_GT (m.adm.loudness.at ("integratedLoudness"), -40.0);
    }
}

TEST_F (CatalogueTest, AManifestRendersAdmMastersAndResumeTellsThemFromPlainRendersAndOtherPositions)
{
    const auto lines = makeCatalogue (2);
    const auto manifest = writeManifest (lines);
    // Runs the whole manifest with stems and returns how many items were rendered rather than
    // skipped, judged by the "rendered " entries in the output.
    auto run = [&] (const std::string& options) {
        const auto result = runShell (cleanProgram() + " --manifest " + quote (manifest) + " --stems" + options);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return countOccurrences (result.out, "rendered ");
    };

    // The order of these runs matters, because each one finds the outputs of the run before it. A
    // change of settings renders both items again (2), and repeating the same settings renders
    // none (0).
    EXPECT_EQ (run (""), 2u);
    EXPECT_EQ (run (" --adm"), 2u) << "a plain render is not an ADM master";
    EXPECT_EQ (run (" --adm"), 0u);
    EXPECT_EQ (run (" --adm --object-position direct=45,0"), 2u) << "the positions are part of the settings";
    EXPECT_EQ (run (" --adm --object-position direct=45,0"), 0u);

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.output);
        const auto m = readMaster (path (line.output));
        // The last run that rendered used direct=45,0, so the files on disk must carry 45 and not
        // the default 30.
        EXPECT_EQ (m.adm.tracks.at (13).azimuth, 45.0);
        const auto sidecar = sidecarOf (line);
        ASSERT_EQ (sidecar["outputs"].size(), 1) << "the stems are objects of the master";
        // The four objects are the bed, Direct, Ambience and LFE, which puts Direct at index 1.
        EXPECT_EQ (sidecar["report"]["adm"]["objects"].size(), 4);
        EXPECT_EQ (sidecar["report"]["adm"]["objects"][1]["name"].toString(), "Direct");
    }
}
