#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where everything of the editor sits. A fixed grid: the brand column on the left, then
    the content area with a 26-pixel margin on both sides; only the content width follows
    the window. */
namespace hvup::layout
{
inline constexpr int brandWidth = 236;
inline constexpr int contentLeft = 262;

inline constexpr int compactWidth = 980;
inline constexpr int compactHeight = 496;
inline constexpr int detailWidth = 1200;
inline constexpr int detailHeight = 826;

/** max(0, W - 288): the content area leaves 26 pixels at the right as well. */
inline int contentWidth (int windowWidth) noexcept { return juce::jmax (0, windowWidth - 288); }
inline int contentRight (int windowWidth) noexcept { return contentLeft + contentWidth (windowWidth); }

juce::Rectangle<int> brandPanelBounds (int windowHeight);
juce::Rectangle<int> topBarBounds (int windowWidth);

/** One control's rectangle, named by the parameter the control is bound to. */
struct Placement
{
    const char* parameterId;
    juce::Rectangle<int> bounds;
};

/** The ten core controls as the compact view places them. */
std::vector<Placement> compactPlacements (int windowWidth);

/** Every control of the detail view, the core controls among them. */
std::vector<Placement> detailPlacements();
} // namespace hvup::layout
