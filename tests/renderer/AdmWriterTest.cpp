// The ADM chunks written through the WAV writer, on their own: the test's reader finds every
// deliberate break in a master's cross-references, and a master past 4 GiB is BW64 with ds64
// that ffprobe still reads.
#include "AdmReader.h"
#include "ExternalTools.h"
#include "renderer/output/AdmXml.h"
#include "renderer/output/ExtensibleWavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>

using namespace hvup::render;

namespace
{
class AdmWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/admwriter-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override { rendertest::runShell ("rm -rf " + rendertest::quote (folder)); }

    /** Writes a master of `frames` frames of silence, the first block as audio, the rest as
        silence the writer appends without converting; its axml completed at the end as the
        renderer completes it. */
    std::string writeMaster (const std::string& name, bool stemObjects, SampleFormat format, std::uint64_t frames)
    {
        const auto path = folder + "/" + name;
        const auto description = describeMaster (stemObjects, {});
        ExtensibleWavWriter writer;
        const WavLayout layout { 48000, description.numTracks, 0x2D63F, format, true };
        EXPECT_TRUE (writer.open (path, layout,
                                  { { "chna", chnaPayload (description), 0, 0 }, { "axml", {}, admXmlReservedBytes (description, name), ' ' } }))
            << writer.error();

        const int block = 4800;
        const std::vector<float> silence (block, 0.0f);
        const std::vector<const float*> channels (static_cast<size_t> (description.numTracks), silence.data());
        const auto written = std::min<std::uint64_t> (block, frames);
        EXPECT_TRUE (writer.write (channels.data(), static_cast<int> (written))) << writer.error();
        EXPECT_TRUE (writer.appendSilence (frames - written)) << writer.error();
        const auto xml = admXml (description, { name, 48000, bitsPerSample (format), frames, std::nullopt });
        EXPECT_TRUE (writer.replaceChunk ("axml", std::vector<unsigned char> (xml.begin(), xml.end()))) << writer.error();
        EXPECT_TRUE (writer.finish()) << writer.error();
        return path;
    }

    std::string folder;
};

/** Overwrites bytes of a file at an offset. */
void patch (const std::string& path, std::uint64_t at, const std::string& bytes)
{
    std::fstream file (path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp (static_cast<std::streamoff> (at));
    file.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

/** Where a field of chna entry `entry` (0-based) starts in the file: UID at 2, track format at
    14, pack at 28. */
std::uint64_t chnaField (const rendertest::Bw64File& file, int entry, int field)
{
    return file.chnaOffset + 4 + 40 * static_cast<std::uint64_t> (entry) + static_cast<std::uint64_t> (field);
}
} // namespace

TEST_F (AdmWriterTest, TheReaderFindsEveryBrokenCrossReference)
{
    struct Break
    {
        const char* name;
        std::function<void (const std::string& path, const rendertest::Bw64File&)> apply;
        std::string expectedProblem;
    };
    const Break breaks[] {
        { "a chna UID that the axml lacks", [] (auto& path, auto& file) { patch (path, chnaField (file, 4, 2), "ATU_00000063"); },
          "no audioTrackUID ATU_00000063 in the axml" },
        { "the wrong pack for a track (the direct object's, which has no M+135)",
          [] (auto& path, auto& file) { patch (path, chnaField (file, 4, 28), "AP_00031001"); },
          "channel AC_0001001c is not in pack AP_00031001" },
        { "a track format that exists nowhere", [] (auto& path, auto& file) { patch (path, chnaField (file, 0, 14), "AT_0001ffff_01"); },
          "no track format AT_0001ffff_01" },
        { "a chna track count that is not the channel count", [] (auto& path, auto& file) { patch (path, file.chnaOffset, std::string ("\x0b", 1)); },
          "chna lists 11 tracks, the file has 17 channels" },
        { "an object whose UID is missing",
          [] (auto& path, auto& file) {
              const auto at = file.axml.find ("<audioTrackUIDRef>ATU_00000003</audioTrackUIDRef>");
              ASSERT_NE (at, std::string::npos);
              patch (path, file.axmlOffset + at + 18, "ATU_00000099");
          },
          "object AO_1001: UID ATU_00000099 is not in the axml and the chna" },
        { "an object in no content",
          [] (auto& path, auto& file) {
              const auto at = file.axml.find ("<audioObjectIDRef>AO_1003</audioObjectIDRef>");
              ASSERT_NE (at, std::string::npos);
              patch (path, file.axmlOffset + at + 18, "AO_1f03");
          },
          "object AO_1003 is in no content" },
    };

    const auto intact = writeMaster ("intact.wav", true, SampleFormat::int24, 4800);
    rendertest::Bw64File file;
    std::string error;
    ASSERT_TRUE (rendertest::readBw64 (intact, file, error)) << error;
    EXPECT_EQ (rendertest::readAdm (file).problems, std::vector<std::string>()) << "the intact master";

    for (const auto& b : breaks)
    {
        SCOPED_TRACE (b.name);
        const auto broken = folder + "/broken.wav";
        ASSERT_EQ (rendertest::runShell ("cp " + rendertest::quote (intact) + " " + rendertest::quote (broken)).exitCode, 0);
        b.apply (broken, file);
        rendertest::Bw64File brokenFile;
        ASSERT_TRUE (rendertest::readBw64 (broken, brokenFile, error)) << error;
        const auto problems = rendertest::readAdm (brokenFile).problems;
        std::string all;
        for (const auto& problem : problems)
            all += problem + "\n";
        EXPECT_NE (all.find (b.expectedProblem), std::string::npos) << all;
    }
}

TEST_F (AdmWriterTest, AMasterPastFourGibIsBw64WithDs64AndStillReadable)
{
    // 12 tracks of 16 bits: 24 bytes a frame, just past 4 GiB of audio, nearly all of it a
    // hole in a sparse file; the file goes as soon as it is checked.
    const std::uint64_t frames = (1ull << 32) / 24 + 48000;
    const auto start = std::chrono::steady_clock::now();
    const auto path = writeMaster ("large.wav", false, SampleFormat::int16, frames);

    rendertest::Bw64File file;
    std::string error;
    ASSERT_TRUE (rendertest::readBw64 (path, file, error)) << error;
    EXPECT_EQ (file.formId, "BW64");
    EXPECT_EQ (file.chunkOrder, (std::vector<std::string> { "ds64", "fmt ", "chna", "axml", "data" }));
    EXPECT_EQ (file.dataBytes, frames * 24);
    EXPECT_EQ (rendertest::readAdm (file).problems, std::vector<std::string>());

    auto probe = rendertest::probeStream (path);
    EXPECT_EQ (probe["channels"], "12");
    EXPECT_EQ (probe["duration_ts"], std::to_string (frames));
    std::remove (path.c_str());
    std::cout << "a " << (frames * 24 >> 20) << " MiB master in "
              << std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() << " s" << std::endl;
}
