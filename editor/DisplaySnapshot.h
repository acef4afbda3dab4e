#pragma once

#include "processor/PublishedMeters.h"

#include <array>

/** The editor's own copy of the values its displays show. The refresh tick overwrites it
    from the processor's published meters; painting reads only this copy, never the
    atomics, so one paint always sees one set of numbers. The initial values hold until
    the first tick. */
struct DisplaySnapshot
{
    std::array<float, 2> inputPeakDb { hvup::engine::silentLevelDb, hvup::engine::silentLevelDb };
    std::array<float, hvup::engine::bedChannelCount> bedPeakDb {}; // engine bed order
    std::array<float, 3> stemPeakDb {};                            // direct, ambience, LFE stem bus
    bool directBusActive = false;
    bool ambienceBusActive = false;
    bool lfeBusActive = false;
    float ituMatchPercent = 100.0f;
    float foldMatchPercent = 100.0f;
    float unityResidualDb = hvup::engine::silentPeakDb;
    float downmixErrorDb = 0.0f;
    float monoCompatibility = 1.0f;
    bool qcPass = true;
    bool phaseLockEngaged = false;
    float phaseLockReductionDb = 0.0f;
    bool inputClip = false;
    bool outputClip = false;
    /** The processor's total number of output channels over its enabled buses. */
    int outputChannels = 12;
    double sampleRate = 48000.0;

    /** Loads every field that a display uses, one atomic at a time. */
    void refresh (const PublishedMeters& meters, int totalOutputChannels) noexcept;
};
