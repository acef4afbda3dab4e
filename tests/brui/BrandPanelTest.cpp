/*
 * Paints brand panels off screen and reads single pixels or small strips back to check layout and
 * colours. The panel tests go through renderPanel, which builds a fresh panel of fixed width and
 * returns only its image. Positions are absolute pixels, so a change to the panel's layout has to
 * be followed here. The mark is also drawn alone on a transparent image, where its shape can be
 * read from alpha.
 */
#include "KitTestSupport.h"

#include "brui/BrandPanel.h"
#include "brui/UpmixProduct.h"

#include <gtest/gtest.h>

namespace
{
constexpr int panelWidth = 220;

juce::Image renderPanel (int height, bool compact, brui::Product product = brui::upmixProduct())
{
    brui::BrandPanel panel;
    panel.product = std::move (product);
    panel.compact = compact;
    panel.setSize (panelWidth, height);
    // The look is destroyed before the panel, which works because kittest::render detaches it
    // again before returning.
    brui::LookAndFeel look (brui::teal, brui::paper);
    return kittest::render (panel, look);
}

// Top dot of the ring-and-dots mark, whose box sits 150 pixels above the bottom.
juce::Point<int> topDotOfMark (int height)
{
    // The mark's box is 80 pixels wide and starts at x = 22, so its centre is 40 further in, and
    // the dot sits 27 above that centre. A height of 500 gives (62, 363).
    return { 22 + 40, height - 150 + 40 - 27 };
}
} // namespace

TEST (UpmixProduct, DescribesHalvaneUpmix)
{
    const auto product = brui::upmixProduct();
    EXPECT_EQ (product.background, brui::teal);
    EXPECT_EQ (product.foreground, brui::paper);
    EXPECT_EQ (product.nameLine1, "Halvane");
    EXPECT_EQ (product.nameLine2, "Upmix");
    EXPECT_EQ (product.subtitle, juce::String::fromUTF8 ("Stereo \xc2\xb7 7.1.4 bed + objects"));
    EXPECT_TRUE (product.drawLogo != nullptr);
}

TEST (UpmixProduct, MarkIsARingWithSixDots)
{
    juce::Image image (juce::Image::ARGB, 80, 80, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        brui::drawUpmixMark (g, { 0.0f, 0.0f, 80.0f, 80.0f }, juce::Colours::black);
    }
    // The dots sit at 12, 2, 4, 6, 8 and 10 o'clock; their centres are solid.
    for (int i = 0; i < 6; ++i)
    {
        const auto t = (double) i * juce::MathConstants<double>::twoPi / 6.0;
        const auto x = juce::roundToInt (40.0 + 27.0 * std::sin (t)), y = juce::roundToInt (40.0 - 27.0 * std::cos (t));
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << "dot " << i;
    }
    EXPECT_GT (image.getPixelAt (67, 40).getAlpha(), 200) << "ring at 3 o'clock";
    EXPECT_EQ (image.getPixelAt (40, 40).getAlpha(), 0) << "hollow centre";
}

TEST (BrandPanel, TheMarkNeedsMoreThan360Pixels)
{
    for (const auto& [height, drawn] : { std::pair { 360, false }, std::pair { 361, true }, std::pair { 520, true } })
    {
        const auto image = renderPanel (height, false);
        const auto dot = topDotOfMark (height);
        EXPECT_EQ (image.getPixelAt (dot.x, dot.y) == brui::paper, drawn) << height;
        EXPECT_EQ (image.getPixelAt (dot.x, dot.y) == brui::teal, ! drawn) << height;
    }
}

TEST (BrandPanel, FillsWithTheProductColoursAndDrawsTheRule)
{
    const auto image = renderPanel (400, false);
    EXPECT_EQ (image.getPixelAt (5, 5), brui::teal);
    // 0xD9 is 217 of 255, so the rule is about 85 % paper over teal.
    const auto rule = brui::teal.overlaidWith (brui::paper.withAlpha ((juce::uint8) 0xD9));
    EXPECT_EQ (kittest::countPixelsNear (image, { panelWidth - 30, 200, 1, 1 }, rule, 2), 1) << "the vertical rule";
    EXPECT_EQ (image.getPixelAt (100, 86), brui::paper) << "the rule under the tagline";
    EXPECT_EQ (renderPanel (400, true).getPixelAt (100, 74), brui::paper) << "compact rule";
}

TEST (BrandPanel, AnEmptySecondNameLineMovesTheSubtitleUp)
{
    auto oneLine = brui::upmixProduct();
    oneLine.nameLine2 = {};
    const auto full = renderPanel (400, false), shortName = renderPanel (400, false, oneLine);

    // Subtitle rows: below two name lines it starts at 112 + 2 x 1.12 x 34 + 10 = 198.16,
    // below one at 160.08.
    const auto textIn = [] (const juce::Image& image, int top) { return kittest::countPixelsNear (image, { 22, top, 150, 14 }, brui::paper, 60); };
    // The strips cover rows 199 to 212 and 161 to 174 and don't overlap, so the zero count below
    // shows that the subtitle moved rather than being drawn twice.
    EXPECT_GT (textIn (full, 199), 20);
    EXPECT_GT (textIn (shortName, 161), 20);
    EXPECT_EQ (textIn (shortName, 199), 0);
}

TEST (BrandPanel, DrawsWithoutAMark)
{
    auto plain = brui::upmixProduct();
    plain.drawLogo = nullptr;
    // At 500 pixels the panel is tall enough for a mark, so it is the empty drawLogo that leaves
    // plain teal here.
    const auto image = renderPanel (500, false, plain);
    const auto dot = topDotOfMark (500);
    EXPECT_EQ (image.getPixelAt (dot.x, dot.y), brui::teal);
}
