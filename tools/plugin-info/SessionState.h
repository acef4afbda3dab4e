#pragma once

#include "HostedPlugin.h"

/** The plug-in's state as a host keeps it in a project, written by one build and read by
    another (Linux and Windows, say). */
namespace hvhost
{
/** Loads the bundle, gives it an earlier session (slot B active, a different slot A, the
    detail view) and automates parameters in slot B, as a user would; writes the host's saved
    state to the file and returns the summary of the instance that saved it. */
bool saveSession (const juce::File& bundle, const juce::File& stateFile, juce::String& summary, juce::String& error);

/** Restores the file in a fresh instance of the bundle and returns its summary. */
bool loadSession (const juce::File& bundle, const juce::File& stateFile, juce::String& summary, juce::String& error);
} // namespace hvhost
