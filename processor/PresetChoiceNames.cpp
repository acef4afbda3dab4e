#include "ParameterLayout.h"

namespace hvup
{
juce::StringArray presetChoiceNames()
{
    // Index 0 leaves the parameters as the user set them; 1 to 10 are the factory presets.
    return { "Custom",
             "Music Bed 7.1.4",
             "Vocal Upfront",
             "Wide Cinematic",
             "Ambient Bloom",
             "Orchestral Hall",
             "Height Lift",
             "Object Split (Unity)",
             "LFE Split 80",
             "LFE Off (Full Range)",
             "Broadcast Safe" };
}
} // namespace hvup
