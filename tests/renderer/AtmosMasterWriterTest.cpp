// The master for the stores on its own: its description and axml through the WAV writer, read
// back and held against the profile's rules by the tests' checker, which must also reject
// each small deliberately wrong master; the positions, the stores' limits and the LFE band.
#include "AtmosProfileCheck.h"
#include "ExternalTools.h"
#include "renderer/output/AtmosAdmXml.h"
#include "renderer/output/AtmosMaster.h"
#include "renderer/output/ExtensibleWavWriter.h"
#include "renderer/render/StoreLimits.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hvup::render;

namespace
{
// The tests work on the returned Bw64File in memory, not on the disk: a test can change its axml,
// chna or header fields and hand it straight to the checker, with no need to write a second file.
class AtmosMasterWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/atmoswriter-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        folder = pattern;
    }

    // GoogleTest runs this after a failed assertion too, so the folder goes whether or not the
    // test passed.
    void TearDown() override { rendertest::runShell ("rm -rf " + rendertest::quote (folder)); }

    /** A second of silence as a master of `description`, read back from the file. */
    rendertest::Bw64File writeAndRead (const AdmDescription& description, std::uint32_t rate = 48000, SampleFormat format = SampleFormat::int24)
    {
        // The name is the same for each call, so a second master in one test takes the place of
        // the first. Results read earlier stay usable, as a Bw64File holds its own chna entries
        // and axml text.
        const auto path = folder + "/master.wav";
        ExtensibleWavWriter writer;
        const WavLayout layout { rate, description.numTracks, 0, format, false };
        // The chna follows from the description alone and is complete at once. The axml states the
        // length and loudness, so the chunk starts empty with a reserved size, padded with spaces,
        // and is filled in once the audio is written. The reserve has to be at least as long as
        // the final XML.
        EXPECT_TRUE (writer.open (path, layout, { { "chna", chnaPayload (description), 0, 0 }, { "axml", {}, atmosAdmXmlReservedBytes (description), ' ' } }))
            << writer.error();
        // As many samples as the rate, so the master lasts one second at whatever rate is asked
        // for. All channel pointers share this one buffer, which must outlive the write.
        const std::vector<float> silence (rate, 0.0f);
        const std::vector<const float*> channels (static_cast<size_t> (description.numTracks), silence.data());
        EXPECT_TRUE (writer.write (channels.data(), static_cast<int> (rate))) << writer.error();
        // The frame count equals the rate, which gives the 00:00:01.00000 times that several wrong
        // masters search for. The loudness figures are fixed inputs, not measured from the
        // silence. The replacement has to come before finish().
        const auto xml = atmosAdmXml (description, { "ignored", rate, bitsPerSample (format), rate, AdmLoudness { -20.0, 5.0, -3.0, -15.0, -17.0 } });
        EXPECT_TRUE (writer.replaceChunk ("axml", std::vector<unsigned char> (xml.begin(), xml.end()))) << writer.error();
        EXPECT_TRUE (writer.finish()) << writer.error();
        rendertest::Bw64File file;
        std::string error;
        EXPECT_TRUE (rendertest::readBw64 (path, file, error)) << error;
        // The axml as written, without the padding of its reserved space.
        file.axml.erase (file.axml.find_last_not_of (' ') + 1);
        return file;
    }

    std::string folder;
};

// Puts the lines into one string, so that a test can look for part of a message wherever it
// occurs, compare with "" to demand no problem at all, and print the whole list when it fails.
std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

/** Replaces the first (or every) occurrence of `from`; the test fails if there is none. */
void replace (std::string& text, const std::string& from, const std::string& to, bool every = false)
{
    auto at = text.find (from);
    // A fatal assertion returns from this function only, which is why it returns void. The caller
    // carries on with the text unchanged, and the test is still marked as failed. This catches an
    // edit that no longer matches the generated XML.
    ASSERT_NE (at, std::string::npos) << from;
    while (at != std::string::npos)
    {
        text.replace (at, from.size(), to);
        // The search goes on behind the inserted text, so a replacement that itself contains
        // `from` is not matched again and the loop ends. Without `every`, npos stops it after the
        // first hit.
        at = every ? text.find (from, at + to.size()) : std::string::npos;
    }
}
} // namespace

// The untouched masters have to pass first: a wrong master's rejection says something only if the
// checker is silent about the right one.
TEST_F (AtmosMasterWriterTest, BothLayoutsConformAndEveryWrongMasterIsRejected)
{
    for (bool stems : { false, true })
    {
        const auto file = writeAndRead (describeAtmosMaster (stems, {}));
        EXPECT_EQ (file.formId, "RIFF");
        // The bed takes 8 tracks in both layouts and each object one: 8 + 4 = 12 without stems, 8
        // + 8 = 16 with them.
        EXPECT_EQ (file.numChannels, stems ? 16 : 12);
        EXPECT_EQ (joined (rendertest::atmosProfileProblems (file)), "") << file.axml;
    }

    struct WrongMaster
    {
        const char* name;
        // Takes the whole file and not just its axml, so that a case can also change the chna
        // order, the sample rate or the bit depth.
        std::function<void (rendertest::Bw64File&)> breakIt;
        const char* problem; // part of the line the checker must report
    };
    // Turns an edit of the XML text into an edit of the file. The inner lambda captures `edit` by
    // value because it is called long after this call's parameter is gone.
    auto xml = [] (std::function<void (std::string&)> edit) { return [edit] (rendertest::Bw64File& f) { edit (f.axml); }; };
    // The search strings have to match the generated XML to the letter, line breaks and
    // indentation included, so a change to the XML's layout means changing them as well. Where an
    // ID is replaced throughout, its references move with it, and the ID itself is what is wrong,
    // not a dangling reference.
    const WrongMaster cases[] {
        { "7.1.4 bed", xml ([] (std::string& x) {
              // Adds the first object's channel behind the bed's eighth, which makes nine channels
              // in the bed's pack.
              replace (x, "<audioChannelFormatIDRef>AC_00011008</audioChannelFormatIDRef>\n",
                       "<audioChannelFormatIDRef>AC_00011008</audioChannelFormatIDRef>\n<audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>\n");
          }),
          "not one of the allowed layouts" },
        { "sides after the backs", xml ([] (std::string& x) { replace (x, "RC_Lss</speakerLabel>", "RC_Lrs</speakerLabel>"); }), "not one of the allowed layouts" },
        { "common definition pack", xml ([] (std::string& x) { replace (x, "AP_00011001", "AP_00010017", true); }), "not in the custom range" },
        { "ITU speaker label", xml ([] (std::string& x) { replace (x, "<speakerLabel>RC_C</speakerLabel>", "<speakerLabel>M+000</speakerLabel>"); }), "not a room-centric one" },
        { "bed channel moved", xml ([] (std::string& x) { replace (x, "<position coordinate=\"X\">-1</position>", "<position coordinate=\"X\">-0.5</position>"); }),
          "not at its fixed position" },
        { "bed block with a time", xml ([] (std::string& x) { replace (x, "AB_00011001_00000001\"", "AB_00011001_00000001\" rtime=\"00:00:00.00000\""); }), "carries a time" },
        { "polar object", xml ([] (std::string& x) {
              // The bed's blocks have an X coordinate too, so the search starts at the first
              // object's block. 14 is the length of coordinate="X". If either text were absent,
              // std::string::replace would throw std::out_of_range and fail the test.
              const auto object = x.find ("AB_00031001_00000001");
              x.replace (x.find ("coordinate=\"X\"", object), 14, "coordinate=\"azimuth\"");
          }),
          "only X, Y and Z" },
        { "object without cartesian flag", xml ([] (std::string& x) {
              const auto object = x.find ("AB_00031001_00000001");
              // Starts at the object's block for the same reason; 24 is the length of
              // <cartesian>1</cartesian>.
              x.replace (x.find ("<cartesian>1</cartesian>", object), 24, "<cartesian>0</cartesian>");
          }),
          "not flagged cartesian 1" },
        { "object block without duration", xml ([] (std::string& x) { replace (x, "\" rtime=\"00:00:00.00000\" duration=\"00:00:01.00000\"", "\" rtime=\"00:00:00.00000\""); }),
          "lacks rtime or duration" },
        { "first block interpolates", xml ([] (std::string& x) { replace (x, "interpolationLength=\"0\"", "interpolationLength=\"0.005208\""); }), "first block interpolates" },
        { "no jumpPosition", xml ([] (std::string& x) { replace (x, "<jumpPosition interpolationLength=\"0\">1</jumpPosition>", ""); }), "lacks jumpPosition 1" },
        { "object with two tracks", xml ([] (std::string& x) {
              // The added UID is that of track 10, which the master does have, so the reference
              // resolves and the number of tracks in the object is what is wrong.
              replace (x, "<audioTrackUIDRef>ATU_00000009</audioTrackUIDRef>", "<audioTrackUIDRef>ATU_00000009</audioTrackUIDRef><audioTrackUIDRef>ATU_0000000a</audioTrackUIDRef>");
          }),
          "an object has exactly one" },
        { "object inside the bed's IDs", xml ([] (std::string& x) { replace (x, "AO_100b", "AO_1005", true); }), "outside the free IDs" },
        { "programme ID", xml ([] (std::string& x) { replace (x, "APR_1001", "APR_1002", true); }), "not APR_1001" },
        { "programme name", xml ([] (std::string& x) { replace (x, "audioProgrammeName=\"Atmos_Master\"", "audioProgrammeName=\"Master\""); }), "not Atmos_Master" },
        { "programme shorter than the audio", xml ([] (std::string& x) { replace (x, "end=\"00:00:01.00000\"", "end=\"00:00:00.90000\""); }), "the programme ends at" },
        { "object shorter than the programme", xml ([] (std::string& x) { replace (x, "duration=\"00:00:01.00000\">\n          <audioPackFormatIDRef>", "duration=\"00:00:00.50000\">\n          <audioPackFormatIDRef>"); }),
          "not the programme's" },
        { "contents out of sequence", xml ([] (std::string& x) { replace (x, "ACO_1002", "ACO_1003", true); }), "out of sequence" },
        { "content without mixed dialogue", xml ([] (std::string& x) { replace (x, "<dialogue mixedContentKind=\"0\">2</dialogue>", "<dialogue nonDialogueContentKind=\"1\">0</dialogue>"); }),
          "lacks exactly one <dialogue" },
        { "content with two dialogue elements", xml ([] (std::string& x) {
              // The element is repeated unchanged: each copy is valid alone, so this tests the
              // count, where the case before it tests the kind.
              replace (x, "<dialogue mixedContentKind=\"0\">2</dialogue>", "<dialogue mixedContentKind=\"0\">2</dialogue><dialogue mixedContentKind=\"0\">2</dialogue>");
          }),
          "lacks exactly one <dialogue" },
        { "loudness method", xml ([] (std::string& x) { replace (x, "<loudnessMetadata>", "<loudnessMetadata loudnessMethod=\"ITU-R BS.1770\">"); }), "carries loudnessMethod" },
        { "loudness correction type", xml ([] (std::string& x) { replace (x, "<loudnessMetadata>", "<loudnessMetadata loudnessCorrectionType=\"file\">"); }), "carries loudnessCorrectionType" },
        { "stream without its pack", xml ([] (std::string& x) {
              // The match includes the channel reference so that the pack reference goes from this
              // one stream, and not from another place that names the same pack.
              replace (x, "<audioChannelFormatIDRef>AC_00031002</audioChannelFormatIDRef>\n          <audioPackFormatIDRef>AP_00031002</audioPackFormatIDRef>\n",
                       "<audioChannelFormatIDRef>AC_00031002</audioChannelFormatIDRef>\n");
          }),
          "exactly one channel, pack and track format" },
        { "track UID without its rate", xml ([] (std::string& x) { replace (x, "UID=\"ATU_00000003\" sampleRate=\"48000\"", "UID=\"ATU_00000003\""); }), "lacks the file's sampleRate" },
        { "LFE with a frequency", xml ([] (std::string& x) {
              // The match runs on to the ID of the bed's fourth block, the LFE's. With
              // typeDefinition="DirectSpeakers" alone, the first hit would be another channel.
              replace (x, "typeDefinition=\"DirectSpeakers\">\n          <audioBlockFormat audioBlockFormatID=\"AB_00011004", "typeDefinition=\"DirectSpeakers\">\n          <frequency typeDefinition=\"lowPass\">120</frequency>\n          <audioBlockFormat audioBlockFormatID=\"AB_00011004");
          }),
          "has a frequency element" },
        { "track format with a type", xml ([] (std::string& x) { replace (x, "audioTrackFormatName=\"PCM_RoomCentricLeft\"", "audioTrackFormatName=\"PCM_RoomCentricLeft\" typeLabel=\"0001\""); }),
          "carries a type" },
        { "UIDs out of file order", [] (rendertest::Bw64File& f) { std::swap (f.chna[0].uid, f.chna[1].uid); }, "UIDs run in file order" },
        { "44.1 kHz", [] (rendertest::Bw64File& f) { f.sampleRate = 44100; }, "only 48000 and 96000" },
        { "16 bits", [] (rendertest::Bw64File& f) { f.bitsPerSample = 16; }, "only 24-bit PCM" },
        { "no ebuCoreMain", xml ([] (std::string& x) { replace (x, "ebuCoreMain", "coreMain", true); }), "root is not ebuCoreMain" },
    };
    // Written and read once; the cases then differ only in their edit.
    const auto good = writeAndRead (describeAtmosMaster (true, {}));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh copy per case, so that one break does not carry over into the next.
        auto wrong = good;
        c.breakIt (wrong);
        const auto problems = joined (rendertest::atmosProfileProblems (wrong));
        // Looks for the expected line among whatever is reported, since one edit can break more
        // than one rule.
        EXPECT_NE (problems.find (c.problem), std::string::npos) << problems;
    }
}

TEST_F (AtmosMasterWriterTest, MoreObjectsOrTracksThanTheStoresTakeAreRejected)
{
    // 119 mono objects after the bed: 127 tracks, one object too many; 121: 129 tracks.
    for (int objects : { 118, 119, 121 })
    {
        auto description = describeAtmosMaster (false, {});
        // A copy, not a reference: the resize below destroys objects[1], and the loop still needs
        // it as a template.
        const auto height = description.objects[1];
        // Keeps the bed, which is objects[0].
        description.objects.resize (1);
        for (int i = 0; i < objects; ++i)
        {
            auto object = height;
            char id[16], number[16];
            // Object IDs count up in hex from AO_100b, behind those kept for the bed, and pack and
            // channel numbers from 00031001. So i = 0 gives AO_100b with AP_00031001, and i = 1
            // gives AO_100c with AP_00031002. IDs have to be unique, or the checker would have
            // more to report than the counts.
            std::snprintf (id, sizeof (id), "AO_%04x", 0x100b + i);
            std::snprintf (number, sizeof (number), "0003%04x", 0x1001 + i);
            object.id = id;
            object.pack.id = std::string ("AP_") + number;
            object.pack.channels[0].number = number;
            // Track numbers start at 1 and the bed has 1 to 8, so the first object plays track 9.
            object.tracks = { 9 + i };
            description.objects.push_back (object);
        }
        // Has to agree with the tracks handed out above, as writeAndRead takes the file's channel
        // count from it.
        description.numTracks = 8 + objects;
        // The same description is judged twice: by the renderer's limits from its facts, and by
        // the tests' checker from a file really written. Both have to draw the line at the same
        // count.
        const auto facts = storeMasterFacts (description, 48000, 24, LoudnessFigures { -20.0, 5.0, -15.0, -17.0, {}, -3.0, {} });
        const auto limits = joined (storeLimitViolations (facts));
        const auto problems = joined (rendertest::atmosProfileProblems (writeAndRead (description)));
        SCOPED_TRACE (objects);
        // Comparing two booleans tests both directions: the message has to appear above the limit
        // and be absent at or below it.
        EXPECT_EQ (limits.find ("objects; the profile allows 118") != std::string::npos, objects > 118) << limits;
        // The track limit is reached at 120 objects, as 8 + 120 = 128.
        EXPECT_EQ (limits.find ("tracks; the profile allows 128") != std::string::npos, objects > 120) << limits;
        EXPECT_EQ (problems.find ("at most 118 are allowed") != std::string::npos, objects > 118) << problems;
        EXPECT_EQ (problems.find ("at most 128 are allowed") != std::string::npos, objects > 120) << problems;
    }
}

TEST (StoreLimits, EachCeilingRefusesOnItsOwn)
{
    // At the ceilings, to the hundredth, is still allowed.
    const StoreMasterFacts good { 16, 8, 8, 48000, 24, -18.004, -1.004 };
    EXPECT_TRUE (storeLimitViolations (good).empty());
    struct Case
    {
        const char* name;
        std::function<void (StoreMasterFacts&)> change;
        const char* violation;
    };
    // With one decimal, -17.994 would print as -18.0 and the message would call -18.0 higher than
    // -18.0; two decimals give -17.99. A figure such as -16.2 differs at one decimal already and
    // prints that way.
    const Case cases[] {
        // A figure over a ceiling by a hundredth prints as more than the ceiling.
        { "loud", [] (StoreMasterFacts& f) { f.integratedLufs = -17.994; }, "integrated loudness -17.99 LKFS is above the stores' -18.0 LKFS" },
        { "louder", [] (StoreMasterFacts& f) { f.integratedLufs = -16.2; }, "integrated loudness -16.2 LKFS is above the stores' -18.0 LKFS" },
        { "peaks", [] (StoreMasterFacts& f) { f.truePeakDbtp = -0.9; }, "true peak -0.9 dBTP is above the stores' -1.0 dBTP" },
        { "peaks by a hundredth", [] (StoreMasterFacts& f) { f.truePeakDbtp = -0.994; }, "true peak -0.99 dBTP is above the stores' -1.0 dBTP" },
        { "tracks", [] (StoreMasterFacts& f) { f.tracks = 129; }, "129 tracks" },
        { "objects", [] (StoreMasterFacts& f) { f.objects = 119; }, "119 objects" },
        { "bed", [] (StoreMasterFacts& f) { f.bedChannels = 12; }, "a bed of 12 channels" },
        { "rate", [] (StoreMasterFacts& f) { f.sampleRate = 44100; }, "44100 Hz" },
        { "depth", [] (StoreMasterFacts& f) { f.bitDepth = 16; }, "16-bit samples" },
    };
    for (const auto& c : cases)
    {
        auto facts = good;
        c.change (facts);
        const auto violations = storeLimitViolations (facts);
        // Exactly one violation shows that a change trips its own limit and no other. The
        // assertion is fatal because the next line reads violations[0], which an empty list does
        // not have.
        ASSERT_EQ (violations.size(), 1u) << c.name;
        EXPECT_NE (violations[0].find (c.violation), std::string::npos) << violations[0];
    }
    // Silence has no loudness to be too loud.
    auto silent = good;
    // Minus infinity compares below any finite ceiling, so silence passes both level checks.
    silent.integratedLufs = -std::numeric_limits<double>::infinity();
    silent.truePeakDbtp = -std::numeric_limits<double>::infinity();
    EXPECT_TRUE (storeLimitViolations (silent).empty());
}

TEST (StoreLimits, TheLfeBandIsMetByTheSlopesThatFallFastEnough)
{
    // One octave above 150 Hz a 24 dB/oct low-pass at 150 Hz is 24.1 dB down.
    const double required = lfeAttenuationOctaveAboveBandDb (150.0, 4);
    // The values are gains in dB, so lower means more attenuation and the comparisons below read
    // "at least as far down". The figure is that of a fourth-order Butterworth low-pass at twice
    // its cutoff: 10 log10(1 + 2^8) = 24.1 dB.
    EXPECT_NEAR (required, -24.1, 0.05);
    EXPECT_LE (lfeAttenuationOctaveAboveBandDb (80.0, 4), required);  // the default
    EXPECT_LE (lfeAttenuationOctaveAboveBandDb (120.0, 4), required); // the top of the range
    // At 300 Hz, four times this cutoff, second order gives 10 log10(1 + 4^4), the same 24.1 dB as
    // the requirement. Any higher cutoff at this order falls short.
    EXPECT_LE (lfeAttenuationOctaveAboveBandDb (75.0, 2), required);  // 12 dB/oct just holds
    // 300 / 80 = 3.75, and 10 log10(1 + 3.75^4) is about 23.0 dB, roughly 1 dB too little. At 120
    // Hz it is about 16 dB.
    EXPECT_GT (lfeAttenuationOctaveAboveBandDb (80.0, 2), required);
    EXPECT_GT (lfeAttenuationOctaveAboveBandDb (120.0, 2), required);
}

TEST (CartesianPositions, TheNominalLoudspeakersLandOnTheCubesCornersAndEdges)
{
    struct Case
    {
        ObjectPosition polar;
        CartesianPosition expected;
    };
    // Positive azimuth is to the left, which is negative x; y runs from -1 at the back to 1 at the
    // front, and z is height. The mapping is not plain trigonometry: 30 and 110 degrees land on
    // the front and back corners, and 30 degrees of elevation already reaches full height.
    // Straight up loses x and y, and 180 and -180 are the same point.
    const Case cases[] {
        { { 0.0, 0.0 }, { 0.0, 1.0, 0.0 } },      { { 30.0, 0.0 }, { -1.0, 1.0, 0.0 } },  { { -30.0, 0.0 }, { 1.0, 1.0, 0.0 } },
        { { 110.0, 0.0 }, { -1.0, -1.0, 0.0 } },  { { -110.0, 0.0 }, { 1.0, -1.0, 0.0 } }, { { 180.0, 0.0 }, { 0.0, -1.0, 0.0 } },
        { { -180.0, 0.0 }, { 0.0, -1.0, 0.0 } },  { { 30.0, 30.0 }, { -1.0, 1.0, 1.0 } },  { { 110.0, 30.0 }, { -1.0, -1.0, 1.0 } },
        { { 0.0, 90.0 }, { 0.0, 0.0, 1.0 } },     { { 0.0, -30.0 }, { 0.0, 1.0, -1.0 } },
    };
    for (const auto& c : cases)
    {
        const auto p = polarToCartesian (c.polar);
        SCOPED_TRACE (std::to_string (c.polar.azimuth) + "," + std::to_string (c.polar.elevation));
        EXPECT_NEAR (p.x, c.expected.x, 1e-9);
        EXPECT_NEAR (p.y, c.expected.y, 1e-9);
        EXPECT_NEAR (p.z, c.expected.z, 1e-9);
    }
    // Between the corners the position moves monotonically along the square's edge.
    EXPECT_LT (polarToCartesian ({ 60.0, 0.0 }).y, 1.0);
    // The left edge runs from 30 degrees, where y is 1, to 110 degrees, where y is -1, so y has to
    // fall from 60 to 90 degrees.
    EXPECT_GT (polarToCartesian ({ 60.0, 0.0 }).y, polarToCartesian ({ 90.0, 0.0 }).y);
    // Both ends of that edge have x = -1, so x has to stay there in between instead of following a
    // circle.
    EXPECT_DOUBLE_EQ (polarToCartesian ({ 90.0, 0.0 }).x, -1.0);
}
