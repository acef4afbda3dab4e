/*
 * Checks that a toggle button and its host parameter follow each other, and that the button
 * carries its role, text and tooltip. Clicks are simulated and the resulting parameter value and
 * gesture counts are read from the test host; the last test renders the button and samples its
 * fill. A toggle without a matching parameter must still flip, but leave the host alone.
 */
#include "KitTestSupport.h"

#include "brui/Roles.h"
#include "brui/Toggle.h"

#include <gtest/gtest.h>

TEST (Toggle, ClickWritesTheParameterAsOneGestureAndTheHostMovesTheButton)
{
    kittest::ParameterHost host;
    brui::Toggle toggle (host.state, "bypass", "BYPASS", "danger");
    toggle.setSize (96, 28);
    ASSERT_TRUE (toggle.isBound());
    EXPECT_FALSE (toggle.getToggleState());

    kittest::GestureCounter gestures (host.parameter ("bypass"));
    kittest::click (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (host.valueOf ("bypass"), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // From here the host leads: the button must follow in both directions without a click.
    host.automate ("bypass", 0.0f);
    EXPECT_FALSE (toggle.getToggleState());
    host.automate ("bypass", 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
}

TEST (Toggle, CarriesItsRoleAndATooltipOfTextAndParameterName)
{
    kittest::ParameterHost host;
    brui::Toggle toggle (host.state, "bypass", "BYPASS", "danger");
    EXPECT_EQ (brui::roleOf (toggle), "danger");
    EXPECT_EQ (toggle.getButtonText(), "BYPASS");
    EXPECT_EQ (toggle.getTooltip(), "BYPASS  |  Bypass");
}

TEST (Toggle, AMissingParameterLeavesAnUnboundButtonThatStillFlips)
{
    kittest::ParameterHost host;
    brui::Toggle toggle (host.state, "noSuchSwitch", "KILL", "accent");
    toggle.setSize (96, 28);
    EXPECT_FALSE (toggle.isBound());
    // The separator stays even though there is no parameter name to follow it.
    EXPECT_EQ (toggle.getTooltip(), "KILL  |  ");

    // Watches a parameter the toggle was not asked for, to show that an unbound click does not end
    // up in it.
    kittest::GestureCounter gestures (host.parameter ("bypass"));
    kittest::click (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (gestures.changes, 0);
    EXPECT_EQ (host.valueOf ("bypass"), 0.0f);
}

TEST (Toggle, DrawsAsATextButtonWithoutTickBox)
{
    kittest::ParameterHost host;
    brui::Toggle toggle (host.state, "bypass", "BYPASS", "danger");
    toggle.setSize (96, 28);
    brui::LookAndFeel look (brui::teal, brui::paper);

    auto image = kittest::render (toggle, look);
    // This pixel is at mid-height near the left edge, inside the outline and clear of the centred
    // text, where a tick box would sit. The fill is flat there, so the colour is compared exactly.
    EXPECT_EQ (image.getPixelAt (6, 14), brui::paper) << "off: a paper box, no tick box at the left";

    // Switching through the host also shows that the drawing follows the parameter.
    host.automate ("bypass", 1.0f);
    image = kittest::render (toggle, look);
    EXPECT_EQ (image.getPixelAt (6, 14), brui::teal) << "a lit danger toggle is filled with the accent";
}
