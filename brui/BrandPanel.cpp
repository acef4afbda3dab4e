/*
 * Draws the panel from top to bottom at fixed pixel offsets, with only the right and bottom
 * positions following the component's size. Texts go through drawLine, which uses whatever font
 * and colour were set last, so each setFont must stay ahead of its text. The product and compact
 * members are read afresh on every paint, but assigning them does not request one; a caller that
 * changes them on a visible panel has to repaint it.
 */
#include "brui/BrandPanel.h"

#include "brui/Fonts.h"

namespace brui
{
namespace
{
// The mark needs this much height; shorter panels leave it out.
constexpr float markMinimumHeight = 360.0f;

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::centredLeft, false);
}
} // namespace

const juce::String BrandPanel::makerLine { "BRELLWICK PLUGINS" };
const juce::String BrandPanel::tagline { "MIX ROOM TOOLS" };
const juce::String BrandPanel::locationLine { "MADE IN BRELLWICK" };

void BrandPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto fg = product.foreground;

    g.fillAll (product.background);

    // Alpha 0xD9 is 217 of 255, about 85 %, for the rule alone; full strength is restored before
    // the texts.
    g.setColour (fg.withAlpha ((juce::uint8) 0xD9));
    g.fillRect (juce::Rectangle<float> (w - 30.0f, 20.0f, 1.4f, h - 40.0f));

    g.setColour (fg);

    // The maker line runs downwards between the rule and the right edge.
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The quarter turn makes the text's x axis point down, so the 200 by 13 box covers x from
        // w - 22 to w - 9 and y from 22 to 222. The saved state ends with this block, which puts
        // the later lines back in upright coordinates.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (w - 9.0f, 22.0f));
        g.setFont (bodyFont (10.5f, false, 0.28f));
        drawLine (g, makerLine, { 0.0f, 0.0f, 200.0f, 13.0f });
    }

    g.setFont (displayFont (compact ? 25.0f : 29.0f, true, 0.06f));
    // Starting at 22 with a width of w - 52, the box ends at w - 30, the left edge of the vertical
    // rule.
    drawLine (g, "BRELLWICK", { 22.0f, compact ? 20.0f : 26.0f, w - 52.0f, 34.0f });

    g.setFont (bodyFont (10.5f, false, 0.26f));
    drawLine (g, tagline, { 22.0f, compact ? 52.0f : 62.0f, w - 62.0f, 12.0f });

    g.fillRect (juce::Rectangle<float> (22.0f, compact ? 74.0f : 86.0f, w - 62.0f, 1.5f));

    const auto nameHeight = compact ? 27.0f : 34.0f;
    const auto nameTop = compact ? 92.0f : 112.0f;
    g.setFont (bodyFont (nameHeight, true, 0.0f));
    drawLine (g, product.nameLine1, { 22.0f, nameTop, w - 42.0f, 1.2f * nameHeight });
    // The count moves the subtitle down. In the taller layout it sits at 112 + 38.08 + 10, about
    // 160, under one name line and at about 198 under two.
    auto nameLines = 1;
    if (product.nameLine2.isNotEmpty())
    {
        drawLine (g, product.nameLine2, { 22.0f, nameTop + 1.12f * nameHeight, w - 42.0f, 1.2f * nameHeight });
        nameLines = 2;
    }

    g.setFont (bodyFont (10.5f, false, 0.12f));
    drawLine (g, product.subtitle.toUpperCase(), { 22.0f, nameTop + 1.12f * nameHeight * (float) nameLines + 10.0f, w - 52.0f, 14.0f });

    if (product.drawLogo != nullptr && h > markMinimumHeight)
        product.drawLogo (g, { 22.0f, h - 150.0f, 80.0f, 80.0f }, fg);

    // Set again because drawLogo receives the graphics context itself and may leave another colour
    // in it.
    g.setColour (fg);
    g.setFont (bodyFont (10.5f, false, 0.16f));
    drawLine (g, locationLine, { 22.0f, h - 35.0f, w - 52.0f, 15.0f });
}
} // namespace brui
