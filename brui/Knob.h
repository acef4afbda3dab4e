#pragma once

#include "brui/Slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brui
{
/** A rotary control for one float parameter: knob, value box below it and an upper-case
    caption at the bottom, kept in step with the parameter by a slider attachment. */
class Knob : public juce::Component
{
public:
    /** Help appended to the parameter's name in the knob's tooltip. */
    static const juce::String tooltipHelp;

    /** Binds to the parameter with the given ID; if the value tree holds none, the knob
        still draws and turns but is bound to nothing. A non-empty suffix is appended to
        the value text after one space. */
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& captionText,
          const juce::String& suffix);

    /** The label drawn under the knob (upper-cased when drawn). */
    const juce::String caption;
    /** The rotary control. */
    Slider slider;

    bool isBound() const noexcept { return attachment != nullptr; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    // Declared after the slider, so it is destroyed first.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace brui
