#pragma once

#include "SvfSection.h"

namespace hvup::engine
{
/** Two SvfSections with the same design (a left and a right filter) run as one: each
    operation works on both channels at once, with exactly the arithmetic of SvfSection. */
struct SvfPair
{
    using Double2 = engine::Double2;

    SvfSection& left;
    SvfSection& right;
    Double2 ic1 { left.ic1, right.ic1 };
    Double2 ic2 { left.ic2, right.ic2 };
    const double a1 = left.a1, a2 = left.a2, a3 = left.a3, k = left.k;

    SvfPair (SvfSection& l, SvfSection& r)
        : left (l),
          right (r)
    {}
    SvfPair (const SvfPair&) = delete;

    /** Writes the states back into the two sections. */
    ~SvfPair()
    {
        left.ic1 = ic1[0];
        right.ic1 = ic1[1];
        left.ic2 = ic2[0];
        right.ic2 = ic2[1];
    }

    Double2 lowPass (Double2 x)
    {
        Double2 band, low;
        svfStep (x, ic1, ic2, a1, a2, a3, band, low);
        return low;
    }

    Double2 highPass (Double2 x)
    {
        Double2 band, low;
        svfStep (x, ic1, ic2, a1, a2, a3, band, low);
        return x - k * band - low;
    }
};
} // namespace hvup::engine
