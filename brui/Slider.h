#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brui
{
/** A juce::Slider with the kit's fine-adjust rule: dragging with Shift held moves the value
    six times more slowly. */
class Slider : public juce::Slider
{
public:
    /** Pixels of drag for the full range, normally and with Shift held. */
    static constexpr int normalDragPixels = 220;
    static constexpr int fineDragPixels = 1320;

    using juce::Slider::Slider;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void followShift (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace brui
