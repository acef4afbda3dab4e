/*
 * Draws the quality-control panel: the verdict block, one card per metric and, only while phase
 * lock is engaged, a line about it. It keeps no state; each call paints from the snapshot it is
 * given, with display::metricCards supplying the texts and flags. The accent colour marks a
 * warning, a flagged value and the phase-lock line.
 */
#include "editor/QcPanel.h"

#include "brui/Fonts.h"
#include "brui/Palette.h"
#include "brui/TextDrawing.h"
#include "editor/DisplayTexts.h"

namespace hvup::qc
{
namespace
{
void paintVerdict (juce::Graphics& g, bool qcPass, juce::Colour accent)
{
    g.setColour (qcPass ? brui::ink : accent);
    g.fillRect (verdictArea);

    g.setColour (brui::paper);
    g.setFont (brui::displayFont (12.0f, true, 0.16f));
    g.drawText ("APPLE QC", juce::Rectangle<float> (262.0f, 78.0f, 150.0f, 18.0f), juce::Justification::centred, false);
    g.setFont (brui::displayFont (20.0f, true, 0.1f));
    // This box ends on the block's bottom edge (92 + 26 = 74 + 44 = 118).
    g.drawText (qcPass ? "PASS" : "WARN", juce::Rectangle<float> (262.0f, 92.0f, 150.0f, 26.0f), juce::Justification::centred, false);
}

void paintCard (juce::Graphics& g, const display::MetricCard& card, CardColumn column, juce::Colour accent)
{
    // The three rows stack without gaps, 73 to 88 to 112 to 126, which makes up cardHeight, 53.
    brui::drawCaption (g, card.title, { column.x, 73.0f, column.width, 15.0f }, juce::Justification::centredLeft, brui::inkSoft, 11.5f);

    // Value and sub-text keep their own case ("dB", "exact 99 %").
    g.setColour (card.flagged ? accent : brui::ink);
    g.setFont (brui::displayFont (20.0f, true, 0.0f));
    g.drawText (card.value, juce::Rectangle<float> (column.x, 88.0f, column.width, 24.0f), juce::Justification::bottomLeft, false);

    g.setColour (brui::inkSoft);
    g.setFont (brui::displayFont (11.0f, false, 0.0f));
    g.drawText (card.subText, juce::Rectangle<float> (column.x, 112.0f, column.width, 14.0f), juce::Justification::centredLeft, false);
}
} // namespace

void paintQcPanel (juce::Graphics& g, const DisplaySnapshot& snapshot, juce::Colour accent)
{
    paintVerdict (g, snapshot.qcPass, accent);

    const auto cards = display::metricCards (snapshot);
    // cardColumns has four entries, so there may be at most four cards.
    for (size_t i = 0; i < cards.size(); ++i)
        paintCard (g, cards[i], cardColumns[i], accent);

    if (snapshot.phaseLockEngaged)
    {
        g.setColour (accent);
        g.setFont (brui::bodyFont (10.5f, false, 0.14f));
        g.drawText (display::phaseLockText (snapshot.phaseLockReductionDb).toUpperCase(),
                    phaseLockArea, juce::Justification::centredLeft, false);
    }
}
} // namespace hvup::qc
