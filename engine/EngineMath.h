#pragma once

#include <cmath>
#include <cstdint>

namespace hvup::engine
{
constexpr double pi = 3.14159265358979323846;
constexpr float sqrtHalf = 0.70710677f; // sqrt(1/2) in single precision: the ITU fold-down gain

/** Two doubles in one vector register: a left and a right channel processed together. */
using Double2 = double __attribute__ ((vector_size (16)));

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
} // namespace hvup::engine
