// The WAV writer checked from outside: ffprobe must name the channels and sox must decode
// the exact samples, for each sample format, for RF64, and at the edges of full scale.
#include "ExternalTools.h"
#include "renderer/output/ExtensibleWavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

using hvup::render::ExtensibleWavWriter;
using hvup::render::SampleFormat;
using hvup::render::WavLayout;

namespace
{
// Bits 0 to 5, 9, 10, 12, 14, 15 and 17 are set: twelve speakers, one for each channel. Channels
// follow ascending bit order, which is why layout714 lists them in this sequence.
constexpr std::uint32_t mask714 = 0x2D63F;
const char* const layout714 = "12 channels (FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR)";

/** A value that 16-bit, 24-bit and float all hold exactly, different in every channel and frame. */
float exactSample (int channel, int frame)
{
    // Channels sit 952 steps apart (1000, 1952, ... 11472) and a frame moves the value by at most
    // 96, so the bands never overlap and swapped channels show. The sign alternates with the
    // frame, so the pattern repeats only after 194 frames and a slip of fewer shows too. Channel
    // 1, frame 3 gives 2000 - 3 - 48 = 1949.
    const int step = (channel + 1) * 1000 + (frame % 97) * (frame % 2 == 0 ? 1 : -1) - 48 * channel;
    return static_cast<float> (step) / 32768.0f;
}

class WavWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/wavwriter-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override { rendertest::runShell ("rm -rf " + rendertest::quote (folder)); }

    /** Writes `frames` frames of exactSample in blocks of 100; returns the path. */
    std::string writeFile (const std::string& name, const WavLayout& layout, int frames, std::uint64_t riffLimit = ExtensibleWavWriter::defaultRiffLimitBytes)
    {
        const auto path = folder + "/" + name;
        ExtensibleWavWriter writer;
        writer.setRiffLimitBytes (riffLimit);
        // EXPECT rather than ASSERT here and below: ASSERT returns without a value, which does not
        // compile in a function that returns the path.
        EXPECT_TRUE (writer.open (path, layout)) << writer.error();

        std::vector<std::vector<float>> block (static_cast<size_t> (layout.numChannels), std::vector<float> (100));
        std::vector<const float*> pointers;
        // The pointers stay valid across all the writes because the channel vectors are refilled
        // in place and never resized.
        for (auto& channel : block)
            pointers.push_back (channel.data());
        for (int start = 0; start < frames; start += 100)
        {
            // The last block may be short: 4411 frames end with a block of 11, 3001 frames with a
            // block of 1.
            const int n = std::min (100, frames - start);
            for (int c = 0; c < layout.numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    block[static_cast<size_t> (c)][static_cast<size_t> (i)] = exactSample (c, start + i);
            EXPECT_TRUE (writer.write (pointers.data(), n)) << writer.error();
        }
        EXPECT_TRUE (writer.finish()) << writer.error();
        return path;
    }

    // Compares with == because every expected value is a whole number of 1/32768 steps, which a
    // float holds exactly. A failed ASSERT leaves only this helper; the calling test goes on.
    void expectExactSamples (const std::string& path, int numChannels, int frames)
    {
        const auto decoded = rendertest::decodeWithSox (path, numChannels);
        ASSERT_EQ (decoded.size(), static_cast<size_t> (numChannels)) << "sox could not decode " << path;
        for (int c = 0; c < numChannels; ++c)
        {
            const auto& channel = decoded[static_cast<size_t> (c)];
            ASSERT_EQ (channel.size(), static_cast<size_t> (frames)) << "channel " << c;
            // Mismatches are counted so that a broken channel gives one failure message, not one
            // for each frame.
            int mismatches = 0;
            for (int i = 0; i < frames; ++i)
                mismatches += channel[static_cast<size_t> (i)] != exactSample (c, i) ? 1 : 0;
            EXPECT_EQ (mismatches, 0) << "channel " << c;
        }
    }

    std::string folder;
};

struct FormatCase
{
    SampleFormat format;
    const char* codec;
    int numChannels;
    std::uint32_t mask;
    const char* layout;
};
} // namespace

TEST_F (WavWriterTest, FfprobeNamesTheChannelsAndSoxDecodesTheExactSamples)
{
    const FormatCase cases[] {
        { SampleFormat::int24, "pcm_s24le", 12, mask714, layout714 },
        { SampleFormat::int16, "pcm_s16le", 12, mask714, layout714 },
        { SampleFormat::float32, "pcm_f32le", 12, mask714, layout714 },
        { SampleFormat::int24, "pcm_s24le", 2, 0x3, "stereo" },
        // One 24-bit channel and an odd frame count: the data chunk needs its pad byte.
        { SampleFormat::int24, "pcm_s24le", 1, 0x8, "1 channels (LFE)" },
    };
    // Odd on purpose: one 24-bit channel gives 4411 * 3 = 13233 data bytes, an odd size.
    const int frames = 4411;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.codec) + " " + std::to_string (c.numChannels) + " channels");
        // Each case overwrites the same file, so it has to be probed and decoded before the next
        // one starts.
        const auto path = writeFile ("formats.wav", { 44100, c.numChannels, c.mask, c.format }, frames);

        auto stream = rendertest::probeStream (path);
        EXPECT_EQ (stream["codec_name"], c.codec);
        EXPECT_EQ (stream["channels"], std::to_string (c.numChannels));
        EXPECT_EQ (stream["channel_layout"], c.layout);
        EXPECT_EQ (stream["sample_rate"], "44100");
        // For PCM in a WAV file the time base is one sample, so this is the frame count; a pad
        // byte taken for audio or a wrong data size would change it.
        EXPECT_EQ (stream["duration_ts"], std::to_string (frames));
        expectExactSamples (path, c.numChannels, frames);
    }
}

TEST_F (WavWriterTest, AFileBeyondTheRiffLimitIsWrittenAsRf64)
{
    // The real limit is 4 GiB; lowering it lets a small file take the RF64 path.
    const int frames = 3001;
    // The audio takes 3001 * 12 * 3 = 108036 bytes, far beyond the limit of 4096 given here.
    const auto path = writeFile ("large.wav", { 48000, 12, mask714, SampleFormat::int24 }, frames, 4096);

    std::ifstream in (path, std::ios::binary);
    char tag[4] {};
    in.read (tag, 4);
    EXPECT_EQ (std::string (tag, 4), "RF64");

    auto stream = rendertest::probeStream (path);
    EXPECT_EQ (stream["channels"], "12");
    EXPECT_EQ (stream["channel_layout"], layout714);
    EXPECT_EQ (stream["duration_ts"], std::to_string (frames));
    expectExactSamples (path, 12, frames);

    // Below the limit the same writer stays RIFF.
    const auto small = writeFile ("small.wav", { 48000, 12, mask714, SampleFormat::int24 }, frames);
    // The same 108036 bytes under the default limit, so only the limit accounts for the other tag.
    // If this read failed, tag would still hold "RF64" and the check would fail.
    std::ifstream smallIn (small, std::ios::binary);
    smallIn.read (tag, 4);
    EXPECT_EQ (std::string (tag, 4), "RIFF");
}

TEST_F (WavWriterTest, IntegerFormatsRoundToTheNearestStepAndClipAtFullScale)
{
    // One 16-bit step. The expected values are whole multiples of it, so the decoded samples can
    // be compared exactly.
    const float lsb = 1.0f / 32768.0f;
    const std::vector<std::pair<float, float>> cases {
        { 1.5f, 32767.0f / 32768.0f }, // beyond full scale
        { -1.5f, -1.0f },
        { 1.0f, 32767.0f / 32768.0f }, // +1.0 itself is one step too high for two's complement
        { 0.6f * lsb, lsb },
        { -0.6f * lsb, -lsb },
        { 0.4f * lsb, 0.0f },
        { 2.5f * lsb, 2.0f * lsb }, // ties go to the even step
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    const auto path = folder + "/edges.wav";
    ExtensibleWavWriter writer;
    ASSERT_TRUE (writer.open (path, { 48000, 1, 0x4, SampleFormat::int16 }));
    std::vector<float> samples;
    for (const auto& [in, expected] : cases)
        samples.push_back (in);
    // The writer takes an array of channel pointers; with a single channel, the address of this
    // one pointer serves as that array.
    const float* pointer = samples.data();
    ASSERT_TRUE (writer.write (&pointer, static_cast<int> (samples.size())));
    ASSERT_TRUE (writer.finish());

    const auto decoded = rendertest::decodeWithSox (path, 1);
    ASSERT_EQ (decoded.size(), 1u);
    // Samples are matched to cases by index, so the counts must agree before the loop reads
    // decoded[0][i].
    ASSERT_EQ (decoded[0].size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (decoded[0][i], cases[i].second) << "input " << cases[i].first;
}

TEST_F (WavWriterTest, AFullDiskIsReportedAsSuch)
{
    // On Linux /dev/full opens normally but fails every write with ENOSPC, so open must succeed
    // and the error must surface in write or finish.
    ExtensibleWavWriter writer;
    ASSERT_TRUE (writer.open ("/dev/full", { 48000, 12, mask714, SampleFormat::int24 }));
    std::vector<float> silence (4096, 0.0f);
    std::vector<const float*> pointers (12, silence.data());

    bool ok = true;
    // Up to 64 * 4096 frames of 36 bytes, about 9 MB, so that buffering does not hold the data
    // back for long. The loop stops at the first failure.
    for (int i = 0; i < 64 && ok; ++i)
        ok = writer.write (pointers.data(), 4096);
    // finish runs only if every write succeeded, so after a failed write the error text read below
    // is the one that write left.
    ok = ok && writer.finish();

    EXPECT_FALSE (ok);
    EXPECT_NE (writer.error().find ("No space left on device"), std::string::npos) << writer.error();
}
