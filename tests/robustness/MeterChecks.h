/*
 * Loads the published meters one after another and folds their finiteness into a single result.
 * The fields are listed by hand, so one added to PublishedMeters stays unchecked until it is
 * listed here.
 */
#pragma once

#include "processor/PublishedMeters.h"

#include <cmath>

/** Every number the editor can load from the published meters is finite. */
inline bool allPublishedMetersFinite (const PublishedMeters& m)
{
    bool finite = true;
    /* Once false, the flag stays false, whatever later meters hold. */
    auto check = [&finite] (float x) { finite = finite && std::isfinite (x); };
    for (auto& x : m.inputPeakDb)
        check (x.load());
    for (auto& x : m.bedPeakDb)
        check (x.load());
    for (auto& x : m.bedRmsDb)
        check (x.load());
    for (auto& x : m.stemPeakDb)
        check (x.load());
    for (const auto* x : { &m.lfePeakDb, &m.bedMaxPeakDb, &m.ituMatchPercent, &m.foldMatchPercent, &m.heightRatioDb,
                           &m.frontCorrelation, &m.unityResidualDb, &m.downmixErrorDb, &m.monoCompatibility, &m.phaseLockReductionDb })
        check (x->load());
    return finite && std::isfinite (m.sampleRate.load());
}
