#pragma once

// Where the kit gallery puts each widget. The gallery test reads the same numbers to find
// the pixels it checks.

#include <juce_graphics/juce_graphics.h>

namespace gallery
{
inline constexpr int canvasWidth = 1020;
inline constexpr int canvasHeight = 1150;

// Toggles: one row per role, one column per state.
inline constexpr int toggleWidth = 96, toggleHeight = 28;
inline constexpr int toggleLeft = 130, toggleTop = 70, toggleColumnStep = 110, toggleRowStep = 40;
enum ToggleColumn
{
    off,
    on,
    hovered,
    pressed,
    onHovered,
    disabledOff,
    disabledOn,
    numToggleColumns
};
enum ToggleRow
{
    inkRow,
    accentRow,
    dangerRow,
    numToggleRows
};

inline juce::Rectangle<int> toggleCell (int row, int column)
{
    return { toggleLeft + column * toggleColumnStep, toggleTop + row * toggleRowStep, toggleWidth, toggleHeight };
}

// Choice segments
inline constexpr int segmentTop = 240, segmentHeight = 28;

// Knobs: full-size ones, then three at the minimum scale.
inline constexpr int knobTop = 330;
inline constexpr int knobWidth = 96, knobHeight = 120;
inline constexpr int smallKnobWidth = 60, smallKnobHeight = 66;
enum KnobSlot
{
    knobMinimum,
    knobMiddle,
    knobMaximum,
    knobDisabled,
    smallMinimum,
    smallMiddle,
    smallMaximum,
    numKnobs
};

inline juce::Rectangle<int> knobCell (int slot)
{
    if (slot < smallMinimum)
        return { 20 + slot * 110, knobTop, knobWidth, knobHeight };
    return { 470 + (slot - smallMinimum) * 75, knobTop + knobHeight - smallKnobHeight, smallKnobWidth, smallKnobHeight };
}

// Top bars
inline constexpr int topBarTop = 500, topBarStep = 44, topBarHeight = 34, topBarWidth = 980;
inline constexpr int numTopBars = 5;

// Brand panels: 360 high (no mark), 361 high (mark) and compact.
inline constexpr int brandTop = 770, brandWidth = 220;
inline const juce::Rectangle<int> brandPanels[] = { { 20, brandTop, brandWidth, 360 },
                                                    { 260, brandTop, brandWidth, 361 },
                                                    { 500, brandTop, brandWidth, 300 } };

/** The top dot of the ring-and-dots mark inside a panel of the given height. */
inline juce::Point<int> markTopDot (juce::Rectangle<int> panel)
{
    return { panel.getX() + 22 + 40, panel.getY() + panel.getHeight() - 150 + 40 - 27 };
}
} // namespace gallery
