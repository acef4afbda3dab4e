#pragma once

#include <juce_core/juce_core.h>

/** The VST3 bundle that this build made, or the one HALVANE_VST3 points at (an installed
    copy, say). HALVANE_VST3_BINARY is the library inside the built bundle. */
inline juce::File builtBundle()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("HALVANE_VST3", {});
    if (overridden.isNotEmpty())
        return juce::File (overridden);
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return juce::File (HALVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}
