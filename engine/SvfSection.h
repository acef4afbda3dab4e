#pragma once

#include <cmath>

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
        constexpr double pi = 3.14159265358979323846;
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
    void tick (double x, double& band, double& low)
    {
        const double d = x - ic2;
        band = a1 * ic1 + a2 * d;
        low = ic2 + a2 * ic1 + a3 * d;
        ic1 = flush (2.0 * band - ic1);
        ic2 = flush (2.0 * low - ic2);
    }

    // Silence must never leave denormals circulating in the integrators. Written as a product
    // rather than a branch: it runs twice per section per sample.
    static double flush (double v) { return v * (double) (std::fabs (v) >= 1.0e-24); }
};
