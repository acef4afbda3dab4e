#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brui
{
/** The strip along the top of the window: slot buttons "A" and "B", "COPY", "DETAIL" at the
    far right, room for one owner control at each side and a status text between them. The
    owner wires what the buttons do. */
class TopBar : public juce::Component
{
public:
    TopBar();

    juce::TextButton a { "A" };
    juce::TextButton b { "B" };
    juce::TextButton copy { "COPY" };
    juce::TextButton detail { "DETAIL" };

    /** The owner's controls at the left end and just left of "DETAIL", or null. The owner
        adds them as visible children, calls resized() and keeps them alive. */
    juce::Component* left = nullptr;
    juce::Component* right = nullptr;

    /** The status text (empty for none) and whether it is drawn as an accent pill; the owner
        repaints after changing either. */
    juce::String status;
    bool statusEmphasised = false;

    /** Lights "A" for slot 0 and "B" for slot 1, without notifications; any other value
        lights neither. */
    void setSelectedSlot (int slot);

    /** Where the status goes, as computed by the last layout. */
    juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Rectangle<int> statusArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace brui
