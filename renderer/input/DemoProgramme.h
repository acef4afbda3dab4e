// The built-in demo programme.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hvup::render
{
inline constexpr double demoSampleRate = 48000.0;
inline constexpr double demoSeconds = 20.0;

/** The built-in demo programme, rendered when no input file is named: 20 seconds of stereo
    at 48 kHz with the things an upmix has to sort out, a centred lead, a wide pad,
    transients and bass below 80 Hz. Synthesised, and the same on every call. */
juce::AudioBuffer<float> makeDemoProgramme();
} // namespace hvup::render
