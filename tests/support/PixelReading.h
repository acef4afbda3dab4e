#pragma once

// Reading colours out of rendered pictures.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace testsupport
{
/** Number of pixels in the area whose red, green and blue each lie within the tolerance of
    the colour's. The area is read as given: pixels outside the image read as transparent black. */
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}
} // namespace testsupport
