#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brui
{
/** A square text button for one bool parameter, lit in its colour role while the
    parameter is on. */
class Toggle : public juce::ToggleButton
{
public:
    /** The text is shown unchanged; the role is "ink", "accent" or "danger". A parameter ID
        the value tree does not hold leaves a button that flips on click but is bound to
        nothing. */
    Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& buttonText,
            const juce::String& role);

    bool isBound() const noexcept { return attachment != nullptr; }

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace brui
