// The progress bar on the terminal.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** A one-line progress bar on stderr, redrawn in place; shown only when stderr is a terminal. */
class ProgressBar
{
public:
    /** enabled: the user did not ask for quiet. The bar still stays off when stderr is not a terminal. */
    /** note: shown after the file count, e.g. how many passes each file takes. */
    explicit ProgressBar (bool enabled, juce::String note = {});

    void update (juce::int64 framesDone, juce::int64 framesTotal, int filesDone, int filesTotal, double secondsOfAudioDone);

    /** Removes the bar so that the summary starts on a clean line. */
    void clear();

    bool isShown() const noexcept { return shown; }

private:
    bool shown;
    bool drawn = false;
    double startMs;
    juce::String note;
};
} // namespace hvup::render
