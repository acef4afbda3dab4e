#pragma once

#include <cmath>

namespace hvup::engine
{
namespace enginemath
{
constexpr float sqrtHalf = 0.70710677f; // sqrt(1/2) in single precision: the ITU fold-down gain

// Flushes tiny values to zero so that silence never leaves denormals in a recursion; a product
// rather than a branch, since it runs many times per sample.
inline float flush (float v) { return v * (float) (std::fabs (v) >= 1.0e-20f); }
} // namespace enginemath
} // namespace hvup::engine
