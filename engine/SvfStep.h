#pragma once

#include "EngineMath.h"

namespace hvup::engine
{
/** One trapezoidal step of a state-variable section's two integrators, for one channel or,
    with the same arithmetic lane by lane, for a pair. */
template <typename Value>
inline void svfStep (Value x, Value& ic1, Value& ic2, double a1, double a2, double a3, Value& band, Value& low)
{
    const Value d = x - ic2;
    band = a1 * ic1 + a2 * d;
    low = ic2 + a2 * ic1 + a3 * d;
    ic1 = flushToZero (2.0 * band - ic1);
    ic2 = flushToZero (2.0 * low - ic2);
}
} // namespace hvup::engine
