#include "brui/ChoiceSegment.h"

#include "brui/Roles.h"

namespace brui
{
ChoiceSegment::ChoiceSegment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                              const juce::StringArray& labels)
{
    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr); // callers create segments only for choice parameters

    auto names = labels;
    if (names.isEmpty())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            names = choice->choices;

    const auto parameterName = parameter != nullptr ? parameter->getName (80) : juce::String();

    for (int i = 0; i < names.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (names[i].toUpperCase()));
        setRole (*button, roles::accent);
        button->setClickingTogglesState (false); // lit only by the parameter
        button->setTooltip (parameterName + "  |  " + names[i]);
        button->onClick = [this, i] {
            // A complete gesture, and none at all when the choice is already set.
            if (attachment != nullptr)
                attachment->setValueAsCompleteGesture ((float) i);
        };
        addAndMakeVisible (button);
    }

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { showChoice (value); }, nullptr);
        attachment->sendInitialUpdate();
    }
}

void ChoiceSegment::showChoice (float value)
{
    const auto index = juce::roundToInt (value);
    for (int j = 0; j < buttons.size(); ++j)
        buttons[j]->setToggleState (j == index, juce::dontSendNotification);
}

void ChoiceSegment::resized()
{
    const auto weightOf = [] (const juce::TextButton& button) { return 8.2f * (float) button.getButtonText().length() + 22.0f; };

    float total = 0.0f;
    for (auto* button : buttons)
        total += weightOf (*button);
    const auto factor = total > 0.0f ? (float) getWidth() / total : 1.0f;

    float x = 0.0f;
    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        const auto left = juce::roundToInt (x);
        x += weightOf (*button) * factor;
        const auto right = juce::roundToInt (x);
        // Every button but the last reaches one pixel into its neighbour, so the two
        // outlines merge into one line.
        const auto overlap = i < buttons.size() - 1 ? 1 : 0;
        button->setBounds (left, 0, right - left + overlap, getHeight());
    }
}
} // namespace brui
