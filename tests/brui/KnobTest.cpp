/*
 * Drives knobs attached to parameters of a test host and checks both directions: mouse and
 * keyboard input must reach the parameter, and host changes must reach the slider. Each test gets
 * its own host from the fixture, builds its knobs on that host's state and feeds the inner slider
 * synthetic mouse events instead of real input. Other tests cover text, tooltip and layout, and
 * two render knobs to an image and inspect the pixels. A parameter id unknown to the host must
 * give a knob that works on its own.
 */
#include "KitTestSupport.h"

#include "brui/Knob.h"

#include <gtest/gtest.h>

namespace
{
struct KnobFixture : ::testing::Test
{
    kittest::ParameterHost host;

    // Finds the value box by type among the slider's direct children, and returns nullptr when
    // there is no label, so callers assert on the result before using it.
    static juce::Label* valueBoxOf (brui::Knob& knob)
    {
        for (auto* child : knob.slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    /** Presses at the knob's centre, drags to the right by dx pixels and releases. */
    static void dragRight (brui::Knob& knob, float dx, bool shift)
    {
        const juce::Point<float> from (40.0f, 40.0f), to (40.0f + dx, 40.0f);
        // Shift is part of the held modifiers from press through drag, so the slider sees the fine
        // mode during the whole movement.
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        knob.slider.mouseDown (kittest::mouseEvent (knob.slider, from, from, held));
        knob.slider.mouseDrag (kittest::mouseEvent (knob.slider, to, from, held));
        // The release carries no modifiers, because the button is already up by then.
        knob.slider.mouseUp (kittest::mouseEvent (knob.slider, to, from, juce::ModifierKeys()));
    }
};
} // namespace

TEST_F (KnobFixture, ShiftDragMovesSixTimesMoreSlowly)
{
    struct Case
    {
        bool shift;
        float pixels;
        float expectedPercent;
    };
    // directWidth runs 0..100 in steps of 0.1.
    const Case cases[] = { { false, 110.0f, 50.0f }, { true, 110.0f, 8.3f }, { true, 220.0f, 16.7f }, { false, 220.0f, 100.0f } };
    // The full range takes 220 pixels, or 6 * 220 = 1320 with shift. So 110 pixels give 110 / 220
    // * 100 = 50, with shift 110 / 1320 * 100 = 8.33, which snaps to 8.3, and 220 pixels with
    // shift give 16.67, which snaps to 16.7.
    for (const auto& c : cases)
    {
        brui::Knob knob (host.state, "directWidth", "Width", {});
        knob.setSize (96, 120);
        // The host outlives the knob of each round, so the parameter still holds the previous
        // result and must go back to 0 before the next drag.
        host.automate ("directWidth", 0.0f);
        dragRight (knob, c.pixels, c.shift);
        EXPECT_NEAR (host.valueOf ("directWidth"), c.expectedPercent, 1e-3) << (c.shift ? "shift " : "") << c.pixels << " px";
        EXPECT_EQ (knob.slider.getMouseDragSensitivity(), c.shift ? 1320 : 220);
    }
}

TEST_F (KnobFixture, DoubleClickReturnsExactlyToTheDefault)
{
    brui::Knob knob (host.state, "rearHighCut", "Rear H-Cut", {});
    knob.setSize (96, 120);
    host.automate ("rearHighCut", 4321.0f);
    ASSERT_EQ (host.valueOf ("rearHighCut"), 4321.0f);

    // Created after the automation above, so it counts just what the double-click causes.
    kittest::GestureCounter gestures (host.parameter ("rearHighCut"));
    knob.slider.mouseDoubleClick (kittest::mouseEvent (knob.slider, { 40, 40 }, { 40, 40 }, juce::ModifierKeys(), 2));

    // Reads the parameter in its own units and compares exactly: a default that came back through
    // a rounded 0..1 value could miss 16000.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (host.parameter ("rearHighCut")).get(), 16000.0f);
    EXPECT_EQ (knob.slider.getValue(), 16000.0);
    ASSERT_NE (valueBoxOf (knob), nullptr);
    EXPECT_EQ (valueBoxOf (knob)->getText(), "16.0 kHz");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (KnobFixture, TypingAValueSetsTheParameterAsOneGesture)
{
    brui::Knob knob (host.state, "rearHighCut", "Rear H-Cut", {});
    knob.setSize (96, 120);
    auto* box = valueBoxOf (knob);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isEditableOnSingleClick());

    kittest::GestureCounter gestures (host.parameter ("rearHighCut"));
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The false holds back the change message, so the parameter is written when the editor closes
    // and not while the text is set.
    editor->setText ("12000", false);
    box->hideEditor (false); // commits the typed text, as return or a click elsewhere does

    EXPECT_EQ (host.valueOf ("rearHighCut"), 12000.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (box->getText(), "12.0 kHz");
}

TEST_F (KnobFixture, HostChangesMoveTheKnob)
{
    brui::Knob knob (host.state, "outputGain", "Output", {});
    host.automate ("outputGain", -6.0f);
    EXPECT_NEAR (knob.slider.getValue(), -6.0, 1e-6);
}

TEST_F (KnobFixture, TooltipIsTheParameterNameAndTheHelp)
{
    brui::Knob knob (host.state, "outputGain", "Output", {});
    EXPECT_EQ (knob.slider.getTooltip(), "Output Gain  |  Shift+drag: fine   Click value: type   Double-click: default");
}

TEST_F (KnobFixture, ASuffixFollowsTheValueTextAfterOneSpace)
{
    brui::Knob knob (host.state, "rearHighCut", "Rear H-Cut", "cut");
    EXPECT_EQ (knob.slider.getTextFromValue (16000.0), "16.0 kHz cut");
    brui::Knob plain (host.state, "rearHighCut", "Rear H-Cut", {});
    EXPECT_EQ (plain.slider.getTextFromValue (16000.0), "16.0 kHz");
}

TEST_F (KnobFixture, AMissingParameterLeavesAnUnboundKnobThatStillDraws)
{
    brui::Knob knob (host.state, "noSuchParameter", "Ghost", {});
    knob.setSize (96, 120);
    EXPECT_FALSE (knob.isBound());
    EXPECT_TRUE (knob.slider.getTooltip().isEmpty());
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());

    // 110 pixels would be half the travel of a bound knob, but without a parameter the range is
    // the slider's own, so the check asks just for a value above zero.
    dragRight (knob, 110.0f, false);
    EXPECT_GT (knob.slider.getValue(), 0.0) << "it still turns";

    brui::LookAndFeel look (brui::teal, brui::paper);
    const auto image = kittest::render (knob, look);
    const auto bodyTone = juce::Colour (0xFFCCC8BEu);
    // The region stops at row 80, above the value box and the caption, so their pixels cannot
    // count as knob body.
    EXPECT_GT (kittest::countPixelsNear (image, { 0, 0, 96, 80 }, bodyTone, 12), 20) << "the knob body is drawn";
}

TEST_F (KnobFixture, LayoutGivesSliderAndCaptionTheirRows)
{
    brui::Knob knob (host.state, "outputGain", "Output", {});
    knob.setSize (96, 120);
    // The caption takes the bottom 19 rows, leaving 120 - 19 = 101 for the slider. Its text box
    // uses 21 of those, so the dial has 80.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 96, 101));
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 96);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 21);

    // 15 - 19 would be negative; the slider height must stop at 0.
    knob.setSize (96, 15);
    EXPECT_EQ (knob.slider.getHeight(), 0) << "below 19 pixels the caption takes the whole height";
}

TEST_F (KnobFixture, CaptionIsDrawnUpperCaseButKeptAsGiven)
{
    brui::Knob mixed (host.state, "outputGain", "Width", {});
    // Both knobs use the same parameter, so the caption's letter case is the one difference
    // between them.
    brui::Knob upper (host.state, "outputGain", "WIDTH", {});
    EXPECT_EQ (mixed.caption, "Width");
    for (auto* k : { &mixed, &upper })
        k->setSize (96, 120);
    brui::LookAndFeel look (brui::teal, brui::paper);
    const auto a = kittest::render (mixed, look), b = kittest::render (upper, look);
    int differing = 0;
    // The rows lie inside the caption strip, which starts at row 101, so the dial and value box do
    // not take part in the comparison.
    for (int y = 102; y < 120; ++y)
        for (int x = 0; x < 96; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    EXPECT_GT (kittest::countPixelsNear (a, { 0, 102, 96, 18 }, brui::inkSoft, 60), 5);
}
