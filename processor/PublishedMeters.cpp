/*
 * Carries the engine's meter record into the atomics that the editor reads. The constructor gives
 * the level arrays their silent starting values, and storeEngineMeters then overwrites the
 * measured fields after each block.
 */
#include "PublishedMeters.h"

#include <cstddef>

namespace
{
// Both arrays must have the same length n, so a record and a published field of different sizes
// fail to compile.
template <std::size_t n>
void storeAll (std::atomic<float> (&fields)[n], const float (&values)[n]) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        fields[i].store (values[i]);
}

template <std::size_t n>
void fillAll (std::atomic<float> (&fields)[n], float value) noexcept
{
    for (auto& field : fields)
        field.store (value);
}
} // namespace

// Only the arrays are filled here; the single fields take their starting values from their
// declarations.
PublishedMeters::PublishedMeters() noexcept
{
    using hvup::engine::silentLevelDb;
    fillAll (inputPeakDb, silentLevelDb);
    fillAll (bedPeakDb, silentLevelDb);
    fillAll (bedRmsDb, silentLevelDb);
    fillAll (stemPeakDb, silentLevelDb);
}

// Bus activity, latency and sample rate are not part of this record; the processor stores those
// itself in publishMeters.
void PublishedMeters::storeEngineMeters (const hvup::engine::EngineMeters& m) noexcept
{
    storeAll (inputPeakDb, m.inputPeakDb);
    storeAll (bedPeakDb, m.bedPeakDb);
    storeAll (bedRmsDb, m.bedRmsDb);
    storeAll (stemPeakDb, m.stemPeakDb);
    lfePeakDb.store (m.lfePeakDb);
    bedMaxPeakDb.store (m.bedMaxPeakDb);
    ituMatchPercent.store (m.ituMatchPercent);
    foldMatchPercent.store (m.foldMatchPercent);
    heightRatioDb.store (m.heightRatioDb);
    frontCorrelation.store (m.frontCorrelation);
    unityResidualDb.store (m.unityResidualDb);
    downmixErrorDb.store (m.downmixErrorDb);
    monoCompatibility.store (m.monoCompatibility);
    qcPass.store (m.qcPass);
    phaseLockEngaged.store (m.phaseLockEngaged);
    phaseLockReductionDb.store (m.phaseLockReductionDb);
    inputClip.store (m.inputClip);
    outputClip.store (m.outputClip);
    monitorActive.store (m.monitorActive);
    directExcluded.store (m.directExcluded);
    ambienceExcluded.store (m.ambienceExcluded);
    lfeExcluded.store (m.lfeExcluded);
}
