/*
 * Stores a control's colour role as a text property on the component itself, so drawing code can
 * look it up without knowing the control's class.
 */
#include "brui/Roles.h"

namespace brui
{
juce::String roleOf (const juce::Component& component)
{
    if (const auto* value = component.getProperties().getVarPointer (roleProperty))
        return value->toString();
    return roles::ink;
}

void setRole (juce::Component& component, const juce::String& role)
{
    component.getProperties().set (roleProperty, role);
}

bool isAccentRole (const juce::String& role)
{
    return role == roles::accent || role == roles::danger;
}
} // namespace brui
