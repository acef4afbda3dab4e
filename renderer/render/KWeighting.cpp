#include "renderer/render/KWeighting.h"

#include <cmath>
#include <cstring>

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

namespace
{
// Four channels as one value: one AVX register, or two SSE ones.
#pragma GCC diagnostic ignored "-Wpsabi" // the helpers below are inlined into their callers
using Lanes = double __attribute__ ((vector_size (KWeighting::lanes * sizeof (double))));

[[gnu::always_inline]] inline Lanes loadLanes (const double* at)
{
    Lanes v;
    std::memcpy (&v, at, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void storeLanes (double* at, const Lanes& v)
{
    std::memcpy (at, &v, sizeof v);
}

[[gnu::always_inline]] inline Lanes settled (const Lanes& v)
{
    return ((v < silentState) & (v > -silentState)) ? Lanes {} : v;
}

/** The banks' recursions interleaved in one loop, so that the processor overlaps their
    latencies. The AVX2 clone multiplies and adds as the default one does (no FMA), so both
    give the same figures. */
template <int banks>
[[gnu::always_inline]] inline void filterBanksOf (const KWeighting& k, const double* __restrict frames, int n, KWeighting::Bank* memory,
                                                  double* __restrict sums)
{
    constexpr auto count = static_cast<size_t> (banks);
    Lanes s1[count], s2[count], h1[count], h2[count], sum[count];
    for (int b = 0; b < banks; ++b)
    {
        s1[b] = loadLanes (memory[b].shelf1);
        s2[b] = loadLanes (memory[b].shelf2);
        h1[b] = loadLanes (memory[b].highPass1);
        h2[b] = loadLanes (memory[b].highPass2);
        sum[b] = Lanes {};
    }
    const double b0 = k.shelfB0, b1 = k.shelfB1, b2 = k.shelfB2, a1 = k.shelfA1, a2 = k.shelfA2;
    const double c1 = k.highPassA1, c2 = k.highPassA2;
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < banks; ++b)
        {
            const Lanes x = loadLanes (frames + (i * banks + b) * KWeighting::lanes);
            const Lanes shelved = b0 * x + s1[b];
            s1[b] = b1 * x - a1 * shelved + s2[b];
            s2[b] = b2 * x - a2 * shelved;
            const Lanes y = shelved + h1[b];
            h1[b] = -2.0 * shelved - c1 * y + h2[b];
            h2[b] = shelved - c2 * y;
            sum[b] += y * y;
        }
    for (int b = 0; b < banks; ++b)
    {
        storeLanes (memory[b].shelf1, settled (s1[b]));
        storeLanes (memory[b].shelf2, settled (s2[b]));
        storeLanes (memory[b].highPass1, settled (h1[b]));
        storeLanes (memory[b].highPass2, settled (h2[b]));
        storeLanes (sums + b * KWeighting::lanes, loadLanes (sums + b * KWeighting::lanes) + sum[b]);
    }
}
/** One function with an AVX2 clone (clang clones no templates), the bank counts inlined in it. */
__attribute__ ((target_clones ("avx2", "default"))) void filterBanks (const KWeighting& k, const double* __restrict frames, int n, int banks,
                                                                      KWeighting::Bank* memory, double* __restrict sums)
{
    switch (banks)
    {
        case 1: filterBanksOf<1> (k, frames, n, memory, sums); break;
        case 2: filterBanksOf<2> (k, frames, n, memory, sums); break;
        default: filterBanksOf<KWeighting::maxBanks> (k, frames, n, memory, sums); break;
    }
}
} // namespace

void KWeighting::addSquares (const double* frames, int n, int banks, Bank* memory, double* sums) const
{
    filterBanks (*this, frames, n, banks, memory, sums);
}
} // namespace hvup::render
