// Every parameter reaches the window through exactly one control, in both directions.
#include "EditorTestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <map>

using namespace editortest;

namespace
{
// Pairs a snapshot of what the controls show with a gesture per control type, so the tests can
// follow a change from parameter to control and back.
struct EditorWiring : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Show every control, so that each one can be clicked and dragged.
        editor->setDetailMode (true);
    }

    // Keyed by component address, so a snapshot taken before a change can be matched control by
    // control with one taken after it.
    std::map<juce::Component*, juce::String> shownStates()
    {
        std::map<juce::Component*, juce::String> states;
        for (auto* control : allControls())
            states[control] = shownState (*control);
        return states;
    }

    /** A gesture on the control that moves it away from what it shows now. */
    void operate (juce::Component& control)
    {
        if (auto* knob = dynamic_cast<brui::Knob*> (&control))
        {
            // A knob already at its maximum cannot rise, so it is dragged down instead; from any
            // other position an upward drag changes the value.
            const auto atTop = knob->slider.getValue() >= knob->slider.getMaximum();
            dragUp (*knob, atTop ? -60.0f : 60.0f);
        }
        else if (auto* segment = dynamic_cast<brui::ChoiceSegment*> (&control))
        {
            // Clicks the second button when the first is lit and the first otherwise, so the click
            // never lands on the choice already shown.
            click (*segment->buttons[litSegment (*segment) == 0 ? 1 : 0]);
        }
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&control))
        {
            // Picks id 4, or id 2 if 4 is already selected. The synchronous notification runs the
            // listeners before the call returns, so the caller can check the parameter at once.
            combo->setSelectedId (combo->getSelectedId() == 4 ? 2 : 4, juce::sendNotificationSync);
        }
        else if (auto* toggle = dynamic_cast<brui::Toggle*> (&control))
        {
            click (*toggle);
        }
    }
};
} // namespace

TEST_F (EditorWiring, EachOfTheThirtyFiveParametersMovesExactlyOneControl)
{
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 35);
    ASSERT_EQ (allControls().size(), 35u) << "one control per parameter, no more";

    for (auto* base : parameters)
    {
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (base);
        // Taken anew for each parameter, because earlier ones stay where the loop moved them.
        const auto before = shownStates();
        // Jumps to the farther end of the normalised range: 0.3 goes to 1 and 0.5 goes to 0.
        // Moving at least half the range changes even a two-state parameter.
        p.setValueNotifyingHost (p.getValue() < 0.5f ? 1.0f : 0.0f);
        const auto after = shownStates();

        std::vector<juce::Component*> moved;
        for (const auto& [control, state] : before)
            if (after.at (control) != state)
                moved.push_back (control);

        // Must stop the test on failure, since front() below needs a non-empty list.
        ASSERT_EQ (moved.size(), 1u) << p.paramID << " is shown by " << moved.size() << " controls";
        EXPECT_EQ (moved.front(), editor->findControl (p.paramID)) << p.paramID;
    }
}

TEST_F (EditorWiring, AGestureOnEachControlReachesItsParameterAsAGesture)
{
    for (auto* base : processor->getParameters())
    {
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (base);
        auto* control = editor->findControl (p.paramID);
        ASSERT_NE (control, nullptr) << p.paramID;

        const auto before = p.getValue();
        // Has to exist before the gesture in order to count it; a new watch per parameter starts
        // the counts afresh.
        ParameterWatch watch (p);
        operate (*control);

        EXPECT_NE (p.getValue(), before) << p.paramID;
        EXPECT_GE (watch.begins, 1) << p.paramID;
        // A control may open more than one gesture, but each must be closed, or a host would go on
        // treating the parameter as held.
        EXPECT_EQ (watch.begins, watch.ends) << p.paramID;
    }
}

TEST_F (EditorWiring, AHostChangeShowsOnItsControl)
{
    automate (hvup::ids::outputGain, -6.0f);
    EXPECT_DOUBLE_EQ (dynamic_cast<brui::Knob*> (editor->findControl (hvup::ids::outputGain))->slider.getValue(), -6.0);

    automate (hvup::ids::monitor, 2.0f);
    EXPECT_EQ (litSegment (*dynamic_cast<brui::ChoiceSegment*> (editor->findControl (hvup::ids::monitor))), 2);

    automate (hvup::ids::kill, 1.0f);
    EXPECT_TRUE (dynamic_cast<juce::Button*> (editor->findControl (hvup::ids::kill))->getToggleState());
}

TEST_F (EditorWiring, ThePresetMenuListsCustomAndTheTenPresetsFromItemOne)
{
    auto& menu = editor->getPresetBox();
    const auto names = hvup::presetChoiceNames();
    ASSERT_EQ (names.size(), 11);
    ASSERT_EQ (menu.getNumItems(), 11);
    for (int i = 0; i < names.size(); ++i)
    {
        // Ids start at 1 because a ComboBox reserves 0 for no selection; the id is therefore the
        // preset index plus one.
        EXPECT_EQ (menu.getItemId (i), i + 1);
        EXPECT_EQ (menu.getItemText (i), names[i]);
    }
    EXPECT_EQ (menu.getItemText (0), "Custom");
}

TEST_F (EditorWiring, ThePresetMenuAndThePresetIndexAgree)
{
    auto& menu = editor->getPresetBox();
    EXPECT_EQ (menu.getSelectedId(), 1) << "a new instance shows Custom";

    menu.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (plainValue (hvup::ids::preset)), 3) << "the fourth item is preset index 3";

    automate (hvup::ids::preset, 0.0f);
    EXPECT_EQ (menu.getText(), "Custom");
}

TEST_F (EditorWiring, BypassSitsInTheTopBarRightOfThePresetMenu)
{
    auto& bar = editor->getTopBar();
    auto* bypass = dynamic_cast<brui::Toggle*> (editor->findControl (hvup::ids::bypass));
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParentComponent(), &bar);
    EXPECT_EQ (bar.right, bypass);
    EXPECT_EQ (bypass->getButtonText(), "BYPASS");
    EXPECT_TRUE (bypass->isVisible());
    EXPECT_EQ (bar.left, &editor->getPresetBox());
    EXPECT_EQ (editor->getPresetBox().getParentComponent(), &bar);
    // Both components share the bar as parent, so their coordinates compare directly. A gap is
    // required here, while the next check lets the edges touch.
    EXPECT_LT (editor->getPresetBox().getRight(), bypass->getX());
    EXPECT_LE (bypass->getRight(), bar.detail.getX());
}
