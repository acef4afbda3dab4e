// Both views as a user reads them: no control covers another, every label reads whole at the
// font that draws it, and a choice keeps its full name in its tooltip.
#include "EditorTestSupport.h"

#include "brui/Fonts.h"
#include "brui/LookAndFeel.h"
#include "brui/TextDrawing.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSurface.h"
#include "processor/ParameterIds.h"

using namespace editortest;

namespace
{
/** Below this height the display face's capitals stop reading at a glance. */
constexpr float smallestLabelHeight = 9.5f;

// One value of the suite's parameter: the name ends up in the test names and failure messages, the
// flag goes to setDetailMode.
struct View
{
    const char* name;
    bool detail;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo (const View& view, std::ostream* os)
{
    *os << view.name;
}

// Each TEST_P on this fixture runs twice, once per view, so expected counts that differ between
// the views are chosen from GetParam().detail.
struct EditorLegibility : EditorFixture, ::testing::WithParamInterface<View>
{
    void SetUp() override
    {
        // The base set-up creates the editor, so it has to run before the mode is set on it.
        EditorFixture::SetUp();
        editor->setDetailMode (GetParam().detail);
    }

    /** True when the component and every parent up to the editor are visible. */
    bool shown (const juce::Component& component) const
    {
        // A child's own flag stays true when only its parent is hidden, so the whole chain is
        // checked. The walk stops before the editor, so the result does not depend on whether the
        // window itself has been shown.
        for (auto* c = &component; c != nullptr && c != editor.get(); c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return true;
    }

    /** Every button the window shows: toggles, segment buttons and the top bar's. */
    void collectButtons (juce::Component& parent, std::vector<juce::Button*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            // A hidden child ends the walk for its whole subtree, as nothing below it can be seen.
            if (! shown (*child))
                continue;
            if (auto* button = dynamic_cast<juce::Button*> (child))
                found.push_back (button);
            // The walk goes on below a button too, so nesting does not hide any button from the
            // count.
            collectButtons (*child, found);
        }
    }

    std::vector<juce::Button*> shownButtons()
    {
        std::vector<juce::Button*> found;
        collectButtons (*editor, found);
        return found;
    }
};

// Used for failure messages only. The text the user sees comes first, then the component's name,
// and the C++ type name as a last resort so that the message is never blank.
juce::String nameOf (const juce::Component& c)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText();
    if (auto* knob = dynamic_cast<const brui::Knob*> (&c))
        return knob->caption;
    return c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
}
} // namespace

TEST_P (EditorLegibility, NoTwoVisibleControlsOverlapAndEachStaysInTheWindow)
{
    std::vector<juce::Component*> shownChildren;
    for (auto* child : editor->getChildren())
        if (child->isVisible())
            shownChildren.push_back (child);
    // A lower bound, so that the loops below cannot pass merely because the list is empty or
    // nearly so.
    ASSERT_GE (shownChildren.size(), 12u);

    for (size_t i = 0; i < shownChildren.size(); ++i)
    {
        // Direct children share the editor's coordinates, which is why their bounds compare
        // without conversion.
        const auto bounds = shownChildren[i]->getBounds();
        EXPECT_TRUE (editor->getLocalBounds().contains (bounds)) << nameOf (*shownChildren[i]);
        // Starting at i + 1 checks each pair once and never a control against itself. Rectangles
        // that only share an edge do not intersect, so neighbours may touch.
        for (size_t j = i + 1; j < shownChildren.size(); ++j)
            EXPECT_FALSE (bounds.intersects (shownChildren[j]->getBounds()))
                << nameOf (*shownChildren[i]) << " " << bounds.toString() << " and " << nameOf (*shownChildren[j]) << " "
                << shownChildren[j]->getBounds().toString();
    }
}

TEST_P (EditorLegibility, EveryButtonLabelFitsWholeAtTheFontThatDrawsIt)
{
    // The count is exact, not a minimum: adding or removing a button in either view means changing
    // the number below as well.
    const auto buttons = shownButtons();
    // The top bar's five, the toggles and every segment button of the view.
    ASSERT_EQ (buttons.size(), GetParam().detail ? 29u : 15u);

    for (auto* button : buttons)
    {
        const auto text = button->getButtonText();
        // The width given to fittedFont is the same one the result is measured against. Fitting
        // may narrow the text, so the three checks belong together: the label fits, it is not
        // squeezed past the minimum, and its height is still readable. The 0.001 only absorbs
        // float rounding.
        const auto width = (float) brui::LookAndFeel::roleTextArea (*button).getWidth();
        const auto font = brui::fittedFont (brui::LookAndFeel::roleTextFont (*button), text, width);
        EXPECT_LE (brui::lineWidth (font, text), width) << text;
        EXPECT_GE (font.getHorizontalScale(), brui::minimumTextSqueeze - 0.001f) << text;
        EXPECT_GE (font.getHeight(), smallestLabelHeight) << text;
    }
}

TEST_P (EditorLegibility, EveryKnobCaptionFitsItsKnobAtTheCaptionFont)
{
    // No fittedFont here: the caption has to fit at this font as it is, with no squeeze to help
    // it. It is measured in upper case against the full width of the knob.
    const auto captionFont = brui::bodyFont (11.5f, false, 0.14f);
    int knobs = 0;
    for (auto* control : visibleControls())
        if (auto* knob = dynamic_cast<brui::Knob*> (control))
        {
            ++knobs;
            EXPECT_LE (brui::lineWidth (captionFont, knob->caption.toUpperCase()), (float) knob->getWidth()) << knob->caption;
        }
    // Proves that the loop really met the knobs of this view; with none found, the width checks
    // would pass untested.
    EXPECT_EQ (knobs, GetParam().detail ? 19 : 4);
}

TEST_P (EditorLegibility, TheStatusLineReadsWholeWithoutShrinkingItsFont)
{
    // The texts, fonts and areas come from the surface code for the current snapshot and window
    // size, so nothing has to be painted to check them.
    const auto lines = hvup::surface::statusLineTexts (editor->getSnapshot(), editor->getWidth(), editor->getHeight());
    // Must stop the test on failure, since the next line reads index 1.
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[1].text, hvup::surface::knobHint().toUpperCase()) << "the whole hint, up to DOUBLE-CLICK DEFAULT";

    for (const auto& line : lines)
    {
        const auto font = brui::fittedFont (line.font, line.text, line.area.getWidth());
        EXPECT_LE (brui::lineWidth (font, line.text), line.area.getWidth()) << line.text;
        // Fitting may change the horizontal scale of the font but not its height, so all three
        // texts keep the height they were laid out with.
        EXPECT_EQ (font.getHeight(), line.font.getHeight()) << "a squeeze is enough: " << line.text;
        EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (line.area)) << line.text;
    }
}

// The lambda names each run after its view, giving test names that end in /compact and /detail.
// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (BothViews, EditorLegibility, ::testing::Values (View { "compact", false }, View { "detail", true }),
                          [] (const ::testing::TestParamInfo<View>& p) { return std::string (p.param.name); });

namespace
{
// For tests that make sense in the detail view only. It is a plain fixture, so they run once
// instead of once per view.
struct DetailLegibility : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->setDetailMode (true);
    }
};

// Window coordinates at the detail width, 212 pixels apart. The right edge is also where the
// detail view's top bar ends: 262 + 912 = 1174.
constexpr int lfeColumnLeft = 962;
constexpr int lfeColumnRight = 1174;
} // namespace

TEST_F (DetailLegibility, TheLfeControlsAndTheMonitorStayInsideTheLfeColumn)
{
    for (const auto* id : { hvup::ids::lfeMode, hvup::ids::lfeSlope, hvup::ids::lfeLpf, hvup::ids::lfeGain,
                            hvup::ids::verticalLfeExclude, hvup::ids::downmixIncludeLfe, hvup::ids::monitor })
    {
        const auto bounds = editor->findControl (id)->getBounds();
        EXPECT_GE (bounds.getX(), lfeColumnLeft) << id;
        EXPECT_LE (bounds.getRight(), lfeColumnRight) << id;
    }
    const auto toggle = editor->findControl (hvup::ids::downmixIncludeLfe)->getBounds();
    const auto monitor = editor->findControl (hvup::ids::monitor)->getBounds();
    // getBottom() is y plus height, the first row below the toggle, so equal values mean touching
    // without overlap.
    EXPECT_LE (toggle.getBottom(), monitor.getY()) << "the monitor segment sits below the DOWNMIX LFE toggle";
    EXPECT_EQ (monitor.getY(), editor->findControl (hvup::ids::centerMode)->getY()) << "on the first stem-split row";
}

TEST_F (DetailLegibility, EveryMonitorChoiceShowsItsNameAndKeepsItsFullNameInTheTooltip)
{
    auto* segment = dynamic_cast<brui::ChoiceSegment*> (editor->findControl (hvup::ids::monitor));
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (hvup::ids::monitor));
    ASSERT_NE (segment, nullptr);
    ASSERT_NE (choice, nullptr);
    // Both lists are indexed with the same i below, so their sizes must agree first.
    ASSERT_EQ (segment->buttons.size(), choice->choices.size());

    for (int i = 0; i < segment->buttons.size(); ++i)
    {
        // Segment i has to stand for choice i: the order of the buttons is tested along with their
        // texts.
        const auto& name = choice->choices[i];
        EXPECT_EQ (segment->buttons[i]->getButtonText(), name.toUpperCase());
        // Only the end of the tooltip is fixed, separator and name in their original case;
        // whatever comes before it is free to change.
        EXPECT_TRUE (segment->buttons[i]->getTooltip().endsWith ("  |  " + name)) << segment->buttons[i]->getTooltip();
    }
}
