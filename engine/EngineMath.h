#pragma once

#include "EnginePath.h"

#include <cmath>
#include <cstdint>

namespace hvup::engine
{
constexpr double pi = 3.14159265358979323846;
constexpr float sqrtHalf = 0.70710677f; // sqrt(1/2) in single precision: the ITU fold-down gain

/** Two doubles in one vector register: a left and a right channel processed together. */
using Double2 = double __attribute__ ((vector_size (16)));
/** Four doubles, two such pairs side by side, in one register (the AVX paths). */
using Double4 = double __attribute__ ((vector_size (32)));

// Silence must never leave denormals circulating in a recursion: states below these magnitudes
// are set to zero. Far below anything audible in either precision.
constexpr float denormalFloor = 1.0e-20f;
constexpr double denormalFloorDouble = 1.0e-24;

// Written as selects, without branches: they run several times per sample.
inline float flushToZero (float v) { return std::fabs (v) < denormalFloor ? 0.0f : v; }
inline double flushToZero (double v) { return std::fabs (v) < denormalFloorDouble ? 0.0 : v; }

inline Double2 flushToZero (Double2 v)
{
    using Mask2 = int64_t __attribute__ ((vector_size (16)));
    const Mask2 magnitudeBits = (Mask2) v & INT64_MAX;
    const Mask2 keep = (Double2) magnitudeBits >= denormalFloorDouble;
    return (Double2) ((Mask2) v & keep);
}

// Whatever takes or gives a Double4 is always inlined into the per-path entry points, so no call
// ever passes one between code built for different instruction sets: GCC's ABI note does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
HALVANE_PATH_INLINE Double4 flushToZero (Double4 v)
{
    using Mask4 = int64_t __attribute__ ((vector_size (32)));
    const Mask4 magnitudeBits = (Mask4) v & INT64_MAX;
    const Mask4 keep = (Double4) magnitudeBits >= denormalFloorDouble;
    return (Double4) ((Mask4) v & keep);
}

HALVANE_PATH_INLINE Double2 lowHalf (Double4 v) { return __builtin_shufflevector (v, v, 0, 1); }
HALVANE_PATH_INLINE Double2 highHalf (Double4 v) { return __builtin_shufflevector (v, v, 2, 3); }
HALVANE_PATH_INLINE void join (Double2 low, Double2 high, Double4& v) { v = __builtin_shufflevector (low, high, 0, 1, 2, 3); }
#pragma GCC diagnostic pop

/** Four doubles as two Double2 registers, with Double4's lane arithmetic: the baseline path's
    form, where GCC would split a Double4 through memory. */
struct Double2x2
{
    Double2 low, high;
};

HALVANE_PATH_INLINE Double2x2 operator+ (Double2x2 a, Double2x2 b) { return { a.low + b.low, a.high + b.high }; }
HALVANE_PATH_INLINE Double2x2 operator- (Double2x2 a, Double2x2 b) { return { a.low - b.low, a.high - b.high }; }
HALVANE_PATH_INLINE Double2x2 operator* (Double2x2 a, Double2x2 b) { return { a.low * b.low, a.high * b.high }; }
HALVANE_PATH_INLINE Double2x2 operator* (double a, Double2x2 b) { return { a * b.low, a * b.high }; }
HALVANE_PATH_INLINE Double2x2 flushToZero (Double2x2 v) { return { flushToZero (v.low), flushToZero (v.high) }; }
HALVANE_PATH_INLINE Double2 lowHalf (Double2x2 v) { return v.low; }
HALVANE_PATH_INLINE Double2 highHalf (Double2x2 v) { return v.high; }
HALVANE_PATH_INLINE void join (Double2 low, Double2 high, Double2x2& v) { v = { low, high }; }
} // namespace hvup::engine
