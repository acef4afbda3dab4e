#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brui
{
/** Width of a text laid out as one line at x = 0: the union of the boxes of the glyphs that
    have a positive width and height. */
float glyphBoxWidth (const juce::Font& font, const juce::String& text);

/** Width of a text laid out as one line, white space included. */
float lineWidth (const juce::Font& font, const juce::String& text);

/** Narrowest horizontal squeeze of a fitted text before its height shrinks instead: below
    about three quarters of their width the display faces' capitals start to merge. */
inline constexpr float minimumTextSqueeze = 0.75f;

/** The font that draws a one-line text whole within a width: the font itself when the text
    fits; else the same font squeezed horizontally, down to minimumTextSqueeze; below that,
    at that squeeze, a smaller height. Never cuts a glyph or adds an ellipsis. */
juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width);

/** Draws one line of text whole into the area with the font that fittedFont gives. */
void drawFittedLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification);

/** A small upper-case label in the body font with wide letter spacing. */
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, juce::Colour colour, float height);

/** An upper-case bold heading followed, when there is room, by a hairline to the right edge. */
void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
} // namespace brui
