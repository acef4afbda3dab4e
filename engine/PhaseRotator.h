#pragma once

#include "EngineMath.h"

#include <cmath>

namespace hvup::engine
{
/** First-order all-pass H(z) = (a + z^-1) / (1 + a z^-1) whose coefficient is searched so that
    its phase at a chosen frequency equals the requested angle. Used to rotate the LFE. */
struct PhaseRotator
{
    double sampleRate = 48000.0;
    double frequencyHz = 80.0;
    double phaseDegrees = 0.0;
    double a = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    /** Phase in degrees of the all-pass with coefficient a at normalised angular frequency w. */
    static double phaseAt (double coefficient, double w)
    {
        const double s = std::sin (w), c = std::cos (w);
        return (std::atan2 (-s, c + coefficient) - std::atan2 (-coefficient * s, coefficient * c + 1.0)) * 180.0 / pi;
    }

    void design()
    {
        if (std::fabs (phaseDegrees) < 0.01)
        {
            a = 0.0;
            return;
        }
        const double w = 2.0 * pi * frequencyHz / sampleRate;
        // The phase rises monotonically with a, from about -180 degrees (a -> -1) to 0 (a -> +1).
        double hi = 0.999, lo = -0.999;
        for (int i = 0; i < 64; ++i)
        {
            const double mid = (hi + lo) * 0.5;
            if (phaseAt (mid, w) > phaseDegrees)
                hi = mid;
            else
                lo = mid;
        }
        a = (hi + lo) * 0.5;
    }

    void clear() { x1 = y1 = 0.0; }

    double process (double x)
    {
        if (std::fabs (a) < 1.0e-7)
            return x;
        const double y = a * x + x1 - a * y1;
        x1 = x;
        y1 = flushToZero (y);
        return y;
    }
};
} // namespace hvup::engine
