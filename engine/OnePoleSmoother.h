#pragma once

#include "EngineMath.h"

#include <cmath>

namespace hvup::engine
{
/** Per-sample one-pole glide of a control towards its target. */
struct OnePoleSmoother
{
    double coefficient = 1.0;
    double current = 0.0;
    double target = 0.0;

    /** Coefficient for a time constant of timeSeconds at the given rate. */
    static double coefficientFor (double sampleRate, double timeSeconds)
    {
        return 1.0 - std::exp (-1.0 / (sampleRate * timeSeconds));
    }

    double next()
    {
        if (current == target)
            return current; // settled: the glide below would give the same value
        const double v = current + (target - current) * coefficient;
        current = flushToZero (v);
        return current;
    }

    void jumpToTarget() { current = target; }
};

/** 10^(dB/20) of a smoothed dB value, recomputed only when the value moved: a settled
    gain costs no pow() per sample and gives exactly the same factor. */
struct DecibelGain
{
    double lastDb = 0.0;
    double gain = 1.0;

    double fromDb (double db)
    {
        if (db != lastDb)
        {
            lastDb = db;
            gain = std::pow (10.0, db / 20.0);
        }
        return gain;
    }
};
} // namespace hvup::engine
