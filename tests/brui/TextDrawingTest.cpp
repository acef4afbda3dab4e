/*
 * Checks section headers, captions and fitted single lines by drawing them on a paper-coloured
 * image and examining the pixels. Header tests measure the text first and derive from its width
 * where the hairline must start, or that there must be none. Fitted-text tests measure a label at
 * its natural width, offer it fractions of that width and check both the chosen font and the drawn
 * ink. Expected positions come from measured text, so they follow the font's real metrics.
 */
#include "KitTestSupport.h"

#include "brui/Fonts.h"
#include "brui/TextDrawing.h"

#include <gtest/gtest.h>

namespace
{
// Fills the image with opaque paper before calling draw, so that in the result a pixel differing
// from paper is one that draw has touched.
template <typename Draw>
juce::Image drawOnPaper (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (brui::paper);
    draw (g);
    return image;
}

// Exact comparison over the first image's area; both images must have the same size, as the
// callers here ensure.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The colour of ink at alpha 0x80, about half, laid over paper, since the hairline is compared
// after blending.
const juce::Colour hairline = brui::paper.overlaidWith (brui::ink.withAlpha ((juce::uint8) 0x80));
constexpr int headerHeight = 20;
constexpr int hairlineRow = headerHeight / 2;
} // namespace

TEST (SectionHeader, DrawsAHairlineFromTwelvePixelsAfterTheTextToTheRightEdge)
{
    const juce::String text ("Rear field");
    // The header draws upper case, so the upper-case text has to be measured, and in the header's
    // own font, or the expected line start would be off.
    const auto textWidth = brui::glyphBoxWidth (brui::bodyFont (13.0f, true, 0.18f), text.toUpperCase());
    ASSERT_GT (textWidth, 20.0f);

    // With a text width of 70.4 the area is 150 wide, the line starts at ceil(82.4) = 83 and must
    // fill 150 - 83 = 67 pixels. The image is 40 pixels wider than the area, so a line running too
    // far would show.
    const auto areaWidth = (int) textWidth + 80;
    const auto image = drawOnPaper (areaWidth + 40, headerHeight,
                                    [&] (juce::Graphics& g) { brui::drawSectionHeader (g, text, { 0.0f, 0.0f, (float) areaWidth, (float) headerHeight }); });

    const auto lineStart = (int) std::ceil (textWidth + 12.0f);
    EXPECT_EQ (kittest::countPixelsNear (image, { lineStart, hairlineRow, areaWidth - lineStart, 1 }, hairline, 3), areaWidth - lineStart);
    EXPECT_EQ (kittest::countPixelsNear (image, { areaWidth, 0, 40, headerHeight }, brui::paper, 0), 40 * headerHeight)
        << "the hairline stops at the area's right edge";
    // Starts 3 pixels past the truncated text width and stops one column short of the line,
    // leaving room for anti-aliased edges. For a width of 70.4 that is columns 73 to 81.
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
        const auto image = drawOnPaper ((int) textWidth + 60, headerHeight, [&] (juce::Graphics& g) { brui::drawSectionHeader (g, text, { 0.0f, 0.0f, areaWidth, (float) headerHeight }); });
        // Everything right of the text is checked, even beyond the area, so a hairline with a
        // negative or tiny length would be noticed as well.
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

    const auto caption = [] (const juce::String& t) {
        return drawOnPaper (160, 20, [&] (juce::Graphics& g) { brui::drawCaption (g, t, { 0.0f, 0.0f, 160.0f, 20.0f }, juce::Justification::centred, brui::inkSoft, 11.5f); });
    };
    const auto header = [] (const juce::String& t) { return drawOnPaper (220, 20, [&] (juce::Graphics& g) { brui::drawSectionHeader (g, t, { 0.0f, 0.0f, 220.0f, 20.0f }); }); };

    EXPECT_TRUE (sameImage (caption (mixed), caption ("HEIGHT H-CUT")));
    // One extra letter must change the picture; without this, two blank images would satisfy the
    // equality above.
    EXPECT_FALSE (sameImage (caption (mixed), caption ("HEIGHT H-CUTS"))) << "the caption draws its text at all";
    EXPECT_TRUE (sameImage (header (mixed), header ("HEIGHT H-CUT")));
    EXPECT_FALSE (sameImage (header (mixed), header ("HEIGHT"))) << "the header draws its text at all";
    EXPECT_EQ (mixed, copyBefore);
}

namespace
{
/** Columns and rows of an image that hold any pixel away from paper. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty when the image has no ink. The flag makes the first inked pixel replace this
    // start value, so the origin does not get pulled into the bounds.
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != brui::paper)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

/** The segment buttons' font. */
juce::Font labelFont()
{
    return brui::displayFont (13.0f, false, 0.08f);
}

const char* const longLabel = "EXACT SOURCE";
} // namespace

TEST (FittedText, KeepsTheFontWhileTheTextFitsThenSqueezesThenShrinksTheHeight)
{
    const auto natural = brui::lineWidth (labelFont(), longLabel);
    ASSERT_GT (natural, 40.0f);

    struct Case
    {
        float widthRatio;
        float squeeze;
        float height;
    };
    // The squeeze follows the width down to 0.75; below that the height takes the rest.
    const Case cases[] = { { 1.2f, 1.0f, 13.0f }, { 1.0f, 1.0f, 13.0f }, { 0.9f, 0.9f, 13.0f }, { 0.75f, 0.75f, 13.0f }, { 0.6f, 0.75f, 13.0f * 0.6f / 0.75f }, { 0.45f, 0.75f, 13.0f * 0.45f / 0.75f } };
    // At ratio 0.6 the squeeze stops at 0.75 and the height makes up the rest: 13 * 0.6 / 0.75 =
    // 10.4. At 0.45 it is 7.8.
    for (const auto& c : cases)
    {
        const auto width = natural * c.widthRatio;
        const auto font = brui::fittedFont (labelFont(), longLabel, width);
        EXPECT_NEAR (font.getHorizontalScale(), c.squeeze, 0.01f) << c.widthRatio;
        EXPECT_NEAR (font.getHeight(), c.height, 0.1f) << c.widthRatio;
        EXPECT_LE (brui::lineWidth (font, longLabel), width) << c.widthRatio;
        // Together with the check above, the fitted width must lie between 98 and 100 percent of
        // the room. When there is room to spare, the natural width is the measure instead, since
        // text is not stretched.
        EXPECT_GE (brui::lineWidth (font, longLabel), juce::jmin (natural, width) * 0.98f) << "uses the room it has";
    }
}

TEST (FittedText, ATextThatFitsIsDrawnExactlyAsPlainText)
{
    // The area starts at half a pixel, so both ways of drawing must also place the text alike at a
    // fractional position.
    const juce::Rectangle<float> area (3.5f, 2.0f, 140.0f, 20.0f);
    const auto fitted = drawOnPaper (150, 24, [&] (juce::Graphics& g) {
        g.setColour (brui::ink);
        brui::drawFittedLine (g, longLabel, labelFont(), area, juce::Justification::centred);
    });
    const auto plain = drawOnPaper (150, 24, [&] (juce::Graphics& g) {
        g.setColour (brui::ink);
        g.setFont (labelFont());
        g.drawText (longLabel, area, juce::Justification::centred, false);
    });
    EXPECT_TRUE (sameImage (fitted, plain));
}

TEST (FittedText, ATooWideTextIsDrawnWholeInsideItsArea)
{
    const auto natural = brui::lineWidth (labelFont(), longLabel);
    const auto drawn = [&] (float width) {
        return drawOnPaper ((int) natural + 40, 24, [&] (juce::Graphics& g) {
            g.setColour (brui::ink);
            brui::drawFittedLine (g, longLabel, labelFont(), { 20.0f, 2.0f, width, 20.0f }, juce::Justification::centred);
        });
    };
    // Ten pixels of spare room give the unsqueezed text, whose ink height is the reference for the
    // narrower cases.
    const auto full = inkBounds (drawn (natural + 10.0f));
    ASSERT_GT (full.getWidth(), 40);

    for (const auto ratio : { 0.85f, 0.5f })
    {
        const auto width = natural * ratio;
        const auto ink = inkBounds (drawn (width));
        // Inside the area (one pixel of anti-aliasing on either side), and using nearly all of it:
        // a cut text or an ellipsis would leave the glyphs at full size.
        EXPECT_GE (ink.getX(), 19) << ratio;
        EXPECT_LE (ink.getRight(), (int) std::ceil (20.0f + width) + 1) << ratio;
        EXPECT_GE ((float) ink.getWidth(), 0.9f * width) << ratio;
        // 0.85 is met by squeezing alone, so the ink height stays the same. 0.5 is under the
        // limit, and the height falls to about 0.5 / 0.75, two thirds of the full size.
        if (ratio >= brui::minimumTextSqueeze)
            EXPECT_EQ (ink.getHeight(), full.getHeight()) << "squeezed only";
        else
            EXPECT_LT (ink.getHeight(), full.getHeight() - 2) << "smaller as well";
    }
}
