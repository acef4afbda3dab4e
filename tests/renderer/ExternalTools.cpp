/*
 * Runs shell commands for tests and turns what they leave behind into strings, maps and sample
 * vectors. Everything goes through runShell, which sends stdout and stderr to temporary files and
 * reads them back; the decoders add a raw sample file, which readRawFloat splits into channels.
 * File names come from a process-wide counter, and arguments pass through quote before they reach
 * the shell. The level functions at the end compare decoded channels.
 */
#include "ExternalTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace rendertest
{
namespace
{
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// Makes a name but no file. The process id keeps test programs running at once apart, the counter
// the calls within one.
std::string temporaryName (const char* tag)
{
    static int counter = 0;
    return "/tmp/rendertest-" + std::to_string (::getpid()) + "-" + tag + "-" + std::to_string (++counter);
}
} // namespace

std::string quote (const std::string& argument)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, \' added and
    // a new one opened: it's becomes 'it'\''s'.
    for (char c : argument)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

RunResult runShell (const std::string& commandLine)
{
    const auto outPath = temporaryName ("out"), errPath = temporaryName ("err");
    // The brackets make the redirections cover the whole line; without them "a; b" would have just
    // b's output captured.
    const auto full = "(" + commandLine + ") >" + quote (outPath) + " 2>" + quote (errPath);
    const int status = std::system (full.c_str());

    RunResult result;
    // -1 stands for a shell that did not exit normally or could not be started.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.out = slurp (outPath);
    result.err = slurp (errPath);
    std::remove (outPath.c_str());
    std::remove (errPath.c_str());
    return result;
}

std::map<std::string, std::string> probeStream (const std::string& path)
{
    const auto run = runShell ("ffprobe -v error -select_streams a:0 -show_entries "
                               "stream=codec_name,sample_fmt,sample_rate,channels,channel_layout,bits_per_sample,duration_ts "
                               "-of default=noprint_wrappers=1 "
                               + quote (path));
    std::map<std::string, std::string> entries;
    if (run.exitCode != 0)
        return entries;
    std::istringstream lines (run.out);
    for (std::string line; std::getline (lines, line);)
    {
        // Splits at the first '=', so any later one stays in the value.
        const auto equals = line.find ('=');
        if (equals != std::string::npos)
            entries[line.substr (0, equals)] = line.substr (equals + 1);
    }
    return entries;
}

std::vector<std::vector<float>> readRawFloat (const std::string& path, int numChannels)
{
    const auto bytes = slurp (path);
    // 24 bytes of two channels make 24 / (4 * 2) = 3 frames; an incomplete last frame is dropped.
    // numChannels must be at least 1 and match the file, or samples land in the wrong channels.
    const size_t frames = bytes.size() / (4 * static_cast<size_t> (numChannels));
    std::vector<std::vector<float>> channels (static_cast<size_t> (numChannels), std::vector<float> (frames));
    const char* p = bytes.data();
    for (size_t i = 0; i < frames; ++i)
        for (auto& channel : channels)
        {
            std::memcpy (&channel[i], p, 4);
            p += 4;
        }
    return channels;
}

std::vector<std::vector<float>> decodeWithSox (const std::string& path, int numChannels)
{
    const auto raw = temporaryName ("decoded") + ".f32";
    const auto run = runShell ("sox " + quote (path) + " -t raw -e floating-point -b 32 " + quote (raw));
    // An empty result means that the tool failed; a file without samples still gives numChannels
    // empty channels.
    if (run.exitCode != 0)
        return {};
    auto channels = readRawFloat (raw, numChannels);
    std::remove (raw.c_str());
    return channels;
}

std::vector<std::vector<float>> decodeWithFfmpeg (const std::string& path, int numChannels)
{
    const auto raw = temporaryName ("decoded") + ".f32";
    const auto run = runShell ("ffmpeg -v error -y -i " + quote (path) + " -f f32le -c:a pcm_f32le " + quote (raw));
    if (run.exitCode != 0)
        return {};
    auto channels = readRawFloat (raw, numChannels);
    std::remove (raw.c_str());
    return channels;
}

// A plain sum of squares, not divided by the length, added up in double.
double energy (const std::vector<float>& x)
{
    double e = 0.0;
    for (float v : x)
        e += static_cast<double> (v) * v;
    return e;
}

double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    double error = 0.0;
    const size_t n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        error += (static_cast<double> (a[i]) - b[i]) * (static_cast<double> (a[i]) - b[i]);
    const double reference = energy (b);
    // log10 (0) would be minus infinity, so a zero error gets a fixed floor.
    if (error == 0.0)
        return -300.0;
    // An error energy of 0.01 against a reference of 1 gives -20 dB. The lower bound avoids a
    // division by zero when b is silent.
    return 10.0 * std::log10 (error / std::max (reference, 1.0e-30));
}
} // namespace rendertest
