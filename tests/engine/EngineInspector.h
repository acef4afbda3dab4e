#pragma once

// The engine's inner states, read by tests only.
#include "UpmixEngine.h"

namespace hvup::engine
{
struct UpmixEngineInspector
{
    static float sideRatio (const UpmixEngine& e) { return e.sideRatio; }
    static double extractionAmount (const UpmixEngine& e) { return e.extractionAmount.current; }
    static float inputCorrelation (const UpmixEngine& e) { return e.inputCorrelation; }

    /** The LFE low-pass of one side at the slope the settings select. */
    static const ButterworthFilter& lfeLowPass (const UpmixEngine& e, int side)
    {
        return e.currentSettings.lfeSlope >= LfeSlope::dB24 ? e.lfeLowPass24[side] : e.lfeLowPass12[side];
    }
    static const ButterworthFilter& rearHighCut (const UpmixEngine& e, int side) { return e.rearHighCut[side]; }
    static const AllpassDiffuser& diffuser (const UpmixEngine& e, int index) { return e.diffusers[index]; }
};
} // namespace hvup::engine
