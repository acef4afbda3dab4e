// Every input format the renderer reads, made by ffmpeg and sox from one programme, mono and
// stereo. Lossless files render byte for byte like a float WAV of the same samples (decoded
// by ffmpeg); lossy files render at the programme's length, within rounding of the render of
// ffmpeg's decoding.
#include "RendererHarness.h"

#include <cctype>

using namespace rendertest;

namespace
{
struct FormatCase
{
    const char* name;
    const char* fileName;
    std::string command; // {in} and {out} are replaced by the source and the file to make
    bool lossless;
};

const std::vector<FormatCase> formatCases {
    { "WAV 8-bit", "u8.wav", "ffmpeg -v error -i {in} -c:a pcm_u8 {out}", true },
    { "WAV 16-bit", "s16.wav", "ffmpeg -v error -i {in} -c:a pcm_s16le {out}", true },
    { "WAV 24-bit (sox, plain PCM header)", "s24.wav", "sox {in} -t wavpcm -b 24 {out}", true },
    { "WAV 32-bit integer", "s32.wav", "ffmpeg -v error -i {in} -c:a pcm_s32le {out}", true },
    { "WAV 32-bit float", "f32.wav", "ffmpeg -v error -i {in} -c:a pcm_f32le {out}", true },
    { "WAV 64-bit float", "f64.wav", "ffmpeg -v error -i {in} -c:a pcm_f64le {out}", true },
    { "WAVE_FORMAT_EXTENSIBLE 24-bit (sox)", "ext24.wav", "sox {in} -b 24 {out}", true },
    { "RF64", "rf64.wav", "ffmpeg -v error -i {in} -c:a pcm_s24le -rf64 always {out}", true },
    { "W64", "in.w64", "ffmpeg -v error -i {in} -c:a pcm_s16le -f w64 {out}", true },
    // FFmpeg writes float W64 with a WAVE_FORMAT_EXTENSIBLE header, whose samples libsndfile
    // 1.2.0 takes for 32-bit integers.
    { "W64 32-bit float", "f32.w64", "ffmpeg -v error -i {in} -c:a pcm_f32le -f w64 {out}", true },
    { "AIFF", "in.aiff", "ffmpeg -v error -i {in} -c:a pcm_s24be {out}", true },
    { "AIFC", "in.aifc", "sox {in} -b 16 {out}", true },
    { "FLAC 16-bit", "s16.flac", "ffmpeg -v error -i {in} -sample_fmt s16 {out}", true },
    { "FLAC 24-bit", "s24.flac", "sox {in} -b 24 {out}", true },
    { "CAF", "in.caf", "ffmpeg -v error -i {in} -c:a pcm_s24le {out}", true },
    { "Ogg Vorbis", "in.ogg", "ffmpeg -v error -i {in} -c:a libvorbis -q:a 6 {out}", false },
    { "Opus", "in.opus", "ffmpeg -v error -i {in} -c:a libopus -b:a 192k {out}", false },
    { "MP3", "in.mp3", "ffmpeg -v error -i {in} -c:a libmp3lame -b:a 256k {out}", false },
};

std::string fill (std::string command, const std::string& in, const std::string& out)
{
    command.replace (command.find ("{in}"), 4, quote (in));
    command.replace (command.find ("{out}"), 5, quote (out));
    return command;
}

/** One case a format, so that the formats render side by side. */
class InputFormat : public RendererTest, public ::testing::WithParamInterface<FormatCase>
{
};

std::string caseName (const ::testing::TestParamInfo<FormatCase>& info)
{
    std::string name = info.param.fileName;
    for (auto& c : name)
        if (! std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}
} // namespace

TEST_P (InputFormat, RendersLikeTheSameSamplesInAFloatWav)
{
    const auto& c = GetParam();
    constexpr int length = 24000; // 0.5 s at 48 kHz
    for (int channels : { 1, 2 })
    {
        // Peaks stay below full scale, so that no format has to clip the programme.
        auto programme = makeProgramme (channels, length, 48000.0, 11);
        programme.applyGain (0.5f);
        const auto source = writeInput ("source" + std::to_string (channels) + ".wav", programme, 48000.0);
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (channels) + " channel(s)");
        const auto file = path (std::to_string (channels) + "-" + c.fileName);
        ASSERT_EQ (runShell (fill (c.command, source, file)).exitCode, 0);

        const auto output = file + "-714.wav";
        const auto run = render (quote (file) + " -o " + quote (output) + " --bits 32f");
        ASSERT_EQ (run.exitCode, 0) << run.err;
        auto probe = probeStream (output);
        EXPECT_EQ (probe["channel_layout"], layout714);

        // The same samples as ffmpeg decodes them, in a 32-bit float WAV.
        const auto reference = file + "-samples.wav";
        ASSERT_EQ (runShell ("ffmpeg -v error -i " + quote (file) + " -c:a pcm_f32le " + quote (reference)).exitCode, 0);
        const auto referenceRender = reference + "-714.wav";
        ASSERT_EQ (render (quote (reference) + " -o " + quote (referenceRender) + " --bits 32f").exitCode, 0);

        if (c.lossless)
        {
            EXPECT_EQ (probe["duration_ts"], std::to_string (length));
            EXPECT_EQ (runShell ("cmp " + quote (output) + " " + quote (referenceRender)).exitCode, 0);
        }
        else
        {
            // Lossy decoders differ from ffmpeg's in rounding only, not in alignment (encoder
            // delay and padding are removed by both); the length is the programme's, where
            // ffmpeg's Vorbis decoder keeps the last block's padding.
            EXPECT_NEAR (std::stod (probe["duration_ts"]), length, 64.0);
            const auto bed = decodeWithFfmpeg (output, 12);
            const auto referenceBed = decodeWithFfmpeg (referenceRender, 12);
            ASSERT_EQ (bed.size(), 12u);
            ASSERT_EQ (referenceBed.size(), 12u);
            for (int k : { bedChannel ("FL"), bedChannel ("FC"), bedChannel ("TBR") })
                EXPECT_LT (differenceDb (bed[static_cast<size_t> (k)], referenceBed[static_cast<size_t> (k)]), -80.0)
                    << bedChannelNames[static_cast<size_t> (k)];
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EachReadableFormat, InputFormat, ::testing::ValuesIn (formatCases), caseName);
