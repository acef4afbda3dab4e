/*
 * Describes one product for the brand panel and draws its mark. The product record carries the
 * drawing function itself, so the mark gets its box and colour from the caller and nothing is
 * drawn while the record is made.
 */
#include "brui/UpmixProduct.h"

#include "brui/Palette.h"

namespace brui
{
void drawUpmixMark (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    constexpr float ringRadius = 27.0f;
    constexpr float dotDiameter = 5.0f;

    g.setColour (colour);
    const auto centre = box.getCentre();
    g.drawEllipse (centre.x - ringRadius, centre.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 2.0f);

    for (int i = 0; i < 6; ++i)
    {
        const auto t = (float) i * juce::MathConstants<float>::twoPi / 6.0f;
        // Clockwise from the top, as y grows downwards: i = 1 is 60 degrees, 23.4 right and 13.5
        // up, at 2 o'clock.
        const juce::Point<float> dot (centre.x + ringRadius * std::sin (t), centre.y - ringRadius * std::cos (t));
        g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (dot));
    }
}

Product upmixProduct()
{
    Product product;
    product.background = teal;
    product.foreground = paper;
    product.nameLine1 = "Halvane";
    product.nameLine2 = "Upmix";
    product.subtitle = juce::String::fromUTF8 ("Stereo \xc2\xb7 7.1.4 bed + objects");
    product.drawLogo = drawUpmixMark;
    return product;
}
} // namespace brui
