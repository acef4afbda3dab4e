#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brui
{
/** Width of a text laid out as one line at x = 0: the union of the boxes of the glyphs that
    have a positive width and height. */
float glyphBoxWidth (const juce::Font& font, const juce::String& text);

/** Width of a text laid out as one line, white space included. */
float lineWidth (const juce::Font& font, const juce::String& text);

/** A small upper-case label in the body font with wide letter spacing. */
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, juce::Colour colour, float height);

/** An upper-case bold heading followed, when there is room, by a hairline to the right edge. */
void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
} // namespace brui
