/*
 * Copies the published meter values out of their atomics into plain fields, which the displays can
 * then compare and paint without touching shared data.
 */
#include "editor/DisplaySnapshot.h"

#include <cstddef>

namespace
{
// Both parameters deduce n, so arrays of different lengths fail to compile instead of being read
// past the end.
template <std::size_t n>
void loadAll (std::array<float, n>& copy, const std::atomic<float> (&fields)[n]) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        copy[i] = fields[i].load();
}
} // namespace

void DisplaySnapshot::refresh (const PublishedMeters& meters, int totalOutputChannels) noexcept
{
    // The loads are independent: values published in between can make a later field, such as
    // qcPass, newer than the levels before it.
    loadAll (inputPeakDb, meters.inputPeakDb);
    loadAll (bedPeakDb, meters.bedPeakDb);
    loadAll (stemPeakDb, meters.stemPeakDb);
    directBusActive = meters.directBusActive.load();
    ambienceBusActive = meters.ambienceBusActive.load();
    lfeBusActive = meters.lfeBusActive.load();
    ituMatchPercent = meters.ituMatchPercent.load();
    foldMatchPercent = meters.foldMatchPercent.load();
    unityResidualDb = meters.unityResidualDb.load();
    downmixErrorDb = meters.downmixErrorDb.load();
    monoCompatibility = meters.monoCompatibility.load();
    qcPass = meters.qcPass.load();
    phaseLockEngaged = meters.phaseLockEngaged.load();
    phaseLockReductionDb = meters.phaseLockReductionDb.load();
    inputClip = meters.inputClip.load();
    outputClip = meters.outputClip.load();
    outputChannels = totalOutputChannels;
    sampleRate = meters.sampleRate.load();
}
