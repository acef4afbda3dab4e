#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brui
{
/** The kit's named colours, written 0xAARRGGBB. */

/** Window, editor, combo-box and menu backgrounds; switched-off buttons; text on ink. */
inline const juce::Colour paper { 0xFFF2EEE2 };
/** Ordinary text and outlines; tooltip background; a lit "ink" button. */
inline const juce::Colour ink { 0xFF23211E };
/** Secondary text: knob captions, disabled button text, the plain status line. */
inline const juce::Colour inkSoft { 0xFF3D3A35 };
/** A disabled lit button's fill and every disabled button's outline. */
inline const juce::Colour line { 0xFFCFCBC2 };
/** This plug-in's accent and the brand panel's background. */
inline const juce::Colour teal { 0xFF3F7273 };

} // namespace brui
