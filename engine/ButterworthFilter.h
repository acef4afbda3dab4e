#pragma once

#include "SvfSection.h"

#include <cstdint>

namespace hvup::engine
{
/** 2nd-order (12 dB/oct) or 4th-order (24 dB/oct) Butterworth low- or high-pass built from
    SvfSections. A cutoff at or above 0.45 x the sample rate switches the filter off entirely. */
struct ButterworthFilter
{
    double sampleRate = 48000.0;
    double cutoffHz = 20000.0;
    int32_t slope = 24;
    bool active = false;
    SvfSection section1;
    SvfSection section2;

    /** Callers set cutoffHz and slope first. */
    void design()
    {
        active = 0.45 * sampleRate > cutoffHz;
        if (slope >= 24)
        {
            // The two pole-pair Qs of a 4th-order Butterworth.
            section1.design (cutoffHz, 0.5411961);
            section2.design (cutoffHz, 1.306563);
        }
        else
        {
            section1.design (cutoffHz, 0.70710678);
        }
    }

    /** Takes a new rate, clears the sections and redesigns from the stored cutoff and slope. */
    void setSampleRate (double newSampleRate)
    {
        sampleRate = newSampleRate;
        for (auto* s : { &section1, &section2 })
        {
            s->sampleRate = newSampleRate;
            s->clear();
        }
        design();
    }

    void clear()
    {
        section1.clear();
        section2.clear();
    }

    double lowPass (double x)
    {
        if (! active)
            return x;
        const double y = section1.lowPass (x);
        return slope >= 24 ? section2.lowPass (y) : y;
    }

    double highPass (double x)
    {
        if (! active)
            return x;
        const double y = section1.highPass (x);
        return slope >= 24 ? section2.highPass (y) : y;
    }
};
} // namespace hvup::engine
