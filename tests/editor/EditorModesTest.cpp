// The compact and the detail view: sizes, which controls show, where they sit, and how the
// choice survives closing the window and saving the state.
#include "EditorTestSupport.h"

#include "editor/EditorLayout.h"
#include "processor/ParameterIds.h"

#include <set>

using namespace editortest;

namespace
{
// The controls that the compact view shows, and no others. The tests compare this list with what
// is visible, so a control added to the compact view has to be added here too.
const char* const coreIds[] = { hvup::ids::dropVox, hvup::ids::phaseLock, hvup::ids::kill,
                                hvup::ids::compatibility, hvup::ids::centerMode, hvup::ids::stemMode,
                                hvup::ids::separation, hvup::ids::ambienceLevel, hvup::ids::surroundLevel,
                                hvup::ids::outputGain };

struct EditorModes : EditorFixture
{
    std::set<juce::Component*> controlsFor (std::initializer_list<const char*> ids)
    {
        std::set<juce::Component*> controls;
        for (auto* id : ids)
            controls.insert (editor->findControl (id));
        return controls;
    }

    // The sets hold component pointers, so two of them compare by identity, whatever the order of
    // the ids or of the component tree.
    std::set<juce::Component*> coreControls()
    {
        std::set<juce::Component*> controls;
        for (auto* id : coreIds)
            controls.insert (editor->findControl (id));
        return controls;
    }

    /** The visible parameter controls of the editor's own area (the top bar's are apart). */
    std::set<juce::Component*> visibleContentControls()
    {
        std::set<juce::Component*> controls;
        // visibleControls() walks the whole tree, top bar included; the parent check keeps just
        // the editor's direct children.
        for (auto* control : visibleControls())
            if (control->getParentComponent() == editor.get())
                controls.insert (control);
        return controls;
    }
};
} // namespace

TEST_F (EditorModes, ANewInstanceOpensCompactWithTheTenCoreControls)
{
    EXPECT_FALSE (editor->isDetailMode());
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 496);
    EXPECT_EQ (visibleContentControls(), coreControls());
    // Equal sets alone would not notice two ids leading to the same component, as a set keeps it
    // once. The size shows that the ten are distinct.
    EXPECT_EQ (visibleContentControls().size(), 10u);
    EXPECT_TRUE (editor->getTopBar().isVisible());
    EXPECT_TRUE (editor->getPresetBox().isVisible());
    EXPECT_TRUE (editor->getBrandPanel().isVisible());
    EXPECT_TRUE (editor->getBrandPanel().compact);
    EXPECT_EQ (editor->getTopBar().detail.getButtonText(), "DETAIL");
}

// Detail adds to the compact view instead of replacing it: 10 core controls plus 23 detail
// controls make the 33 expected below.
TEST_F (EditorModes, DetailShowsTheTwentyThreeDetailControlsAndRelabelsTheButton)
{
    click (editor->getTopBar().detail);

    EXPECT_TRUE (editor->isDetailMode());
    // The choice is kept in the processor, which outlives the editor, so a window opened later can
    // read it.
    EXPECT_TRUE (processor->uiExpanded);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 826);
    EXPECT_EQ (editor->getTopBar().detail.getButtonText(), "COMPACT");
    EXPECT_FALSE (editor->getBrandPanel().compact);

    const auto visible = visibleContentControls();
    EXPECT_EQ (visible.size(), 33u);
    for (auto* control : editor->getDetailControls())
        EXPECT_EQ (visible.count (control), 1u);
    EXPECT_EQ (editor->getDetailControls().size(), 23u);
}

// The same button switches both ways, so two clicks are a round trip. It catches bounds or
// visibility left behind by the detail layout.
TEST_F (EditorModes, CompactAgainRestoresTheCompactRectangles)
{
    click (editor->getTopBar().detail);
    click (editor->getTopBar().detail);

    EXPECT_FALSE (editor->isDetailMode());
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 496);
    EXPECT_EQ (editor->getTopBar().detail.getButtonText(), "DETAIL");
    EXPECT_EQ (visibleContentControls(), coreControls());
    // The expected rectangles come from the layout function for the compact width, not from values
    // noted before the first click.
    for (const auto& place : hvup::layout::compactPlacements (980))
        EXPECT_EQ (editor->findControl (place.parameterId)->getBounds(), place.bounds) << place.parameterId;
}

// The shared right edge in numbers: kill ends at 878 + 76 = 954 and the top bar at 262 + 692 =
// 954, which is 26 pixels short of the 980 wide window. In detail the top bar keeps the same
// margin: 262 + 912 = 1174 of 1200.
TEST_F (EditorModes, TheCompactViewAlignsKillAndTheTopBarToTheContentRight)
{
    // Under the stem-mode segment: on the first row the centre-mode segment covers x 722 to 962.
    EXPECT_EQ (editor->findControl (hvup::ids::kill)->getBounds(), juce::Rectangle<int> (878, 376, 76, 26));
    EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (262, 16, 692, 32));
    EXPECT_EQ (editor->findControl (hvup::ids::centerMode)->getRight(), 962);

    editor->setDetailMode (true);
    EXPECT_EQ (editor->findControl (hvup::ids::kill)->getPosition(), juce::Point<int> (798, 606));
    EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (262, 16, 912, 32));
}

// The processor stays alive while the editor is destroyed and created again. Both directions are
// tried, since a fixed opening mode would pass one of them.
TEST_F (EditorModes, ANewEditorOpensInTheLastModeUsed)
{
    click (editor->getTopBar().detail);
    closeEditor();
    openEditor();
    EXPECT_TRUE (editor->isDetailMode());
    EXPECT_EQ (editor->getWidth(), 1200);

    click (editor->getTopBar().detail);
    closeEditor();
    openEditor();
    EXPECT_FALSE (editor->isDetailMode());
    EXPECT_EQ (editor->getWidth(), 980);
}

TEST_F (EditorModes, ARestoredStateOpensTheWindowInTheSavedMode)
{
    editor->setDetailMode (true);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // The editor refers to its processor until it is destroyed, so it has to go before the
    // processor is replaced below.
    closeEditor();

    // A second instance, restored with its window closed.
    processor = std::make_unique<BrellwickHalvaneUpmixProcessor>();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    openEditor();
    EXPECT_TRUE (editor->isDetailMode());
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 826);
}

TEST_F (EditorModes, TheLfePhaseKnobIsShownInDetailClearOfEveryOtherControl)
{
    // Looked up while the compact view is showing: the control exists in both modes and only its
    // visibility and bounds change. The same pointer is therefore used after the switch.
    auto* lfePhase = editor->findControl (hvup::ids::lfePhase);
    ASSERT_NE (lfePhase, nullptr);
    EXPECT_FALSE (lfePhase->isVisible());

    editor->setDetailMode (true);
    ASSERT_TRUE (lfePhase->isVisible());
    const auto bounds = lfePhase->getBounds();
    EXPECT_GE (bounds.getWidth(), 100);
    EXPECT_GE (bounds.getHeight(), 100);
    // Inside the content area and above the status line.
    EXPECT_GE (bounds.getX(), hvup::layout::contentLeft);
    EXPECT_LE (bounds.getRight(), hvup::layout::contentRight (editor->getWidth()));
    // At the detail height this is 826 - 53 = 773, the top of the status line.
    EXPECT_LE (bounds.getBottom(), editor->getHeight() - 53);

    for (auto* other : visibleContentControls())
    {
        // The knob is in the visible set itself and would intersect its own bounds.
        if (other == lfePhase)
            continue;
        EXPECT_FALSE (other->getBounds().intersects (bounds)) << shownState (*other);
    }
    // The top bar is not a parameter control, so the loop above does not cover it.
    EXPECT_FALSE (editor->getTopBar().getBounds().intersects (bounds));
}
