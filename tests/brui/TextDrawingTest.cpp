#include "KitTestSupport.h"

#include "brui/Fonts.h"
#include "brui/TextDrawing.h"

#include <gtest/gtest.h>

namespace
{
template <typename Draw>
juce::Image drawOnPaper (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (brui::paper);
    draw (g);
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

const juce::Colour hairline = brui::paper.overlaidWith (brui::ink.withAlpha ((juce::uint8) 0x80));
constexpr int headerHeight = 20;
constexpr int hairlineRow = headerHeight / 2;
} // namespace

TEST (SectionHeader, DrawsAHairlineFromTwelvePixelsAfterTheTextToTheRightEdge)
{
    const juce::String text ("Rear field");
    const auto textWidth = brui::glyphBoxWidth (brui::bodyFont (13.0f, true, 0.18f), text.toUpperCase());
    ASSERT_GT (textWidth, 20.0f);

    const auto areaWidth = (int) textWidth + 80;
    const auto image = drawOnPaper (areaWidth + 40, headerHeight,
                                    [&] (juce::Graphics& g) { brui::drawSectionHeader (g, text, { 0.0f, 0.0f, (float) areaWidth, (float) headerHeight }); });

    const auto lineStart = (int) std::ceil (textWidth + 12.0f);
    EXPECT_EQ (kittest::countPixelsNear (image, { lineStart, hairlineRow, areaWidth - lineStart, 1 }, hairline, 3), areaWidth - lineStart);
    EXPECT_EQ (kittest::countPixelsNear (image, { areaWidth, 0, 40, headerHeight }, brui::paper, 0), 40 * headerHeight)
        << "the hairline stops at the area's right edge";
    EXPECT_EQ (kittest::countPixelsNear (image, { (int) textWidth + 3, 0, lineStart - (int) textWidth - 4, headerHeight }, brui::paper, 0),
               (lineStart - (int) textWidth - 4) * headerHeight)
        << "a 12-pixel gap separates text and hairline";
}

TEST (SectionHeader, DrawsNoHairlineWhenTheTextFillsTheArea)
{
    const juce::String text ("Low frequency effects");
    const auto textWidth = brui::glyphBoxWidth (brui::bodyFont (13.0f, true, 0.18f), text.toUpperCase());

    // As wide as the text, a little wider but still short of the 12-pixel gap, and narrower.
    for (const auto areaWidth : { textWidth, textWidth + 11.5f, textWidth * 0.5f })
    {
        const auto image = drawOnPaper ((int) textWidth + 60, headerHeight, [&] (juce::Graphics& g)
                                        { brui::drawSectionHeader (g, text, { 0.0f, 0.0f, areaWidth, (float) headerHeight }); });
        const auto clearFrom = (int) std::ceil (textWidth) + 2;
        EXPECT_EQ (kittest::countPixelsNear (image, { clearFrom, 0, image.getWidth() - clearFrom, headerHeight }, brui::paper, 0),
                   (image.getWidth() - clearFrom) * headerHeight)
            << "area width " << areaWidth;
    }
}

TEST (TextDrawing, CaptionAndHeaderShowUpperCaseWithoutChangingTheText)
{
    const juce::String mixed ("Height H-Cut");
    const juce::String copyBefore = mixed;

    const auto caption = [] (const juce::String& t)
    {
        return drawOnPaper (160, 20, [&] (juce::Graphics& g)
                            { brui::drawCaption (g, t, { 0.0f, 0.0f, 160.0f, 20.0f }, juce::Justification::centred, brui::inkSoft, 11.5f); });
    };
    const auto header = [] (const juce::String& t)
    { return drawOnPaper (220, 20, [&] (juce::Graphics& g) { brui::drawSectionHeader (g, t, { 0.0f, 0.0f, 220.0f, 20.0f }); }); };

    EXPECT_TRUE (sameImage (caption (mixed), caption ("HEIGHT H-CUT")));
    EXPECT_FALSE (sameImage (caption (mixed), caption ("HEIGHT H-CUTS"))) << "the caption draws its text at all";
    EXPECT_TRUE (sameImage (header (mixed), header ("HEIGHT H-CUT")));
    EXPECT_FALSE (sameImage (header (mixed), header ("HEIGHT"))) << "the header draws its text at all";
    EXPECT_EQ (mixed, copyBefore);
}
