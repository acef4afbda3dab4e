#pragma once

#include "brui/Product.h"

namespace brui
{
/** Halvane Upmix on the brand panel: teal with paper text and a ring-and-dots mark. */
Product upmixProduct();

/** The Halvane Upmix mark: a ring of radius 27 with six dots on it, at 12, 2, 4, 6, 8 and
    10 o'clock, centred in the box. */
void drawUpmixMark (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour);
} // namespace brui
