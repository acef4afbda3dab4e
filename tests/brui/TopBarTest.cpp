/*
 * Checks the top bar's geometry, slot selection, button properties and painting. The layout and
 * painting tests start with the fixture's layout(), which attaches the chosen side controls, sizes
 * the bar and lays it out again; they then read child bounds and the status area, or render the
 * bar and look at its pixels. Expected rectangles are literal numbers, so a changed gap or width
 * in the bar has to be changed here too.
 */
#include "KitTestSupport.h"

#include "brui/Roles.h"
#include "brui/TopBar.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
constexpr int barHeight = 34;

struct TopBarFixture : ::testing::Test
{
    brui::TopBar bar;
    juce::Component leftControl, rightControl;

    // A null pointer tells the bar that a side control is absent. A control added by an earlier
    // call stays a child after its pointer is cleared, so the layout test checks its bounds only
    // when it is in use.
    void layout (int width, bool withLeft, bool withRight)
    {
        bar.left = withLeft ? &leftControl : nullptr;
        bar.right = withRight ? &rightControl : nullptr;
        if (withLeft)
            bar.addAndMakeVisible (leftControl);
        if (withRight)
            bar.addAndMakeVisible (rightControl);
        bar.setSize (width, barHeight);
        // setSize calls resized only when the size changes; without this call, changing just the
        // side controls would keep the old layout.
        bar.resized();
    }
};

// The fields follow the order in which width is handed out, not left to right: DETAIL takes its
// share before the right control. An absent control's rectangle is left empty and is not compared.
struct LayoutCase
{
    int width;
    bool withLeft, withRight;
    R left, a, b, copy, detail, right, status;
};
} // namespace

TEST_F (TopBarFixture, LayoutHandsOutWidthInOrder)
{
    const R none;
    // At 900 without side controls, A spans 10 to 44 and B starts at 43, so the two share a
    // one-pixel edge. The copy button ends at 142 and the status starts 12 later, at 154; it ends
    // at 788, 20 before DETAIL at 808. At 300 with the left control, A ends at 274, which leaves B
    // 26 pixels, and B is then moved one pixel left to 273.
    const LayoutCase cases[] = {
        // Wide bar, every combination of side controls.
        { 900, false, false, none, R (10, 0, 34, 34), R (43, 0, 34, 34), R (84, 0, 58, 34), R (808, 0, 92, 34), none, R (154, 0, 634, 34) },
        { 900, true, false, R (0, 0, 230, 34), R (240, 0, 34, 34), R (273, 0, 34, 34), R (314, 0, 58, 34), R (808, 0, 92, 34), none,
          R (384, 0, 404, 34) },
        { 900, false, true, none, R (10, 0, 34, 34), R (43, 0, 34, 34), R (84, 0, 58, 34), R (808, 0, 92, 34), R (714, 0, 86, 34),
          R (154, 0, 548, 34) },
        { 900, true, true, R (0, 0, 230, 34), R (240, 0, 34, 34), R (273, 0, 34, 34), R (314, 0, 58, 34), R (808, 0, 92, 34),
          R (714, 0, 86, 34), R (384, 0, 318, 34) },
        // Too narrow for the fixed parts: DETAIL shrinks, the status area is empty.
        { 200, false, false, none, R (10, 0, 34, 34), R (43, 0, 34, 34), R (84, 0, 58, 34), R (142, 0, 58, 34), none, R (154, 0, 0, 34) },
        { 150, false, true, none, R (10, 0, 34, 34), R (43, 0, 34, 34), R (84, 0, 58, 34), R (142, 0, 8, 34), R (142, 0, 0, 34),
          R (154, 0, 0, 34) },
        // The left control takes everything; the rest get nothing.
        { 300, true, true, R (0, 0, 230, 34), R (240, 0, 34, 34), R (273, 0, 26, 34), R (300, 0, 0, 34), R (300, 0, 0, 34),
          R (300, 0, 0, 34), R (312, 0, 0, 34) },
        { 100, true, false, R (0, 0, 100, 34), R (100, 0, 0, 34), R (99, 0, 0, 34), R (100, 0, 0, 34), R (100, 0, 0, 34), none,
          R (112, 0, 0, 34) },
    };
    for (const auto& c : cases)
    {
        layout (c.width, c.withLeft, c.withRight);
        const auto label = juce::String (c.width) + (c.withLeft ? " +left" : "") + (c.withRight ? " +right" : "");
        if (c.withLeft)
        {
            EXPECT_EQ (leftControl.getBounds(), c.left) << label;
        }
        if (c.withRight)
        {
            EXPECT_EQ (rightControl.getBounds(), c.right) << label;
        }
        EXPECT_EQ (bar.a.getBounds(), c.a) << label;
        EXPECT_EQ (bar.b.getBounds(), c.b) << label;
        EXPECT_EQ (bar.copy.getBounds(), c.copy) << label;
        EXPECT_EQ (bar.detail.getBounds(), c.detail) << label;
        EXPECT_EQ (bar.getStatusArea(), c.status) << label;
    }
}

TEST_F (TopBarFixture, NoWidthIsEverNegative)
{
    // Bit 0 of sides selects the left control and bit 1 the right. With both, the status area only
    // gets width above 582, so a sweep to 700 crosses every stage from nothing to a full fit.
    for (int sides = 0; sides < 4; ++sides)
        for (int width = 0; width <= 700; ++width)
        {
            layout (width, (sides & 1) != 0, (sides & 2) != 0);
            for (auto* child : bar.getChildren())
                ASSERT_GE (child->getWidth(), 0) << width << " sides " << sides;
            ASSERT_GE (bar.getStatusArea().getWidth(), 0) << width << " sides " << sides;
            // DETAIL may start past the bar's end only when it is empty, because then its right
            // edge equals its x.
            ASSERT_LE (bar.detail.getRight(), juce::jmax (width, bar.detail.getX())) << "DETAIL stays flush right";
        }
}

TEST_F (TopBarFixture, SelectedSlotLightsAOrBOrNeither)
{
    struct Case
    {
        int slot;
        bool aLit, bLit;
    };
    const Case cases[] = { { 0, true, false }, { 1, false, true }, { 2, false, false }, { -1, false, false } };
    // The counters are attached before the first slot change and run over all four cases, so a
    // click fired by any of them shows in the final sum.
    kittest::ClickCounter aClicks (bar.a), bClicks (bar.b);
    for (const auto& c : cases)
    {
        bar.setSelectedSlot (c.slot);
        EXPECT_EQ (bar.a.getToggleState(), c.aLit) << c.slot;
        EXPECT_EQ (bar.b.getToggleState(), c.bLit) << c.slot;
    }
    EXPECT_EQ (aClicks.clicks + bClicks.clicks, 0) << "no notifications";
}

TEST_F (TopBarFixture, ButtonsCarryTheirTextsRolesAndTooltips)
{
    EXPECT_EQ (bar.a.getButtonText(), "A");
    EXPECT_EQ (bar.b.getTooltip(), "Recall the B setting");
    EXPECT_EQ (bar.copy.getTooltip(), "Copy the selected setting to the other slot");
    EXPECT_EQ (bar.detail.getTooltip(), "Show or hide the detailed controls");
    EXPECT_EQ (brui::roleOf (bar.a), "ink");
    // Since a click does not toggle the button itself, the click on B further down leaves A lit
    // until setSelectedSlot is called.
    EXPECT_FALSE (bar.a.getClickingTogglesState());
    EXPECT_FALSE (bar.copy.getProperties().contains (brui::roleProperty));

    bar.setSize (600, barHeight);
    bar.setSelectedSlot (0);
    kittest::click (bar.b);
    EXPECT_TRUE (bar.a.getToggleState()) << "the owner, not the click, moves the lit slot";
    EXPECT_FALSE (bar.b.getToggleState());
}

TEST_F (TopBarFixture, AnEmphasisedStatusIsAnAccentPillThatGrowsLeftwardsPastItsArea)
{
    layout (400, false, false);
    const auto area = bar.getStatusArea();
    // DETAIL starts at 400 - 92 = 308, and 20 pixels before it is 288, so the area is 288 - 154 =
    // 134 wide, too narrow for the text set below.
    ASSERT_EQ (area, R (154, 0, 134, barHeight));
    bar.status = "APPLE QC PASS - DOWNMIX EXACT - MONO SAFE - UNITY";
    brui::LookAndFeel look (brui::teal, brui::paper);

    bar.statusEmphasised = true;
    auto image = kittest::render (bar, look);
    EXPECT_EQ (image.getPixelAt (area.getRight() - 2, 2), brui::teal);
    EXPECT_EQ (image.getPixelAt (area.getX() - 4, 2), brui::teal) << "the pill keeps the text's full width";

    bar.statusEmphasised = false;
    image = kittest::render (bar, look);
    EXPECT_EQ (image.getPixelAt (area.getRight() - 2, 2), brui::paper);
    // Columns 143 to 153 lie between the copy button's end at 142 and the status area at 154. The
    // emphasised pill covers part of them; a plain status must leave them all paper.
    EXPECT_EQ (kittest::countPixelsNear (image, { 143, 0, 11, barHeight }, brui::paper, 0), 11 * barHeight)
        << "a plain status stays inside its area";
    EXPECT_GT (kittest::countPixelsNear (image, area, brui::inkSoft, 60), 5);
}

TEST_F (TopBarFixture, NoStatusDrawsNothing)
{
    layout (600, false, false);
    brui::LookAndFeel look (brui::teal, brui::paper);
    // Emphasis is on while no text is set, so a pill drawn without checking for text would colour
    // the area and lower the count.
    bar.statusEmphasised = true;
    const auto image = kittest::render (bar, look);
    EXPECT_EQ (kittest::countPixelsNear (image, bar.getStatusArea(), brui::paper, 0), bar.getStatusArea().getWidth() * barHeight);
}
