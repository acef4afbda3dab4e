/*
 * Checks a finished gallery picture against the palette by sampling single pixels and counting
 * near matches in small areas. The picture is loaded once for the suite into a static image that
 * the tests share and only read. Positions come from the functions and constants in gallery, so a
 * changed layout needs a newly drawn picture before these checks mean anything.
 */
#include "GalleryLayout.h"

#include "brui/Palette.h"
#include "support/PixelReading.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Loads the picture that the real program rendered (the test kit_gallery_drawn runs it). */
class KitGallery : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { image = juce::ImageFileFormat::loadFrom (juce::File (KIT_GALLERY_OUTPUT)); }

    static void TearDownTestSuite() { image = {}; }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test samples a picture
        // that is missing or has another size.
        ASSERT_TRUE (image.isValid()) << KIT_GALLERY_OUTPUT << " (drawn by the test kit_gallery_drawn)";
        ASSERT_EQ (image.getWidth(), gallery::canvasWidth);
        ASSERT_EQ (image.getHeight(), gallery::canvasHeight);
    }

    static int pixelsNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        return testsupport::countPixelsNear (image, area, colour, tolerance);
    }

    static inline juce::Image image;
};

// A fill pixel of a toggle cell, clear of the outline and of the centred text.
juce::Colour fillOf (const juce::Image& image, int row, int column)
{
    const auto cell = gallery::toggleCell (row, column);
    return image.getPixelAt (cell.getX() + 5, cell.getY() + 5);
}
} // namespace

TEST_F (KitGallery, ALitDangerToggleIsFilledWithTheAccent)
{
    EXPECT_EQ (fillOf (image, gallery::dangerRow, gallery::on), brui::teal);
    EXPECT_EQ (fillOf (image, gallery::inkRow, gallery::on), brui::ink);
    EXPECT_EQ (fillOf (image, gallery::dangerRow, gallery::off), brui::paper);
    EXPECT_EQ (fillOf (image, gallery::dangerRow, gallery::disabledOn), brui::line);
    // Alpha 0x1F is 31/255, about 12 % teal over paper; the tolerance of 2 below absorbs rounding
    // in the blend, and the area of one pixel makes the count 1 or 0.
    const auto hoverTint = brui::paper.overlaidWith (brui::teal.withAlpha ((juce::uint8) 0x1F));
    const auto cell = gallery::toggleCell (gallery::dangerRow, gallery::hovered);
    EXPECT_EQ (pixelsNear ({ cell.getX() + 5, cell.getY() + 5, 1, 1 }, hoverTint, 2), 1) << "an unlit hovered toggle is tinted";
}

TEST_F (KitGallery, TheKnobAtItsMinimumShowsNoValueArc)
{
    const auto arc = brui::teal.interpolatedWith (juce::Colours::white, 0.24f);
    EXPECT_EQ (pixelsNear (gallery::knobCell (gallery::knobMinimum), arc, 4), 0);
    EXPECT_GT (pixelsNear (gallery::knobCell (gallery::knobMiddle), arc, 4), 60);
    EXPECT_GT (pixelsNear (gallery::knobCell (gallery::knobMaximum), arc, 4), 120);
}

TEST_F (KitGallery, TheBrandMarkNeedsMoreThan360Pixels)
{
    const auto at360 = gallery::markTopDot (gallery::brandPanels[0]);
    const auto at361 = gallery::markTopDot (gallery::brandPanels[1]);
    EXPECT_EQ (image.getPixelAt (at360.x, at360.y), brui::teal);
    EXPECT_EQ (image.getPixelAt (at361.x, at361.y), brui::paper);
    // The corner must still be teal, which shows that the paper pixel above is the mark's dot and
    // not a paper-coloured panel.
    EXPECT_EQ (image.getPixelAt (gallery::brandPanels[1].getX() + 5, gallery::brandPanels[1].getY() + 5), brui::teal);
}
