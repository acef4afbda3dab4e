// The LFE band of the input: the low-passed pair that the bass split and the LFE take.
#pragma once

#include "EnginePath.h"
#include "SvfPair.h"
#include "SvfQuad.h"
#include "UpmixEngine.h"

namespace hvup::engine
{
/** The LFE band of both input channels, one instant at a time. Both sides share one design, so
    each section runs as a left/right pair; the 12 dB band and the 24 dB band's first section take
    the same input, so they run side by side as one quad. Both slopes share the cutoff, so they
    are active or inactive together. The states return to the filters when it goes. */
template <typename Lanes>
struct UpmixEngine::LowBands
{
    const bool active;
    SvfQuad<Lanes> band12AndFirst;
    SvfPair band24Second;
    SwitchRamp& slope24;

    explicit LowBands (UpmixEngine& e)
        : active (e.lfeLowPass24[0].active),
          band12AndFirst (e.lfeLowPass12[0].section1, e.lfeLowPass12[1].section1, e.lfeLowPass24[0].section1, e.lfeLowPass24[1].section1),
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
        Lanes twice;
        join (x, x, twice);
        const Lanes both = band12AndFirst.lowPass (twice);
        const Double2 y12 = lowHalf (both);
        const auto y24 = band24Second.lowPass (highHalf (both));
        // A change of slope crossfades between the two bands; settled, one passes untouched.
        const double w = slope24.next();
        const auto y = w == 1.0 ? y24 : w == 0.0 ? y12
                                                 : y12 * (1.0 - w) + y24 * w;
        lowL = y[0];
        lowR = y[1];
    }
};

template <typename Lanes>
HALVANE_PATH_INLINE void UpmixEngine::filterLowBands (const float* inL, const float* inR, double* lowL, double* lowR, int count)
{
    LowBands<Lanes> bands (*this);
    for (int n = 0; n < count; ++n)
        bands.next (inL[n], inR[n], lowL[n], lowR[n]);
}
} // namespace hvup::engine
