/*
 * Gives a toggle button its role and a tooltip of the form "text  |  parameter name", then leaves
 * a JUCE attachment to keep button and parameter in step, using the state's undo manager.
 */
#include "brui/Toggle.h"

#include "brui/Roles.h"

namespace brui
{
Toggle::Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& buttonText,
                const juce::String& role)
    : juce::ToggleButton (buttonText)
{
    setRole (*this, role);

    auto* parameter = state.getParameter (parameterId);
    setTooltip (buttonText + "  |  " + (parameter != nullptr ? parameter->getName (80) : juce::String()));

    if (parameter != nullptr)
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, state.undoManager);
}
} // namespace brui
