#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_graphics/juce_graphics.h>

/** The quality-control panel between the top rule and the meters: the verdict block, the
    four metric cards and, while phase lock holds the ambience back, one line about it. */
namespace hvup::qc
{
/** The verdict block's rectangle. */
inline const juce::Rectangle<float> verdictArea { 262.0f, 74.0f, 150.0f, 44.0f };

/** Left edge and width of each metric card, left to right. */
struct CardColumn
{
    float x;
    float width;
};
inline constexpr CardColumn cardColumns[4] = { { 428.0f, 120.0f }, { 554.0f, 110.0f }, { 670.0f, 110.0f }, { 786.0f, 110.0f } };

/** The top and height shared by the cards: title, value and sub-text. */
inline constexpr float cardTop = 73.0f;
inline constexpr float cardHeight = 53.0f;

/** Where the phase-lock line goes. */
inline const juce::Rectangle<float> phaseLockArea { 902.0f, 95.0f, 300.0f, 16.0f };

void paintQcPanel (juce::Graphics& g, const DisplaySnapshot& snapshot, juce::Colour accent);
} // namespace hvup::qc
