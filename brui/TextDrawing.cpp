/*
 * Measures single lines of text and draws them as fitted labels, captions and section headings.
 * drawFittedLine asks fittedFont for a font, which measures with lineWidth and measures again
 * after each correction, so the result rests on real glyph positions and not on the ratio alone.
 * Section headings use glyphBoxWidth instead, to place the hairline after the visible glyphs.
 */
#include "brui/TextDrawing.h"

#include "brui/Fonts.h"
#include "brui/Palette.h"

namespace brui
{
float glyphBoxWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Rectangle<float> box;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto bounds = glyphs.getGlyph (i).getBounds();
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
            box = box.getUnion (bounds);
    }
    return box.getWidth();
}

float lineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes in the glyphs to the end, and true counts white space, so leading and
    // trailing blanks add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width)
{
    // A text without width returns here too, which keeps the division below from dividing by zero.
    const auto natural = lineWidth (font, text);
    if (natural <= width || natural <= 0.0f)
        return font;

    // Widths grow in proportion to height times squeeze, kerning included. The loops take
    // off what float rounding of the glyph positions may leave over.
    const auto ratio = juce::jmax (0.0f, width) / natural;
    // A text 100 wide in a space of 80 gives 0.8 and is only squeezed. The ratio multiplies the
    // scale the font already has. Eight steps of 0.998 take off at most about 1.6 %.
    if (ratio >= minimumTextSqueeze)
    {
        auto squeezed = font.withHorizontalScale (font.getHorizontalScale() * ratio);
        for (int step = 0; step < 8 && lineWidth (squeezed, text) > width; ++step)
            squeezed.setHorizontalScale (squeezed.getHorizontalScale() * 0.998f);
        return squeezed;
    }

    // A text 120 wide in a space of 60 gives 0.5: the squeeze stops at 0.75 and the height falls
    // to two thirds, since 0.75 times two thirds is 0.5.
    auto fitted = font.withHorizontalScale (font.getHorizontalScale() * minimumTextSqueeze);
    fitted.setHeight (font.getHeight() * ratio / minimumTextSqueeze);
    for (int step = 0; step < 8 && lineWidth (fitted, text) > width; ++step)
        fitted.setHeight (fitted.getHeight() * 0.998f);
    return fitted;
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     juce::Justification justification)
{
    g.setFont (fittedFont (font, text, area.getWidth()));
    g.drawText (text, area, justification, false);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, juce::Colour colour, float height)
{
    g.setColour (colour);
    g.setFont (bodyFont (height, false, 0.14f));
    g.drawText (text.toUpperCase(), area, justification, false);
}

void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = bodyFont (13.0f, true, 0.18f);
    g.setFont (font);
    g.setColour (ink);

    const auto upper = text.toUpperCase();
    const auto width = glyphBoxWidth (font, upper);
    g.drawText (upper, juce::Rectangle<float> (area.getX(), area.getY(), juce::jmax (0.0f, width + 2.0f), area.getHeight()),
                juce::Justification::centredLeft, false);

    // The hairline starts 12 pixels after the text and only when it has somewhere to go.
    g.setColour (ink.withAlpha ((juce::uint8) 0x80));
    // With the area at x = 10 and a heading 80 wide, the line starts at 102. A heading that fills
    // the area gets none.
    const auto lineStart = area.getX() + width + 12.0f;
    if (lineStart < area.getRight())
        g.fillRect (juce::Rectangle<float> (lineStart, area.getY() + area.getHeight() / 2.0f, area.getRight() - lineStart, 1.0f));
}
} // namespace brui
