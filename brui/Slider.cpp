#include "brui/Slider.h"

namespace brui
{
// The framework measures an absolute drag from the mouse-down point, so changing Shift in
// the middle of a drag rescales the whole distance dragged so far.
void Slider::followShift (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragPixels : normalDragPixels);
}

void Slider::mouseDown (const juce::MouseEvent& e)
{
    followShift (e);
    juce::Slider::mouseDown (e);
}

void Slider::mouseDrag (const juce::MouseEvent& e)
{
    followShift (e);
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}
} // namespace brui
