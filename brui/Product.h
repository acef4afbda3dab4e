#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace brui
{
/** What one product brings to the brand panel: colours, name, description and its mark. */
struct Product
{
    juce::Colour background;
    juce::Colour foreground;
    juce::String nameLine1;
    juce::String nameLine2;
    juce::String subtitle;
    /** Draws the product mark into the box in the colour; may be empty. */
    std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)> drawLogo;
};
} // namespace brui
