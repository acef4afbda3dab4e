/*
 * Paints the editor's bare surface and the fixed texts on it. The background is an opaque fill of
 * the whole window, so it has to come before everything else that is painted. The status line is
 * first built as a list of texts with their areas and then drawn from it, which lets the refresh
 * ask for the place of a text without drawing.
 */
#include "editor/EditorSurface.h"

#include "brui/Fonts.h"
#include "brui/Palette.h"
#include "brui/TextDrawing.h"
#include "editor/DisplayTexts.h"
#include "editor/EditorLayout.h"

namespace hvup::surface
{
namespace
{
constexpr float left = (float) layout::contentLeft;
// The status texts sit this far above the bottom edge, the wordmark one pixel lower.
constexpr float statusFromBottom = 53.0f;
constexpr float wordmarkWidth = 84.0f;
// Paper left on either side of a text that sits on a rule.
constexpr float textClearance = 6.0f;

void clearBehindText (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (brui::paper);
    g.fillRect (area);
}
} // namespace

juce::String stemSplitCaption()
{
    // Wrapped as UTF-8 because juce::String takes a plain char literal for ASCII. The space after
    // the sigma also ends the hex escape, which would otherwise swallow the A of AUX.
    return juce::String (juce::CharPointer_UTF8 ("BED = FULL \xe2\x88\x92 \xce\xa3 AUX"));
}

juce::String knobHint()
{
    const auto dot = " " + display::middleDot() + " ";
    return "Shift+drag fine" + dot + "click value to type" + dot + "double-click default";
}

void paintBackground (juce::Graphics& g, int windowWidth, int windowHeight)
{
    g.setColour (brui::paper);
    g.fillRect (0, 0, windowWidth, windowHeight);
    g.setColour (brui::ink);
    g.fillRect (juce::Rectangle<float> (left, 60.0f, (float) layout::contentWidth (windowWidth), 1.5f));
}

void paintDetailHeaders (juce::Graphics& g, int windowWidth)
{
    // The stem-split rule first: the header and the caption on it then clear their own
    // place, so the rule stops at each text instead of striking through it.
    g.setColour (brui::line);
    g.fillRect (juce::Rectangle<float> (left, 562.0f, (float) layout::contentWidth (windowWidth), 1.0f));

    // The headers start at the left edges of the control columns in layout::detailPlacements (262,
    // 612 and 962), 24 pixels above the first row at 336. A column that moves there needs its
    // header moved here.
    brui::drawSectionHeader (g, "Centre / vertical", { 262.0f, 312.0f, 330.0f, 16.0f });
    brui::drawSectionHeader (g, "Ambience", { 612.0f, 312.0f, 330.0f, 16.0f });
    brui::drawSectionHeader (g, "LFE", { 962.0f, 312.0f, 212.0f, 16.0f });

    const juce::String stemSplit ("Stem split");
    const juce::Rectangle<float> stemSplitArea (262.0f, 556.0f, 300.0f, 16.0f);
    // The cleared strip fits only while this font and the upper-casing match what
    // drawSectionHeader draws.
    const auto headerWidth = brui::glyphBoxWidth (brui::bodyFont (13.0f, true, 0.18f), stemSplit.toUpperCase());
    clearBehindText (g, stemSplitArea.withWidth (headerWidth + textClearance));
    brui::drawSectionHeader (g, stemSplit, stemSplitArea);

    const juce::Rectangle<float> captionArea (582.0f, 555.0f, 320.0f, 16.0f);
    const auto captionWidth = brui::glyphBoxWidth (brui::bodyFont (11.0f, false, 0.14f), stemSplitCaption());
    // The caption is right-aligned, so its strip is measured back from the right edge at 902. A
    // caption 150 wide starts at 752 and clears 746 to 908, 6 pixels on both sides.
    clearBehindText (g, captionArea.withLeft (captionArea.getRight() - captionWidth - textClearance).withWidth (captionWidth + 2.0f * textClearance));
    brui::drawCaption (g, stemSplitCaption(), captionArea, juce::Justification::centredRight, brui::ink, 11.0f);
}

void drawTextLine (juce::Graphics& g, const TextLine& line)
{
    g.setColour (line.colour);
    brui::drawFittedLine (g, line.text, line.font, line.area, line.justification);
}

std::vector<TextLine> statusLineTexts (const DisplaySnapshot& snapshot, int windowWidth, int windowHeight)
{
    // In a window 980 wide cw is 692: the format text runs from 262 to 573.4, the hint from there
    // to 870 and the wordmark to 954, so the three areas meet without overlapping.
    const auto cw = (float) layout::contentWidth (windowWidth);
    const auto y = (float) windowHeight - statusFromBottom;
    const auto statusFont = brui::bodyFont (10.5f, false, 0.14f);
    // The refresh repaints the format text through the area of entry 0, so that text must stay
    // first.
    return {
        { display::statusInfoText (snapshot.sampleRate, snapshot.outputChannels).toUpperCase(), statusFont, { left, y, 0.45f * cw, 18.0f }, juce::Justification::centredLeft, brui::inkSoft },
        { knobHint().toUpperCase(), statusFont, { left + 0.45f * cw, y, 0.55f * cw - wordmarkWidth, 18.0f }, juce::Justification::centredRight, brui::inkSoft },
        { "BRELLWICK", brui::displayFont (12.0f, true, 0.11f), { left + cw - wordmarkWidth, y + 1.0f, wordmarkWidth, 16.0f }, juce::Justification::centredRight, brui::ink },
    };
}

void paintStatusLine (juce::Graphics& g, const DisplaySnapshot& snapshot, int windowWidth, int windowHeight)
{
    for (const auto& line : statusLineTexts (snapshot, windowWidth, windowHeight))
        drawTextLine (g, line);
}
} // namespace hvup::surface
