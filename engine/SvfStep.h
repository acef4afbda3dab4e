#pragma once

#include "EngineMath.h"

namespace hvup::engine
{
/** One trapezoidal step of a state-variable section's two integrators, for one channel or,
    with the same arithmetic lane by lane, for several (sharing a design or each with its own). */
template <typename Value, typename Coefficient>
HALVANE_PATH_INLINE void svfStep (Value x, Value& ic1, Value& ic2, Coefficient a1, Coefficient a2, Coefficient a3, Value& band, Value& low)
{
    const Value d = x - ic2;
    band = a1 * ic1 + a2 * d;
    low = ic2 + a2 * ic1 + a3 * d;
    ic1 = flushToZero (2.0 * band - ic1);
    ic2 = flushToZero (2.0 * low - ic2);
}
} // namespace hvup::engine
