#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_graphics/juce_graphics.h>

/** What the editor draws on its own surface besides the meters and the QC panel: the
    paper, the rules, the detail view's section headers and stem-split caption, and the
    status line at the bottom. */
namespace hvup::surface
{
/** Paper over the whole window and the rule under the top bar. */
void paintBackground (juce::Graphics& g, int windowWidth, int windowHeight);

/** Section headers, the stem-split rule and "BED = FULL − Σ AUX"; detail view only. */
void paintDetailHeaders (juce::Graphics& g, int windowWidth);

/** Format, rate and channel count, the hint for the knobs and the maker's wordmark. */
void paintStatusLine (juce::Graphics& g, const DisplaySnapshot& snapshot, int windowWidth, int windowHeight);

/** The stem-split caption as drawn (minus sign U+2212 and capital sigma U+03A3). */
juce::String stemSplitCaption();

/** The hint for the knobs, as written (drawn upper-cased). */
juce::String knobHint();
} // namespace hvup::surface
