#pragma once

#include "HostedPlugin.h"

/** The hosted plug-in's editor in a real window, as a host shows it. */
namespace hvhost
{
/** Opens the editor on the desktop, lets it draw for a moment, reads back what the window
    shows (where the platform lets a program do that: on Windows, through GDI) and closes it.
    The picture is invalid where the window cannot be read back. */
bool showEditor (juce::AudioPluginInstance& plugin, juce::Image& picture, juce::String& error);

/** Compares two pictures of the same window: sizes, the share of pixels that match within a
    small tolerance (text drawn by other font engines differs at its edges), and the mean
    difference. Writes the difference, amplified, to `difference`. True when the sizes match
    and at least `minimumMatchingShare` of the pixels do. */
bool comparePictures (const juce::Image& reference, const juce::Image& picture, double minimumMatchingShare, const juce::File& difference);
} // namespace hvhost
