#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brui
{
/** A row of adjoining text buttons, one per choice of a choice parameter; exactly the
    button of the current choice is lit. */
class ChoiceSegment : public juce::Component
{
public:
    /** An empty label list takes the parameter's own choice names. The parameter must be a
        choice parameter held by the value tree. */
    ChoiceSegment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::StringArray& labels);

    /** One button per choice, in choice order. */
    juce::OwnedArray<juce::TextButton> buttons;

    void resized() override;

private:
    std::unique_ptr<juce::ParameterAttachment> attachment;

    void showChoice (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSegment)
};
} // namespace brui
