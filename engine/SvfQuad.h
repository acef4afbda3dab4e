#pragma once

#include "SvfSection.h"

namespace hvup::engine
{
/** Four SvfSections, each with its own design, run as one: lane i is section i, and each
    operation works on all four at once with exactly the arithmetic of SvfSection. Lanes is
    Double4 (one register) or Double2x2 (two). */
template <typename Lanes>
struct SvfQuad
{
    SvfSection* const sections[4];
    Lanes ic1, ic2;
    const Lanes a1, a2, a3, k;

    SvfQuad (SvfSection& s0, SvfSection& s1, SvfSection& s2, SvfSection& s3)
        : sections { &s0, &s1, &s2, &s3 },
          ic1 (lanes (s0.ic1, s1.ic1, s2.ic1, s3.ic1)),
          ic2 (lanes (s0.ic2, s1.ic2, s2.ic2, s3.ic2)),
          a1 (lanes (s0.a1, s1.a1, s2.a1, s3.a1)),
          a2 (lanes (s0.a2, s1.a2, s2.a2, s3.a2)),
          a3 (lanes (s0.a3, s1.a3, s2.a3, s3.a3)),
          k (lanes (s0.k, s1.k, s2.k, s3.k))
    {}
    SvfQuad (const SvfQuad&) = delete;

    /** Writes the states back into the four sections. */
    ~SvfQuad()
    {
        const Double2 ic1Pairs[2] { lowHalf (ic1), highHalf (ic1) }, ic2Pairs[2] { lowHalf (ic2), highHalf (ic2) };
        for (int i = 0; i < 4; ++i)
        {
            sections[i]->ic1 = ic1Pairs[i / 2][i % 2];
            sections[i]->ic2 = ic2Pairs[i / 2][i % 2];
        }
    }

    HALVANE_PATH_INLINE Lanes lowPass (Lanes x)
    {
        Lanes band, low;
        svfStep (x, ic1, ic2, a1, a2, a3, band, low);
        return low;
    }

    HALVANE_PATH_INLINE Lanes highPass (Lanes x)
    {
        Lanes band, low;
        svfStep (x, ic1, ic2, a1, a2, a3, band, low);
        return x - k * band - low;
    }

    /** highPass() for lanes 0 and 1 alone (half 0) or lanes 2 and 3 alone (half 1), as a pair;
        the other two lanes keep their states. */
    template <int half>
    HALVANE_PATH_INLINE Double2 pairHighPass (Double2 x)
    {
        const auto pick = [] (Lanes v) { return half == 0 ? lowHalf (v) : highHalf (v); };
        Double2 pairIc1 = pick (ic1), pairIc2 = pick (ic2), band, low;
        svfStep (x, pairIc1, pairIc2, pick (a1), pick (a2), pick (a3), band, low);
        if (half == 0)
        {
            join (pairIc1, highHalf (ic1), ic1);
            join (pairIc2, highHalf (ic2), ic2);
        }
        else
        {
            join (lowHalf (ic1), pairIc1, ic1);
            join (lowHalf (ic2), pairIc2, ic2);
        }
        return x - pick (k) * band - low;
    }

    /** Lanes made of two pairs of values. */
    HALVANE_PATH_INLINE static Lanes lanes (double l0, double l1, double l2, double l3)
    {
        Lanes v;
        join (Double2 { l0, l1 }, Double2 { l2, l3 }, v);
        return v;
    }
};
} // namespace hvup::engine
