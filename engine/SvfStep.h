#pragma once

#include <cmath>
#include <cstdint>

namespace hvup::engine
{
/** Two doubles in one vector register: a left and a right channel processed together. */
using Double2 = double __attribute__ ((vector_size (16)));

// Silence must never leave denormals circulating in the integrators. Written without a branch:
// it runs twice per section per sample.
inline double flushTiny (double v) { return v * (double) (std::fabs (v) >= 1.0e-24); }

inline Double2 flushTiny (Double2 v)
{
    using Mask2 = int64_t __attribute__ ((vector_size (16)));
    const Mask2 magnitudeBits = (Mask2) v & INT64_MAX;
    const Mask2 keep = (Double2) magnitudeBits >= 1.0e-24;
    return (Double2) ((Mask2) v & keep);
}

/** One trapezoidal step of a state-variable section's two integrators, for one channel or,
    with the same arithmetic lane by lane, for a pair. */
template <typename Value>
inline void svfStep (Value x, Value& ic1, Value& ic2, double a1, double a2, double a3, Value& band, Value& low)
{
    const Value d = x - ic2;
    band = a1 * ic1 + a2 * d;
    low = ic2 + a2 * ic1 + a3 * d;
    ic1 = flushTiny (2.0 * band - ic1);
    ic2 = flushTiny (2.0 * low - ic2);
}
} // namespace hvup::engine
