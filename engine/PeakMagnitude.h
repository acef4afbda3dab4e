#pragma once

#include "EnginePath.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
/** The largest of start and |x[0]| ... |x[count - 1]|, exactly as the running peak
    peak = std::max (peak, |x|) finds it (a NaN never becomes the peak), for a start that is
    never negative. The peak is one of the values whichever order they are visited in, so
    running peaks over interleaved lanes, merged at the end, find the same one; unlike one
    running peak, whose every step waits for the last, they vectorise. */
template <typename Value>
HALVANE_PATH_INLINE Value peakMagnitude (const Value* x, int count, Value start)
{
    constexpr int lanes = 64 / (int) sizeof (Value); // one 512-bit vector
    Value peaks[lanes];
    std::fill (std::begin (peaks), std::end (peaks), start);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int j = 0; j < lanes; ++j)
            peaks[j] = std::max (peaks[j], std::fabs (x[i + j]));
    Value peak = start;
    for (; i < count; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    for (Value p : peaks)
        peak = std::max (peak, p);
    return peak;
}
} // namespace hvup::engine
