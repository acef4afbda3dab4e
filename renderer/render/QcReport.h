// The plug-in's QC readings collected over a render: the worst moment of each and the
// per-second timeline.
#pragma once

#include "processor/PublishedMeters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace hvup::render
{
/** The pass limits of the plug-in's QC, as its meters decide qcPass: the fold-down fails at a
    downmix error of 3 dB or more either way, or a mono compatibility of 0.4 or less. */
inline constexpr double qcDownmixLimitDb = 3.0, qcMonoLimit = 0.4;
inline bool failsDownmixLimit (double downmixErrorDb) { return std::abs (downmixErrorDb) >= qcDownmixLimitDb; }
inline bool failsMonoLimit (double monoCompatibility) { return monoCompatibility <= qcMonoLimit; }

/** The plug-in's quality-control readings at one moment (or the worst over a stretch). */
struct QcReadings
{
    float ituMatchPercent = 100.0f;
    float downmixErrorDb = 0.0f;
    float monoCompatibility = 1.0f;
    float unityResidualDb = engine::silentPeakDb;
    bool qcPass = true;
};

/** The reading further from the ideal of each pair. */
QcReadings worse (const QcReadings& a, const QcReadings& b);

/** One second of the timeline. */
struct QcSecond
{
    int second = 0;
    std::vector<float> peakDb; // per written channel
    QcReadings worst;          // the worst reading of the second; qcPass: every block passed
    bool clip = false;         // a written sample beyond full scale
};

/** What the renderer reports about one file: peaks per channel, clip flags, the plug-in's
    QC meters at the end of the file and at their worst, and the verdict. */
struct QcSummary
{
    juce::StringArray channelNames; // the bed file's channels, then the stem files' channels
    std::vector<float> peakDb;
    std::vector<bool> clipped;
    QcReadings last, worst;
    bool inputClip = false;
    bool stemsActive = false;
    bool pass = true;
    juce::StringArray warnings;
    std::vector<QcSecond> timeline;
};

/** Collects the summary block by block, from the written samples and from the meters that
    the processor publishes after every block (the same values the plug-in's QC panel shows). */
class QcCollector
{
public:
    QcCollector (juce::StringArray channelNames, double sampleRate, bool stemsActive);

    /** channels[c] holds numSamples samples of written channel c, in channelNames order;
        `readings` and `inputClip` are what the processor published after that block. */
    void addBlock (const float* const* channels, int numSamples, const QcReadings& readings, bool inputClip);

    /** The input's samples that went into the render, to tell a programme from digital
        silence, which the plug-in's meters cannot: in silence they hold their start values,
        which pass. */
    void addInput (const float* const* channels, int numChannels, int numSamples);

    QcSummary finish();

private:
    QcSummary summary;
    double sampleRate;
    juce::int64 position = 0;
    std::vector<float> peaks;
    float inputPeak = 0.0f;
};

/** The QC readings that the processor published after its last block. */
QcReadings readQcMeters (const PublishedMeters& meters);

/** Peak in dBFS, engine::silentPeakDb (-240) at or below 1e-12. */
float peakToDb (float peak) noexcept;

/** "APPLE QC PASS" or "APPLE QC WARN", as the plug-in's badge reads. */
juce::String verdictText (const QcSummary& summary);

/** The line that a store master's summary and page print beside the verdict, which is the
    fold-down's and not the stores': "passed" with what was checked, or "failed: " and each
    limit of the stores the master breaks. */
juce::String storeChecksText (const juce::StringArray& failures);
} // namespace hvup::render
