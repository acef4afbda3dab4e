// How far a mix's stems, summed, are from the stereo master they were mixed into: the null
// residual that tells a complete, matching set of stems from one that is not.
#pragma once

#include "renderer/input/ProgrammeSource.h"

#include <memory>

namespace hvup::render
{
/** A residual above this, after the level is matched, is more than mastering's bus
    compression and limiting leave (the manual's "Atmos masters from stems" gives the reason):
    the stems do not add up to the master. */
inline constexpr double referenceWarningDb = -12.0;

/** The stems' sum against the master: the residual (dB, relative to the master's energy)
    after the one gain (dB, master over sum) that matches them best. */
struct ReferenceFigures
{
    juce::String file;
    double residualDb = 0.0;
    double gainDb = 0.0;
    bool warning = false;
};

/** Reads the master beside the render, chunk by chunk in order, at the render's rate, and adds
    up what the residual needs. A mono side is compared with each channel of a stereo one. */
class ReferenceNull
{
public:
    ReferenceNull (const juce::File& file, std::unique_ptr<ProgrammeSource> master);

    /** The next numSamples of the stems' sum; false, with the reason in error(), when the
        master cannot be read. */
    bool add (const juce::AudioBuffer<float>& stemsSum, int numSamples);

    const juce::String& error() const { return failure; }

    ReferenceFigures finish() const;

private:
    juce::File file;
    std::unique_ptr<ProgrammeSource> master;
    juce::AudioBuffer<float> buffer;
    juce::int64 position = 0;
    double masterEnergy = 0.0, sumEnergy = 0.0, product = 0.0;
    juce::String failure;
};
} // namespace hvup::render
