#pragma once

#include "SilentLevels.h"

namespace hvup::engine
{
/** The engine's channel order for every 12-channel vector, output and meter. */
enum BedChannel
{
    bedLeft,
    bedRight,
    bedCentre,
    bedLfe,
    bedSideLeft,
    bedSideRight,
    bedRearLeft,
    bedRearRight,
    bedTopFrontLeft,
    bedTopFrontRight,
    bedTopRearLeft,
    bedTopRearRight,
    bedChannelCount
};

/** Levels and quality-control readings left by the engine after every block. */
struct EngineMeters
{
    float inputPeakDb[2] { silentLevelDb, silentLevelDb };
    float bedPeakDb[bedChannelCount] { silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb,
                                       silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb };
    /** Slot 0 the direct stem, 1 the ambience stem, 2 the LFE stem; block peaks before output gain. */
    float stemPeakDb[3] { silentLevelDb, silentLevelDb, silentLevelDb };
    float bedRmsDb[bedChannelCount] { silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb,
                                      silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb, silentLevelDb };
    float lfePeakDb = silentLevelDb;
    float bedMaxPeakDb = silentLevelDb;
    float ituMatchPercent = 100.0f;
    float foldMatchPercent = 100.0f;
    float heightRatioDb = silentLevelDb;
    float frontCorrelation = 1.0f;
    float unityResidualDb = silentPeakDb;
    bool inputClip = false;
    bool outputClip = false;
    bool monitorActive = false;
    bool directBusActive = false;
    bool ambienceBusActive = false;
    bool lfeBusActive = false;
    bool directExcluded = false;
    bool ambienceExcluded = false;
    bool lfeExcluded = false;
    float downmixErrorDb = 0.0f;
    float monoCompatibility = 1.0f;
    bool qcPass = true;
    bool phaseLockEngaged = false;
    float phaseLockReductionDb = 0.0f;
};
} // namespace hvup::engine
