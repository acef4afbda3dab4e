// The top bar's A, B and COPY drive the processor's settings slots, and the buttons follow
// the processor's active slot.
#include "EditorTestSupport.h"

#include "processor/ParameterIds.h"

using namespace editortest;

namespace
{
// Reads the lit state from the buttons themselves, so a test can compare it with the processor's
// active slot.
struct EditorSlots : EditorFixture
{
    bool aLit() { return editor->getTopBar().a.getToggleState(); }
    bool bLit() { return editor->getTopBar().b.getToggleState(); }
};
} // namespace

TEST_F (EditorSlots, ANewInstanceLightsA)
{
    EXPECT_TRUE (aLit());
    EXPECT_FALSE (bLit());
}

// The value traced through the slots: A holds 20 and the first switch carries it into B, B is then
// set to 80, going back to A recalls 20 and returning to B recalls 80.
TEST_F (EditorSlots, BSelectsSlotOneAndASelectsSlotZeroAgain)
{
    automate (hvup::ids::separation, 20.0f);
    click (editor->getTopBar().b);
    EXPECT_EQ (processor->getActiveSlot(), 1);
    // No tick is made after the click, so the buttons have to follow at once.
    EXPECT_TRUE (bLit());
    EXPECT_FALSE (aLit());
    EXPECT_FLOAT_EQ (plainValue (hvup::ids::separation), 20.0f) << "the first switch copies A into B";

    automate (hvup::ids::separation, 80.0f);
    click (editor->getTopBar().a);
    EXPECT_EQ (processor->getActiveSlot(), 0);
    EXPECT_TRUE (aLit());
    EXPECT_FALSE (bLit());
    EXPECT_FLOAT_EQ (plainValue (hvup::ids::separation), 20.0f) << "A is recalled";
    // The knob must show the recalled value as well, again without a tick.
    EXPECT_EQ (dynamic_cast<brui::Knob*> (editor->findControl (hvup::ids::separation))->slider.getValue(), 20.0);

    click (editor->getTopBar().b);
    EXPECT_FLOAT_EQ (plainValue (hvup::ids::separation), 80.0f) << "B kept what was set in it";
}

TEST_F (EditorSlots, CopyFillsTheOtherSlotAndKeepsTheActiveOne)
{
    automate (hvup::ids::surroundLevel, 33.0f);
    click (editor->getTopBar().copy);

    // A copy taken after the click, so the comparisons below all read one fixed state.
    const auto slots = processor->getSettingsSlots();
    EXPECT_EQ (slots.getActive(), 0);
    // Validity and equal sizes are asserted first because the loop indexes both lists with the
    // same i.
    ASSERT_TRUE (slots.isValid (1));
    ASSERT_EQ (slots.getEntries (1).size(), slots.getEntries (0).size());
    for (int i = 0; i < slots.getEntries (0).size(); ++i)
    {
        EXPECT_EQ (slots.getEntries (1)[i].parameterId, slots.getEntries (0)[i].parameterId);
        EXPECT_EQ (slots.getEntries (1)[i].value, slots.getEntries (0)[i].value);
    }
    EXPECT_TRUE (aLit());

    // Switching to the copy changes no parameter.
    ParameterWatch watch (parameter (hvup::ids::surroundLevel));
    // The watch was attached after the value was set to 33, so it counts only changes caused by
    // this switch. Both slots hold the same values, hence none.
    click (editor->getTopBar().b);
    EXPECT_EQ (watch.changes, 0);
    EXPECT_FLOAT_EQ (plainValue (hvup::ids::surroundLevel), 33.0f);
}

// Slot B starts out invalid and is filled by the first switch or by COPY. A click on the slot that
// is already active must do neither, so B is still invalid afterwards.
TEST_F (EditorSlots, ClickingTheActiveSlotChangesNothing)
{
    automate (hvup::ids::separation, 55.0f);
    ParameterWatch watch (parameter (hvup::ids::separation));
    click (editor->getTopBar().a);
    EXPECT_EQ (processor->getActiveSlot(), 0);
    EXPECT_FALSE (processor->getSettingsSlots().isValid (1));
    EXPECT_EQ (watch.changes, 0);
    EXPECT_TRUE (aLit());
}

TEST_F (EditorSlots, ARestoredStateWithBActiveLightsBWithinOneTick)
{
    // A second processor supplies a state saved with slot 1 active, while the one under test is
    // still on slot 0.
    BrellwickHalvaneUpmixProcessor other;
    other.selectSlot (1);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (processor->getActiveSlot(), 1);

    // The slot changed through the restored state and not through a click, so the buttons are
    // given one tick to follow.
    editor->timerCallback();
    EXPECT_TRUE (bLit());
    EXPECT_FALSE (aLit());
}
