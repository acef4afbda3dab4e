/*
 * Folds a render's blocks into one summary: channel peaks, clip flags, last and worst meter
 * readings and a per-second timeline. RenderJob's writing stage calls addInput for each chunk and
 * addBlock for each block in it, in playback order, because the timeline is placed by a running
 * sample position. After the last block, finish() turns the collected linear peaks into dB, adds
 * the warnings and derives the verdict from them.
 */
#include "renderer/render/QcReport.h"

#include "renderer/render/StoreLimits.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
// Fields are chosen independently, so the result may mix readings of different moments. The
// downmix error is compared by magnitude but keeps its sign: -2.5 against 2.0 gives -2.5.
QcReadings worse (const QcReadings& a, const QcReadings& b)
{
    QcReadings w;
    w.ituMatchPercent = std::min (a.ituMatchPercent, b.ituMatchPercent);
    w.downmixErrorDb = std::abs (a.downmixErrorDb) >= std::abs (b.downmixErrorDb) ? a.downmixErrorDb : b.downmixErrorDb;
    w.monoCompatibility = std::min (a.monoCompatibility, b.monoCompatibility);
    w.unityResidualDb = std::max (a.unityResidualDb, b.unityResidualDb);
    w.qcPass = a.qcPass && b.qcPass;
    return w;
}

QcReadings readQcMeters (const PublishedMeters& meters)
{
    // These separate loads form one consistent set only while no block is being processed;
    // RenderJob reads them right after processBlock, on the same thread.
    QcReadings r;
    r.ituMatchPercent = meters.ituMatchPercent.load();
    r.downmixErrorDb = meters.downmixErrorDb.load();
    r.monoCompatibility = meters.monoCompatibility.load();
    r.unityResidualDb = meters.unityResidualDb.load();
    r.qcPass = meters.qcPass.load();
    return r;
}

float peakToDb (float peak) noexcept
{
    return peak > 1.0e-12f ? 20.0f * std::log10 (peak) : engine::silentPeakDb;
}

juce::String verdictText (const QcSummary& summary)
{
    return summary.pass ? "APPLE QC PASS" : "APPLE QC WARN";
}

juce::String storeChecksText (const juce::StringArray& failures)
{
    if (! failures.isEmpty())
        return "failed: " + failures.joinIntoString ("; ");
    return "passed (integrated loudness at or below " + juce::String (storeMaxIntegratedLufs, 1) + " LKFS, true peak at or below "
        + juce::String (storeMaxTruePeakDbtp, 1) + " dBTP; tracks, objects, rate and bit depth as the profile allows)";
}

QcCollector::QcCollector (juce::StringArray channelNames, double rate, bool stemsActive)
    : sampleRate (rate)
{
    // The parameter is moved from here, so the peaks below take their size from the summary's
    // list.
    summary.channelNames = std::move (channelNames);
    summary.stemsActive = stemsActive;
    peaks.assign (static_cast<size_t> (summary.channelNames.size()), 0.0f);
}

void QcCollector::addBlock (const float* const* channels, int numSamples, const QcReadings& now, bool inputClip)
{
    if (numSamples <= 0)
        return;

    // A block counts wholly towards the second its first sample falls in: at 48000 Hz, 512 samples
    // from position 47900 belong to second 0.
    const auto second = static_cast<int> (static_cast<double> (position) / sampleRate);
    if (summary.timeline.empty() || summary.timeline.back().second != second)
    {
        QcSecond entry;
        entry.second = second;
        entry.peakDb.assign (peaks.size(), 0.0f); // linear peaks until finish()
        entry.worst = now;
        summary.timeline.push_back (entry);
    }
    // Taken after the push_back, which may move the entries.
    auto& current = summary.timeline.back();

    for (size_t c = 0; c < peaks.size(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], numSamples);
        // The larger magnitude of the two extremes: samples from -0.8 to 0.5 peak at 0.8.
        const float peak = std::max (-range.getStart(), range.getEnd());
        peaks[c] = std::max (peaks[c], peak);
        current.peakDb[c] = std::max (current.peakDb[c], peak);
        if (peak > 1.0f)
            current.clip = true;
    }

    current.worst = worse (current.worst, now);
    summary.last = now;
    // The first block replaces the default readings, so position must not advance before this
    // test.
    summary.worst = position == 0 ? now : worse (summary.worst, now);
    summary.inputClip = summary.inputClip || inputClip;
    position += numSamples;
}

void QcCollector::addInput (const float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels && numSamples > 0; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], numSamples);
        inputPeak = std::max ({ inputPeak, -range.getStart(), range.getEnd() });
    }
}

QcSummary QcCollector::finish()
{
    summary.peakDb.clear();
    summary.clipped.clear();
    for (float peak : peaks)
    {
        summary.peakDb.push_back (peakToDb (peak));
        summary.clipped.push_back (peak > 1.0f);
    }
    // Converts in place, so a second finish() would take dB values for linear peaks.
    for (auto& second : summary.timeline)
        for (auto& peak : second.peakDb)
            peak = peakToDb (peak);

    // Digital silence passes the meters, which hold their start values; it is no programme.
    if (inputPeak == 0.0f)
        summary.warnings.add ("the input is digital silence (every sample is zero)");
    if (! summary.worst.qcPass)
    {
        int failedSeconds = 0;
        for (const auto& second : summary.timeline)
            failedSeconds += second.worst.qcPass ? 0 : 1;
        summary.warnings.add ("the fold-down failed QC (downmix error beyond 3 dB or mono compatibility below 0.4) in "
                              + juce::String (failedSeconds) + " of " + juce::String (static_cast<int> (summary.timeline.size())) + " seconds");
    }
    for (int c = 0; c < summary.channelNames.size(); ++c)
        if (summary.clipped[static_cast<size_t> (c)])
            summary.warnings.add (summary.channelNames[c] + " clips");
    // One warning of any kind, silence included, turns the verdict to WARN; a clipped input alone
    // adds none.
    summary.pass = summary.warnings.isEmpty();
    return summary;
}
} // namespace hvup::render
