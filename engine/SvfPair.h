#pragma once

#include "SvfSection.h"

#include <cstdint>

/** Two SvfSections with the same design (a left and a right filter) run as one: each
    operation works on both channels at once, with exactly the arithmetic of SvfSection. */
struct SvfPair
{
    using Double2 = double __attribute__ ((vector_size (16)));
    using Mask2 = int64_t __attribute__ ((vector_size (16)));

    SvfSection& left;
    SvfSection& right;
    Double2 ic1 { left.ic1, right.ic1 };
    Double2 ic2 { left.ic2, right.ic2 };
    const double a1 = left.a1, a2 = left.a2, a3 = left.a3, k = left.k;

    SvfPair (SvfSection& l, SvfSection& r) : left (l), right (r) {}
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
        tick (x, band, low);
        return low;
    }

    Double2 highPass (Double2 x)
    {
        Double2 band, low;
        tick (x, band, low);
        return x - k * band - low;
    }

private:
    void tick (Double2 x, Double2& band, Double2& low)
    {
        const Double2 d = x - ic2;
        band = a1 * ic1 + a2 * d;
        low = ic2 + a2 * ic1 + a3 * d;
        ic1 = flush (2.0 * band - ic1);
        ic2 = flush (2.0 * low - ic2);
    }

    static Double2 flush (Double2 v)
    {
        const Mask2 magnitudeBits = (Mask2) v & INT64_MAX;
        const Mask2 keep = (Double2) magnitudeBits >= 1.0e-24;
        return (Double2) ((Mask2) v & keep);
    }
};
