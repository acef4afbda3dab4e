#include "renderer/render/KWeighting.h"

#include <cmath>

namespace hvup::render
{
namespace
{
// The analog prototypes behind BS.1770-4's 48 kHz coefficients (as EBU Tech 3341's
// implementations re-derive them for other rates).
constexpr double shelfHz = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double highPassHz = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

// Filter memory below this is silence decaying into denormals, which would slow the loop.
constexpr double silentState = 1.0e-25;
} // namespace

KWeighting::KWeighting (unsigned sampleRate)
{
    const double rate = static_cast<double> (sampleRate);
    double k = std::tan (M_PI * shelfHz / rate);
    const double vh = std::pow (10.0, shelfGainDb / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelfQ + k * k;
    shelfB0 = (vh + vb * k / shelfQ + k * k) / a0;
    shelfB1 = 2.0 * (k * k - vh) / a0;
    shelfB2 = (vh - vb * k / shelfQ + k * k) / a0;
    shelfA1 = 2.0 * (k * k - 1.0) / a0;
    shelfA2 = (1.0 - k / shelfQ + k * k) / a0;

    k = std::tan (M_PI * highPassHz / rate);
    a0 = 1.0 + k / highPassQ + k * k;
    highPassA1 = 2.0 * (k * k - 1.0) / a0;
    highPassA2 = (1.0 - k / highPassQ + k * k) / a0;
}

double KWeighting::sumOfSquares (const float* in, int n, State& state) const
{
    // The recursion is serial per channel; the two biquads and the sum are three chains that
    // the processor overlaps. Local copies keep the memory in registers.
    double s1 = state.shelf1, s2 = state.shelf2, h1 = state.highPass1, h2 = state.highPass2;
    const double b0 = shelfB0, b1 = shelfB1, b2 = shelfB2, a1 = shelfA1, a2 = shelfA2;
    const double c1 = highPassA1, c2 = highPassA2;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = in[i];
        const double shelved = b0 * x + s1;
        s1 = b1 * x - a1 * shelved + s2;
        s2 = b2 * x - a2 * shelved;
        const double y = shelved + h1;
        h1 = -2.0 * shelved - c1 * y + h2;
        h2 = shelved - c2 * y;
        sum += y * y;
    }
    auto settle = [] (double v) { return std::abs (v) < silentState ? 0.0 : v; };
    state = { settle (s1), settle (s2), settle (h1), settle (h2) };
    return sum;
}
} // namespace hvup::render
