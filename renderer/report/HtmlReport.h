// One render's QC page: the verdict, the per-second plots with their pass limits, peaks per
// channel, the settings and the loudness figures, drawn from the render's JSON report entry.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** The whole self-contained page for one entry of the JSON report (one render). */
juce::String htmlReportPage (const juce::var& fileReport);

/** The second the QC page and the catalogue index point to: the one whose downmix error is
    furthest from 0 dB, among the seconds that failed QC if any did; -1 without a timeline. */
int worstSecond (const juce::var& fileReport);

/** The loudness figures of the master as the stores measure it, over all its tracks: those of
    the programme of bed and objects when the master holds objects, else the bed's. */
const juce::var& masterLoudness (const juce::var& fileReport);

/** "pass", "warn" or "failed": the verdict of an entry as a word for class names and sorting. */
juce::String verdictClass (const juce::var& fileReport);
} // namespace hvup::render
