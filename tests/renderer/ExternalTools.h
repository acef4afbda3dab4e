#pragma once

// Running programs from tests and reading audio files with independent tools (ffprobe, sox),
// never with the renderer's own code. Framework-free, so the writer tests can use it too.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace rendertest
{
struct RunResult
{
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr
};

/** Runs a shell command line; stdout and stderr are captured apart. */
RunResult runShell (const std::string& commandLine);

/** Quotes one argument for the shell. */
std::string quote (const std::string& argument);

/** ffprobe's key=value description of the first audio stream (channels, channel_layout,
    sample_rate, duration_ts, codec_name, ...). Empty when ffprobe cannot read the file. */
std::map<std::string, std::string> probeStream (const std::string& path);

/** Every channel of the file as floats, decoded by sox into raw 32-bit float. */
std::vector<std::vector<float>> decodeWithSox (const std::string& path, int numChannels);

/** Every channel of the file as floats, decoded by ffmpeg. Unlike sox, which passes samples
    through 32-bit integers, ffmpeg hands 32-bit float files over bit for bit. */
std::vector<std::vector<float>> decodeWithFfmpeg (const std::string& path, int numChannels);

/** Raw interleaved 32-bit float from a file written by ffmpeg or sox, split into channels. */
std::vector<std::vector<float>> readRawFloat (const std::string& path, int numChannels);

/** Energy of a - b over the energy of b, in dB (-300 for an exact match on silence). */
double differenceDb (const std::vector<float>& a, const std::vector<float>& b);

double energy (const std::vector<float>& x);
} // namespace rendertest
