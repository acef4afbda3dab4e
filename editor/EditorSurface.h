#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What the editor draws on its own surface besides the meters and the QC panel: the
    paper, the rules, the detail view's section headers and stem-split caption, and the
    status line at the bottom. */
namespace hvup::surface
{
/** Paper over the whole window and the rule under the top bar. */
void paintBackground (juce::Graphics& g, int windowWidth, int windowHeight);

/** Section headers, the stem-split rule and "BED = FULL − Σ AUX"; detail view only. */
void paintDetailHeaders (juce::Graphics& g, int windowWidth);

/** One line of text as the editor draws it: fitted whole into its area (squeezed, then
    made smaller, when the font is too wide for it). */
struct TextLine
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification;
    juce::Colour colour;
};

void drawTextLine (juce::Graphics& g, const TextLine& line);

/** Format, rate and channel count; the hint for the knobs; the maker's wordmark. */
std::vector<TextLine> statusLineTexts (const DisplaySnapshot& snapshot, int windowWidth, int windowHeight);

/** Draws the status line's texts. */
void paintStatusLine (juce::Graphics& g, const DisplaySnapshot& snapshot, int windowWidth, int windowHeight);

/** The stem-split caption as drawn (minus sign U+2212 and capital sigma U+03A3). */
juce::String stemSplitCaption();

/** The hint for the knobs, as written (drawn upper-cased). */
juce::String knobHint();
} // namespace hvup::surface
