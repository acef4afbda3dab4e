#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_core/juce_core.h>

#include <array>

/** The texts of the editor's displays, worked out from the snapshot apart from any drawing
    so that each rule can be read and checked on its own. */
namespace hvup::display
{
/** A number with a fixed count of decimals, or "-" when it is infinite, not a number or
    below -150 (the meters' "nothing there" values are -200 and -240). */
juce::String numberText (float value, int decimals);

/** One of the four quality-control cards. */
struct MetricCard
{
    juce::String title;
    juce::String value;
    juce::String subText;
    /** Drawn in the accent: the value needs attention. */
    bool flagged = false;
};

/** Downmix error, correlation, unity sum and ITU match, left to right. */
std::array<MetricCard, 4> metricCards (const DisplaySnapshot& snapshot);

/** The top bar's status and whether it is drawn as an accent pill. */
struct StatusBadge
{
    juce::String text;
    bool emphasised = false;
};

StatusBadge statusBadge (bool bypassed, bool qcPass);

/** "7.1.4  ·  48.0 kHz  ·  12 ch out" (drawn upper-cased). */
juce::String statusInfoText (double sampleRate, int outputChannels);

/** The line shown while phase lock holds the ambience back (drawn upper-cased). */
juce::String phaseLockText (float reductionDb);

/** "CLIP IN", "CLIP OUT" or empty when neither flag is set; the latched input clip wins. */
juce::String clipWarningText (bool inputClip, bool outputClip);

/** The middle dot that separates the parts of the editor's one-line texts. */
juce::String middleDot();
} // namespace hvup::display
