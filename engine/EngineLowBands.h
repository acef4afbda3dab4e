// The LFE band of the input: the low-passed pair that the bass split and the LFE take.
#pragma once

#include "EnginePath.h"
#include "SvfPair.h"
#include "UpmixEngine.h"

namespace hvup::engine
{
/** The LFE band of both input channels, one instant at a time. Both sides share one design, so
    each section runs as a left/right pair; both slopes share the cutoff, so they are active or
    inactive together. The states return to the filters when it goes. */
struct UpmixEngine::LowBands
{
    const bool active;
    SvfPair band12, band24First, band24Second;
    SwitchRamp& slope24;

    explicit LowBands (UpmixEngine& e)
        : active (e.lfeLowPass24[0].active),
          band12 (e.lfeLowPass12[0].section1, e.lfeLowPass12[1].section1),
          band24First (e.lfeLowPass24[0].section1, e.lfeLowPass24[1].section1),
          band24Second (e.lfeLowPass24[0].section2, e.lfeLowPass24[1].section2),
          slope24 (e.lfeSlope24)
    {}

    HALVANE_PATH_INLINE void next (float inL, float inR, double& lowL, double& lowR)
    {
        if (! active)
        {
            lowL = inL;
            lowR = inR;
            return;
        }
        const Double2 x { inL, inR };
        const auto y12 = band12.lowPass (x);
        const auto y24 = band24Second.lowPass (band24First.lowPass (x));
        // A change of slope crossfades between the two bands; settled, one passes untouched.
        const double w = slope24.next();
        const auto y = w == 1.0 ? y24 : w == 0.0 ? y12
                                                 : y12 * (1.0 - w) + y24 * w;
        lowL = y[0];
        lowR = y[1];
    }
};

HALVANE_PATH_INLINE void UpmixEngine::filterLowBands (const float* inL, const float* inR, double* lowL, double* lowR, int count)
{
    LowBands bands (*this);
    for (int n = 0; n < count; ++n)
        bands.next (inL[n], inR[n], lowL[n], lowR[n]);
}
} // namespace hvup::engine
