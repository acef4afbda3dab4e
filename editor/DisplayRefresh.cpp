/*
 * Compares the snapshot on screen with the latest one, display by display, and gathers the
 * rectangles whose picture would change. One `shown` snapshot and one list of areas pass through
 * the meters, the QC panel and the status line in turn. Each display is compared before its values
 * are copied, as the comparison needs the old ones. Texts are compared as drawn, not as numbers,
 * so a change too small to read costs no repaint.
 */
#include "editor/DisplayRefresh.h"

#include "editor/DisplayTexts.h"
#include "editor/EditorSurface.h"
#include "editor/LevelMeters.h"
#include "editor/QcPanel.h"

#include <cmath>

namespace hvup::refresh
{
namespace
{
using Areas = std::vector<juce::Rectangle<int>>;

// A fill edge that moves by a pixel or less is left as it is drawn.
constexpr float barRedrawPixels = 1.0f;

/** A bar's whole rectangle, with the anti-aliased pixels of its outline. */
juce::Rectangle<int> barArea (float x, float width, const meters::MeterGeometry& geometry)
{
    return juce::Rectangle<float> (x, geometry.top, width, geometry.height()).getSmallestIntegerContainer().expanded (1);
}

// Works in pixels after the fill's clamping, so a move from -200 to -70 dB counts for nothing:
// both draw an empty bar. With an inner height of 115.2 pixels for 60 dB, 0.5 dB moves the edge by
// 0.96 and is left, 0.6 dB moves it by 1.15 and is redrawn.
bool fillEdgeMoved (float shownDb, float latestDb, float x, float width, const meters::MeterGeometry& geometry)
{
    const auto from = meters::fillArea (x, width, shownDb, geometry).getY();
    const auto to = meters::fillArea (x, width, latestDb, geometry).getY();
    return std::abs (to - from) > barRedrawPixels;
}

void takeBar (float& shownDb, float latestDb, float x, float width, const meters::MeterGeometry& geometry, Areas& areas)
{
    if (fillEdgeMoved (shownDb, latestDb, x, width, geometry))
    {
        // Taken over only together with a repaint. A skipped level stays at its drawn value, so
        // slow drift adds up over the ticks until it exceeds a pixel.
        shownDb = latestDb;
        areas.push_back (barArea (x, width, geometry));
    }
}

void takeMeters (DisplaySnapshot& shown, const DisplaySnapshot& latest, bool detailMode, int windowWidth, Areas& areas)
{
    const auto geometry = meters::geometryFor (detailMode);
    for (size_t c = 0; c < shown.inputPeakDb.size(); ++c)
        takeBar (shown.inputPeakDb[c], latest.inputPeakDb[c], meters::inputBarX ((int) c, geometry), geometry.barWidth, geometry, areas);
    for (size_t c = 0; c < shown.bedPeakDb.size(); ++c)
        takeBar (shown.bedPeakDb[c], latest.bedPeakDb[c], meters::bedBarX ((int) c, geometry), geometry.barWidth, geometry, areas);

    // Pointers let the loop write three separate fields. Their order must be that of stemPeakDb:
    // direct, ambience, LFE.
    bool* shownActive[3] = { &shown.directBusActive, &shown.ambienceBusActive, &shown.lfeBusActive };
    const bool latestActive[3] = { latest.directBusActive, latest.ambienceBusActive, latest.lfeBusActive };
    const auto stemWidth = meters::stemBarWidth (geometry);
    for (size_t s = 0; s < 3; ++s)
    {
        const auto x = meters::stemBarX ((int) s, geometry, windowWidth);
        if (*shownActive[s] != latestActive[s]) // the fill colour follows the bus
        {
            *shownActive[s] = latestActive[s];
            // The level comes along even if its edge barely moved, since the repaint will draw the
            // bar from `shown`.
            shown.stemPeakDb[s] = latest.stemPeakDb[s];
            areas.push_back (barArea (x, stemWidth, geometry));
        }
        else
        {
            takeBar (shown.stemPeakDb[s], latest.stemPeakDb[s], x, stemWidth, geometry, areas);
        }
    }

    // An input clip hides an output clip, so while "CLIP IN" stands a change of outputClip alone
    // repaints nothing.
    if (display::clipWarningText (shown.inputClip, shown.outputClip) != display::clipWarningText (latest.inputClip, latest.outputClip))
        areas.push_back (meters::clipWarningArea (windowWidth).getSmallestIntegerContainer());
    shown.inputClip = latest.inputClip;
    shown.outputClip = latest.outputClip;
}

bool sameCard (const display::MetricCard& a, const display::MetricCard& b)
{
    return a.title == b.title && a.value == b.value && a.subText == b.subText && a.flagged == b.flagged;
}

/** Copies the fields that card i is made of. */
void takeCardFields (DisplaySnapshot& shown, const DisplaySnapshot& latest, size_t card)
{
    // The case numbers follow the order of display::metricCards; reordering the cards there means
    // reordering them here. The last card takes two fields, as its value and its sub-text come
    // from different ones.
    switch (card)
    {
        case 0: shown.downmixErrorDb = latest.downmixErrorDb; break;
        case 1: shown.monoCompatibility = latest.monoCompatibility; break;
        case 2: shown.unityResidualDb = latest.unityResidualDb; break;
        default:
            shown.ituMatchPercent = latest.ituMatchPercent;
            shown.foldMatchPercent = latest.foldMatchPercent;
            break;
    }
}

juce::String phaseLockLine (const DisplaySnapshot& s)
{
    // Empty while phase lock is off, so a reduction that changes unseen does not count as a change
    // of the line.
    return s.phaseLockEngaged ? display::phaseLockText (s.phaseLockReductionDb) : juce::String();
}

void takeQcPanel (DisplaySnapshot& shown, const DisplaySnapshot& latest, int windowWidth, int windowHeight, Areas& areas)
{
    if (shown.qcPass != latest.qcPass)
    {
        shown.qcPass = latest.qcPass;
        areas.push_back (qc::verdictArea.getSmallestIntegerContainer());
    }

    const auto shownCards = display::metricCards (shown);
    const auto latestCards = display::metricCards (latest);
    for (size_t i = 0; i < shownCards.size(); ++i)
        if (! sameCard (shownCards[i], latestCards[i]))
        {
            takeCardFields (shown, latest, i);
            const auto column = qc::cardColumns[i];
            areas.push_back (juce::Rectangle<float> (column.x, qc::cardTop, column.width, qc::cardHeight).getSmallestIntegerContainer());
        }

    if (phaseLockLine (shown) != phaseLockLine (latest))
    {
        // Cut to the window, and left out if nothing of it lies inside.
        const auto area = qc::phaseLockArea.getSmallestIntegerContainer().getIntersection ({ 0, 0, windowWidth, windowHeight });
        if (! area.isEmpty())
            areas.push_back (area);
    }
    shown.phaseLockEngaged = latest.phaseLockEngaged;
    shown.phaseLockReductionDb = latest.phaseLockReductionDb;
}

void takeStatusLine (DisplaySnapshot& shown, const DisplaySnapshot& latest, int windowWidth, int windowHeight, Areas& areas)
{
    // The old snapshot will do for finding the area, which depends on the window size alone.
    if (display::statusInfoText (shown.sampleRate, shown.outputChannels)
        != display::statusInfoText (latest.sampleRate, latest.outputChannels))
        areas.push_back (surface::statusLineTexts (shown, windowWidth, windowHeight)[0].area.getSmallestIntegerContainer());
    shown.sampleRate = latest.sampleRate;
    shown.outputChannels = latest.outputChannels;
}
} // namespace

std::vector<juce::Rectangle<int>> takeVisibleChanges (DisplaySnapshot& shown, const DisplaySnapshot& latest, bool detailMode,
                                                      int windowWidth, int windowHeight)
{
    // Only snapshot values are compared: a new window size, view or accent colour goes unnoticed
    // here, and the areas hold just for the size and view passed in.
    Areas areas;
    takeMeters (shown, latest, detailMode, windowWidth, areas);
    takeQcPanel (shown, latest, windowWidth, windowHeight, areas);
    takeStatusLine (shown, latest, windowWidth, windowHeight, areas);
    return areas;
}
} // namespace hvup::refresh
