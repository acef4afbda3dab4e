/*
 * Turns levels in decibels into vertical bars and draws them with their headers, channel names and
 * clip warning. The positions come from small functions that keep no state; painting and the
 * refresh both call them, so a repainted area always matches the bar drawn there. A change of
 * place or size therefore belongs in those functions, not in the painting code.
 */
#include "editor/LevelMeters.h"

#include "brui/Fonts.h"
#include "brui/Palette.h"
#include "editor/DisplayTexts.h"
#include "editor/EditorLayout.h"

#include <cmath>

namespace hvup::meters
{
namespace
{
constexpr float headerY = 133.0f;
constexpr float headerHeight = 14.0f;
constexpr float bedColumnLeft = 352.0f;
// The stems' column at the right end of the content, headed "aux".
constexpr float auxWidth = 60.0f;
// Air between the clip warning and the "aux" header, so the two never read as one phrase.
constexpr float clipToAuxGap = 24.0f;
// Inside the 1-pixel outline, with a little air between outline and fill.
constexpr float insetEdge = 1.4f;
// Both edges together, twice insetEdge; the two must change as a pair or the fill sits off centre
// in its outline.
constexpr float insetTotal = 2.8f;

// Indexed like bedPeakDb. A name too many fails to compile, but one too few would leave a null
// pointer at the end.
const char* const bedChannelNames[engine::bedChannelCount] = { "L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr" };

void drawHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setColour (brui::inkSoft);
    g.setFont (brui::bodyFont (10.0f, false, 0.14f));
    g.drawText (text.toUpperCase(), area, juce::Justification::centredLeft, false);
}

void drawBar (juce::Graphics& g, float x, float width, float levelDb, juce::Colour fill, const MeterGeometry& geometry)
{
    const juce::Rectangle<float> bar (x, geometry.top, width, geometry.height());
    g.setColour (brui::paper);
    g.fillRect (bar);
    g.setColour (brui::ink);
    g.drawRect (bar, 1.0f);
    g.setColour (fill);
    g.fillRect (fillArea (x, width, levelDb, geometry));
}
} // namespace

MeterGeometry geometryFor (bool detailMode) noexcept
{
    return detailMode ? MeterGeometry { 22.0f, 8.0f, 150.0f, 296.0f } : MeterGeometry { 18.0f, 6.0f, 150.0f, 268.0f };
}

// Linear in decibels over the top 60: -60 and below give 0, -15 gives 0.75, and 0 dB and above
// give 1, so an over never draws past the outline.
float fillFraction (float levelDb) noexcept
{
    // A level that is not a number draws as an empty bar (the clamp would pass it through).
    if (std::isnan (levelDb))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f);
}

// Grows from the bottom. For a bar with its top at 150 and a height of 118, the inner height is
// 115.2 and the inner bottom 266.6, so -30 dB fills 57.6 and its top edge lies at 209. An empty
// bar keeps its top edge at the inner bottom, which gives the refresh an edge to compare.
juce::Rectangle<float> fillArea (float x, float width, float levelDb, const MeterGeometry& geometry) noexcept
{
    const auto innerWidth = juce::jmax (0.0f, width - insetTotal);
    const auto innerHeight = juce::jmax (0.0f, geometry.height() - insetTotal);
    const auto innerBottom = geometry.top + insetEdge + innerHeight;
    const auto fillTop = innerBottom - fillFraction (levelDb) * innerHeight;
    return { x + insetEdge, fillTop, innerWidth, juce::jmax (0.0f, innerBottom - fillTop) };
}

float inputBarX (int channel, const MeterGeometry& geometry) noexcept
{
    return (float) layout::contentLeft + (float) channel * (geometry.barWidth + geometry.gap);
}

// With bars 18 wide and a gap of 6, channel 3 starts at 352 + 3 * 24 = 424.
float bedBarX (int channel, const MeterGeometry& geometry) noexcept
{
    return bedColumnLeft + (float) channel * (geometry.barWidth + geometry.gap);
}

// Counted from the content's right end, so the stems follow the window's width while the other
// bars stay put. The step uses the full bar width plus 6 but stem bars are 4 narrower, which
// leaves 10 pixels between them.
float stemBarX (int stem, const MeterGeometry& geometry, int windowWidth) noexcept
{
    return (float) layout::contentRight (windowWidth) - auxWidth + (float) stem * (geometry.barWidth + 6.0f);
}

float stemBarWidth (const MeterGeometry& geometry) noexcept
{
    return geometry.barWidth - 4.0f;
}

// From 262 to 870 in a window 980 wide. It also spans the "in" and "7.1.4 out" headers, so the
// warning is drawn at its right end. In a narrow window the width stops at zero instead of turning
// negative.
juce::Rectangle<float> clipWarningArea (int windowWidth) noexcept
{
    const auto left = (float) layout::contentLeft;
    const auto right = (float) layout::contentRight (windowWidth) - auxWidth - clipToAuxGap;
    return { left, headerY, juce::jmax (0.0f, right - left), headerHeight };
}

// Only the bars clear their own ground. The headers, names and warning are drawn straight onto
// what is there, so the background must be painted first or old text shows through.
void paintLevelMeters (juce::Graphics& g, const DisplaySnapshot& snapshot, bool detailMode, int windowWidth, juce::Colour accent)
{
    const auto geometry = geometryFor (detailMode);
    const auto left = (float) layout::contentLeft;
    const auto right = (float) layout::contentRight (windowWidth);

    drawHeader (g, "in", { left, headerY, 60.0f, headerHeight });
    drawHeader (g, "7.1.4 out", { bedColumnLeft, headerY, 200.0f, headerHeight });

    for (int channel = 0; channel < 2; ++channel)
        drawBar (g, inputBarX (channel, geometry), geometry.barWidth, snapshot.inputPeakDb[(size_t) channel], accent, geometry);

    const auto nameFont = brui::bodyFont (9.5f, false, 0.14f);
    for (int channel = 0; channel < engine::bedChannelCount; ++channel)
    {
        const auto x = bedBarX (channel, geometry);
        // The LFE bar never lights in the accent, so it is never read as a full-range channel.
        const auto fill = channel == engine::bedLfe ? brui::line : accent;
        drawBar (g, x, geometry.barWidth, snapshot.bedPeakDb[(size_t) channel], fill, geometry);

        g.setColour (brui::inkSoft);
        g.setFont (nameFont);
        // The box reaches 6 pixels past the bar on both sides, giving names wider than the bar
        // room.
        g.drawText (juce::String (bedChannelNames[channel]).toUpperCase(),
                    juce::Rectangle<float> (x - 6.0f, geometry.bottom + 1.0f, geometry.barWidth + 12.0f, 13.0f),
                    juce::Justification::centred, false);
    }

    drawHeader (g, "aux", { right - auxWidth, headerY, auxWidth, headerHeight });
    // In the order of stemPeakDb. An inactive bus still shows its level, just without the accent.
    const bool busActive[3] = { snapshot.directBusActive, snapshot.ambienceBusActive, snapshot.lfeBusActive };
    for (int stem = 0; stem < 3; ++stem)
        drawBar (g, stemBarX (stem, geometry, windowWidth), stemBarWidth (geometry), snapshot.stemPeakDb[(size_t) stem],
                 busActive[stem] ? accent : brui::line, geometry);

    const auto clip = display::clipWarningText (snapshot.inputClip, snapshot.outputClip);
    if (clip.isNotEmpty())
    {
        g.setColour (accent);
        g.setFont (brui::displayFont (11.0f, true, 0.1f));
        g.drawText (clip, clipWarningArea (windowWidth), juce::Justification::centredRight, false);
    }
}
} // namespace hvup::meters
