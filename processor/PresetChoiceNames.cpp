#include "FactoryPresets.h"
#include "ParameterLayout.h"

namespace hvup
{
juce::StringArray presetChoiceNames()
{
    // Index 0 leaves the parameters as the user set them; 1 to 10 are the factory presets.
    juce::StringArray names { "Custom" };
    for (const auto& preset : factoryPresets)
        names.add (preset.name);
    return names;
}
} // namespace hvup
