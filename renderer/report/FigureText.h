// How a figure is written: the JSON report stores each figure rounded, and the terminal summary
// and the QC pages print that stored value through one function, so the two never disagree by
// rounding.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** The decimals a figure keeps in the JSON report: levels in dB and LUFS, and percentages, two;
    a correlation three; the residual of bed plus stems against the full render one. */
inline constexpr int levelDecimals = 2, correlationDecimals = 3, residualDecimals = 1;

/** `value` rounded to `decimals`, as the JSON report stores it; a value that is not finite
    (the loudness of silence) stays as it is. */
double storedFigure (double value, int decimals = levelDecimals);

/** A stored figure as the summary and the pages print it, with `decimals` decimals; "-inf" for
    a value that is not finite. */
juce::String figureText (double storedValue, int decimals = 1);

/** The downmix error in dB and the mono compatibility as the summary and the pages print them
    beside their pass limits (3 dB either way, 0.4): one decimal, or two, more where fewer would
    print the limit itself or put the figure on the other side of it. A figure that fails reads
    beyond its limit ("3.04", not "3.0"), one that passes reads inside it ("2.97", "0.404"). */
juce::String downmixErrorText (double storedValue);
juce::String monoCompatibilityText (double storedValue);

/** What the summary and the pages print for the loudness of a bed in which nothing reached
    BS.1770-4's -70 LUFS gate, in place of "-inf": "empty", and where its content went. */
juce::String emptyBedText (bool stemObjects, bool stemFiles);
} // namespace hvup::render
