/*
 * Draws a bar with file counts and speed on one stderr line, each update writing over the last
 * until clear wipes it.
 */
#include "renderer/cli/ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace hvup::render
{
namespace
{
constexpr int barWidth = 32;
}

ProgressBar::ProgressBar (bool enabled, juce::String noteText)
    : shown (enabled && ::isatty (STDERR_FILENO) != 0),
      startMs (juce::Time::getMillisecondCounterHiRes()),
      note (std::move (noteText))
{
}

void ProgressBar::update (juce::int64 framesDone, juce::int64 framesTotal, int filesDone, int filesTotal, double secondsOfAudioDone)
{
    if (! shown)
        return;

    // A total of zero or less gives an empty bar, and the clamp keeps both repeat counts below
    // from going negative. Half done fills 16 of the 32 cells.
    const double fraction = framesTotal > 0 ? juce::jlimit (0.0, 1.0, static_cast<double> (framesDone) / static_cast<double> (framesTotal)) : 0.0;
    const auto filled = static_cast<int> (fraction * barWidth);
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;

    juce::String line;
    line << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (".", barWidth - filled) << "] "
         << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << " %  " << filesDone << "/" << filesTotal << " files";
    if (note.isNotEmpty())
        line << " (" << note << ")";
    // Just after the start the elapsed time is too small for a meaningful speed, and could be
    // zero.
    if (elapsed > 0.2)
        line << "  " << juce::roundToInt (secondsOfAudioDone / elapsed) << "x real time";
    // Erases what a longer previous line left to the right.
    line << "\033[K";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::clear()
{
    if (shown && drawn)
    {
        std::fputs ("\r\033[K", stderr);
        std::fflush (stderr);
    }
    drawn = false;
}
} // namespace hvup::render
