// What the stores refuse in a master: the limits of their delivery sheets and of the Dolby
// Atmos Master ADM Profile, checked before a store master is published.
#pragma once

#include "renderer/output/AdmMaster.h"
#include "renderer/render/LoudnessMeter.h"
#include "renderer/render/Normalisation.h"
#include "renderer/render/ParameterSettings.h"

#include <string>
#include <vector>

namespace hvup::render
{
/** The stores' ceilings: integrated loudness and true peak of the whole programme. */
inline constexpr double storeMaxIntegratedLufs = -18.0;
inline constexpr double storeMaxTruePeakDbtp = -1.0;
inline constexpr LoudnessCeilings storeLoudnessCeilings { storeMaxIntegratedLufs, storeMaxTruePeakDbtp };

/** The band the stores want the LFE kept to: a low-pass whose cut-off lies at or below the
    band's top, steep enough that one octave above the top it is at least as far down as a
    24 dB/oct (4th-order Butterworth) low-pass at the top would be. */
inline constexpr double storeLfeBandTopHz = 150.0;

/** What a store master holds, as the limits see it. */
struct StoreMasterFacts
{
    int tracks = 0;
    int objects = 0;     // Objects-type audioObjects
    int bedChannels = 0; // the largest DirectSpeakers pack
    std::uint32_t sampleRate = 0;
    int bitDepth = 0;
    double integratedLufs = 0.0; // of bed and objects together (BS.1770-4)
    double truePeakDbtp = 0.0;   // the highest of every track
};

StoreMasterFacts storeMasterFacts (const AdmDescription& description, std::uint32_t sampleRate, int bitDepth, const LoudnessFigures& programme);

/** Each limit the master breaks (loudness and true peak checked and printed to the hundredth),
    in one line each ("integrated loudness -16.23 LKFS is above the stores' -18.0 LKFS ceiling
    ..."); empty when it may be delivered. */
std::vector<std::string> storeLimitViolations (const StoreMasterFacts& facts);

/** How far the LFE low-pass falls one octave above the stores' band, in dB (negative), for a
    Butterworth low-pass of `order` at `cutoffHz`. */
double lfeAttenuationOctaveAboveBandDb (double cutoffHz, int order);

/** A warning when these settings leave the LFE wider than the stores' band (the LFE slope of
    12 dB/oct with a cut-off above 75 Hz); empty when they keep it. */
std::string lfeBandLimitWarning (juce::AudioProcessor& processor);
} // namespace hvup::render
