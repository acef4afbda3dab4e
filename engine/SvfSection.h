#pragma once

#include "SvfStep.h"

#include <cmath>

namespace hvup::engine
{
/** One second-order state-variable section (trapezoidal, topology-preserving form)
    with low-pass and high-pass outputs. Double precision throughout. */
struct SvfSection
{
    double sampleRate = 48000.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double k = 0.0;   // damping, 1/Q
    double ic1 = 0.0; // integrator states
    double ic2 = 0.0;

    /** Recomputes the coefficients; the integrator states are kept so a design can change while audio runs. */
    void design (double frequencyHz, double q)
    {
        const double f = std::fmin (std::fmax (frequencyHz, 5.0), sampleRate * 0.5 * 0.95);
        const double g = std::tan (pi * f / sampleRate);
        k = 1.0 / std::fmax (q, 0.2);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void clear() { ic1 = ic2 = 0.0; }

    double lowPass (double x)
    {
        double band, low;
        tick (x, band, low);
        return low;
    }

    double highPass (double x)
    {
        double band, low;
        tick (x, band, low);
        return x - k * band - low;
    }

private:
    void tick (double x, double& band, double& low) { svfStep (x, ic1, ic2, a1, a2, a3, band, low); }
};
} // namespace hvup::engine
