#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_graphics/juce_graphics.h>

/** The seventeen level bars (input, 7.1.4 bed, stems) and the clip warning. */
namespace hvup::meters
{
/** Bar sizes of one view: the detail view has wider bars and a taller scale. */
struct MeterGeometry
{
    float barWidth;
    float gap;
    float top;
    float bottom;
    float height() const noexcept { return bottom - top; }
};

MeterGeometry geometryFor (bool detailMode) noexcept;

/** Fill fraction of a level: linear in dB from -60 dBFS (empty) to 0 dBFS (full). */
float fillFraction (float levelDb) noexcept;

/** The filled part of a bar at left edge x and width w, rising from the bottom of the
    area inside its outline. */
juce::Rectangle<float> fillArea (float x, float width, float levelDb, const MeterGeometry& geometry) noexcept;

/** Left edges of the bars, for drawing and for anyone who needs to find them. */
float inputBarX (int channel, const MeterGeometry& geometry) noexcept;
float bedBarX (int channel, const MeterGeometry& geometry) noexcept;
float stemBarX (int stem, const MeterGeometry& geometry, int windowWidth) noexcept;
float stemBarWidth (const MeterGeometry& geometry) noexcept;

/** The header row up to a little before the "aux" header; the clip warning is drawn at its
    right end. */
juce::Rectangle<float> clipWarningArea (int windowWidth) noexcept;

/** Headers, bars, channel names and the clip warning, from the snapshot. */
void paintLevelMeters (juce::Graphics& g, const DisplaySnapshot& snapshot, bool detailMode, int windowWidth, juce::Colour accent);
} // namespace hvup::meters
