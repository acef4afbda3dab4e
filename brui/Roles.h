#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brui
{
/** Name of the component property that gives a control its colour role. */
inline const juce::Identifier roleProperty { "brRole" };

namespace roles
{
inline const juce::String ink { "ink" };
inline const juce::String accent { "accent" };
inline const juce::String danger { "danger" };
} // namespace roles

/** The control's colour role; a control without the property is an "ink" control. */
juce::String roleOf (const juce::Component& component);

/** Sets the control's colour role property. */
void setRole (juce::Component& component, const juce::String& role);

/** True for the roles that light up in the accent colour ("accent" and "danger"). */
bool isAccentRole (const juce::String& role);
} // namespace brui
