#pragma once

#include "EnginePath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace hvup::engine
{
/** A 16-byte vector of the value type, which every path has, and its magnitude. */
template <typename Value>
struct PeakLanes;

template <>
struct PeakLanes<float>
{
    using Vector = float __attribute__ ((vector_size (16)));
    static Vector magnitude (Vector v)
    {
        using Bits = int32_t __attribute__ ((vector_size (16)));
        return (Vector) ((Bits) v & INT32_MAX);
    }
};

template <>
struct PeakLanes<double>
{
    using Vector = double __attribute__ ((vector_size (16)));
    static Vector magnitude (Vector v)
    {
        using Bits = int64_t __attribute__ ((vector_size (16)));
        return (Vector) ((Bits) v & INT64_MAX);
    }
};

/** The largest of start and |x[0]| ... |x[count - 1]|, exactly as the running peak
    peak = std::max (peak, |x|) finds it (a NaN never becomes the peak), for a start that is
    never negative. The peak is one of the values whichever order they are visited in, so
    running peaks over interleaved lanes, merged at the end, find the same one; unlike one
    running peak, whose every step waits for the last, they vectorise. */
template <typename Value>
HALVANE_PATH_INLINE Value peakMagnitude (const Value* x, int count, Value start)
{
    using Lanes = PeakLanes<Value>;
    using Vector = typename Lanes::Vector;
    constexpr int width = (int) (sizeof (Vector) / sizeof (Value));
    constexpr int vectors = 4; // independent running peaks, so that no step waits for the last
    Value starts[(std::size_t) width];
    std::fill (std::begin (starts), std::end (starts), start);
    Vector peaks[vectors];
    for (auto& p : peaks)
        std::memcpy (&p, starts, sizeof p);
    int i = 0;
    for (; i + vectors * width <= count; i += vectors * width)
    {
        for (int v = 0; v < vectors; ++v)
        {
            Vector m;
            std::memcpy (&m, x + i + v * width, sizeof m);
            m = Lanes::magnitude (m);
            // Lane by lane std::max (peak, m): a NaN in m leaves the peak as it is.
            peaks[v] = peaks[v] < m ? m : peaks[v];
        }
    }
    Value peak = start;
    for (; i < count; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    Vector merged = peaks[0];
    for (int v = 1; v < vectors; ++v)
        merged = merged < peaks[v] ? peaks[v] : merged;
    for (int j = 0; j < width; ++j)
        peak = std::max (peak, merged[j]);
    return peak;
}
} // namespace hvup::engine
