// Finding NaN and infinite samples in an input, so that they are refused rather than upmixed.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hvup::render
{
/** One sample that is not a finite number: where it is and what it is. */
struct NonFiniteSample
{
    juce::int64 frame = 0; // from the start of the file
    int channel = 0;       // from 0
    float value = 0.0f;    // NaN, +Inf or -Inf
};

/** The first NaN or infinity among numFrames interleaved frames of numChannels samples that
    start at frame firstFrame of the file; empty when every sample is finite. */
std::optional<NonFiniteSample> findNonFiniteSample (const float* interleaved, int numFrames, int numChannels, juce::int64 firstFrame);

/** The refusal of an input that holds one, in one line without the file name: "non-finite
    sample (NaN) at 0.250 s (sample 12000), channel 2 of 2; ...". A float file can hold NaN
    or infinity where a converter or a plug-in failed; the upmix's filters would spread it
    into every channel for as long as it lasts, and the QC meters read it as silence. */
juce::String nonFiniteSampleText (const NonFiniteSample& sample, int numChannels, double sampleRate);
} // namespace hvup::render
