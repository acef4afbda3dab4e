/*
 * Checks a row of buttons that shows and sets one choice parameter, in both directions: a change
 * of the parameter must light the matching button, and a click must write the parameter. Each test
 * builds its segment on the fixture's host, a processor with a fresh value tree, then reads
 * bounds, lit states, texts or gesture counts back from the buttons and the parameter.
 */
#include "KitTestSupport.h"

#include "brui/ChoiceSegment.h"
#include "brui/Roles.h"

#include <gtest/gtest.h>

namespace
{
struct ChoiceSegmentFixture : ::testing::Test
{
    kittest::ParameterHost host;

    static std::vector<juce::Rectangle<int>> boundsOf (const brui::ChoiceSegment& segment)
    {
        std::vector<juce::Rectangle<int>> result;
        for (auto* button : segment.buttons)
            result.push_back (button->getBounds());
        return result;
    }

    static std::vector<bool> litOf (const brui::ChoiceSegment& segment)
    {
        std::vector<bool> result;
        for (auto* button : segment.buttons)
            result.push_back (button->getToggleState());
        return result;
    }
};

using R = juce::Rectangle<int>;
} // namespace

TEST_F (ChoiceSegmentFixture, WidthIsSharedByTextWeightWithAOnePixelOverlap)
{
    struct Case
    {
        const char* parameter;
        juce::StringArray labels;
        int width;
        std::vector<R> expected;
    };
    // Weight = 8.2 x characters + 22; every button but the last reaches one pixel further.
    const Case cases[] = {
        { "compatibility", { "BROAD", "EXACT" }, 200, { R (0, 0, 101, 24), R (100, 0, 100, 24) } },
        { "compatibility", { "A", "LONGER" }, 100, { R (0, 0, 31, 24), R (30, 0, 70, 24) } },
        { "monitor", {}, 400, { R (0, 0, 93, 24), R (92, 0, 109, 24), R (200, 0, 117, 24), R (316, 0, 84, 24) } },
    };
    for (const auto& c : cases)
    {
        brui::ChoiceSegment segment (host.state, c.parameter, c.labels);
        segment.setSize (c.width, 24);
        EXPECT_EQ (boundsOf (segment), c.expected) << c.labels.joinIntoString (",") << " in " << c.width;
    }
}

TEST_F (ChoiceSegmentFixture, HostAutomationLightsOnlyTheChosenSegmentWithoutClickNotifications)
{
    brui::ChoiceSegment segment (host.state, "monitor", {});
    EXPECT_EQ (litOf (segment), (std::vector<bool> { true, false, false, false })) << "the current choice is lit at once";

    // A counter registers its own address as a listener, so it is held by pointer and doesn't move
    // when the vector grows. Declared after the segment, the counters also go while the buttons
    // still exist.
    std::vector<std::unique_ptr<kittest::ClickCounter>> clicks;
    int onClickCalls = 0;
    for (auto* button : segment.buttons)
    {
        clicks.push_back (std::make_unique<kittest::ClickCounter> (*button));
        button->onClick = [&onClickCalls] { ++onClickCalls; };
    }

    // No message loop runs before the next check, so the lit state has to follow within this call.
    host.automate ("monitor", 2.0f);
    EXPECT_EQ (litOf (segment), (std::vector<bool> { false, false, true, false }));
    for (auto& counter : clicks)
        EXPECT_EQ (counter->clicks, 0);
    EXPECT_EQ (onClickCalls, 0);
}

TEST_F (ChoiceSegmentFixture, ClickingAnUnlitSegmentSetsTheChoiceAsOneGesture)
{
    brui::ChoiceSegment segment (host.state, "monitor", {});
    // The click helper presses at (5, 5) inside the button, so the row is given a size first.
    segment.setSize (400, 24);
    kittest::GestureCounter gestures (host.parameter ("monitor"));

    kittest::click (*segment.buttons[3]);
    EXPECT_EQ (host.valueOf ("monitor"), 3.0f);
    EXPECT_EQ (litOf (segment), (std::vector<bool> { false, false, false, true }));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (ChoiceSegmentFixture, ClickingTheLitSegmentChangesNothingAndStartsNoGesture)
{
    // Done before the segment and the counter exist, so the segment starts on index 1 and this
    // change isn't counted.
    host.automate ("monitor", 1.0f);
    brui::ChoiceSegment segment (host.state, "monitor", {});
    segment.setSize (400, 24);
    kittest::GestureCounter gestures (host.parameter ("monitor"));

    kittest::click (*segment.buttons[1]);
    EXPECT_EQ (host.valueOf ("monitor"), 1.0f);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.changes, 0);
    EXPECT_EQ (litOf (segment), (std::vector<bool> { false, true, false, false })) << "the click does not toggle the button itself";
}

TEST_F (ChoiceSegmentFixture, EmptyLabelsTakeTheChoiceNamesUpperCasedWhileTooltipsKeepTheirSpelling)
{
    brui::ChoiceSegment segment (host.state, "lfeSlope", {});
    ASSERT_EQ (segment.buttons.size(), 2);
    EXPECT_EQ (segment.buttons[0]->getButtonText(), "12 DB/OCT");
    EXPECT_EQ (segment.buttons[1]->getButtonText(), "24 DB/OCT");
    EXPECT_EQ (segment.buttons[0]->getTooltip(), "LFE Slope  |  12 dB/oct");
    EXPECT_EQ (litOf (segment), (std::vector<bool> { false, true }));
}

TEST_F (ChoiceSegmentFixture, GivenLabelsAreShownUpperCasedAndEveryButtonIsAnAccentButton)
{
    brui::ChoiceSegment segment (host.state, "compatibility", { "Broad", "Exact" });
    EXPECT_EQ (segment.buttons[1]->getButtonText(), "EXACT");
    EXPECT_EQ (segment.buttons[1]->getTooltip(), "Downmix Compatibility  |  Exact");
    for (auto* button : segment.buttons)
    {
        EXPECT_EQ (brui::roleOf (*button), "accent");
        // The buttons don't toggle themselves; the lit state follows the parameter, so a click on
        // the lit one can leave it lit.
        EXPECT_FALSE (button->getClickingTogglesState());
        EXPECT_TRUE (button->isVisible());
    }
}
