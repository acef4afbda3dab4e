#pragma once

#include "EngineMeters.h"
#include "SilentLevels.h"

#include <atomic>

/** The meter and quality-control values that the audio thread leaves for the editor.
    Every field is its own atomic: the audio thread stores them one by one after each block
    and the editor loads them one by one, so a reader may see fields of two neighbouring
    blocks together. The initial values are what the editor shows before the first block. */
struct PublishedMeters
{
    PublishedMeters() noexcept;

    /** Stores every field that the engine measures, from its record of the last block. */
    void storeEngineMeters (const hvup::engine::EngineMeters& engineMeters) noexcept;

    std::atomic<float> inputPeakDb[2];
    std::atomic<float> bedPeakDb[hvup::engine::bedChannelCount]; // engine bed order
    std::atomic<float> bedRmsDb[hvup::engine::bedChannelCount];  // engine bed order
    std::atomic<float> stemPeakDb[3];                            // direct, ambience, LFE stem
    std::atomic<float> lfePeakDb { hvup::engine::silentLevelDb };
    std::atomic<float> bedMaxPeakDb { hvup::engine::silentLevelDb };
    std::atomic<float> ituMatchPercent { 100.0f };
    std::atomic<float> foldMatchPercent { 100.0f };
    std::atomic<float> heightRatioDb { hvup::engine::silentLevelDb };
    std::atomic<float> frontCorrelation { 1.0f };
    std::atomic<float> unityResidualDb { hvup::engine::silentPeakDb };
    std::atomic<float> downmixErrorDb { 0.0f };
    std::atomic<float> monoCompatibility { 1.0f };
    std::atomic<bool> qcPass { true };
    std::atomic<bool> phaseLockEngaged { false };
    std::atomic<float> phaseLockReductionDb { 0.0f };
    std::atomic<bool> inputClip { false };
    std::atomic<bool> outputClip { false };
    std::atomic<bool> monitorActive { false };
    std::atomic<bool> directBusActive { false };
    std::atomic<bool> ambienceBusActive { false };
    std::atomic<bool> lfeBusActive { false };
    std::atomic<bool> directExcluded { false };
    std::atomic<bool> ambienceExcluded { false };
    std::atomic<bool> lfeExcluded { false };
    std::atomic<int> latencySamples { 0 };
    std::atomic<double> sampleRate { 48000.0 };
};
