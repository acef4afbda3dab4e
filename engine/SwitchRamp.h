#pragma once

#include <algorithm>

namespace hvup::engine
{
/** The weight of a switch's new position during a short linear crossfade. The old and the new
    signal are mixed with weights (1 - w) and w, which add to one (an equal-gain crossfade, right
    for the correlated signals a routing switch moves between). Unlike a one-pole glide it lands
    on its target exactly, so once a crossfade has finished the audio is bit for bit what it
    would be had the switch always been in its new position. */
struct SwitchRamp
{
    double step = 1.0; // per sample; 1 means no crossfade
    double current = 0.0;
    double target = 0.0;

    static double stepFor (double sampleRate, double fadeSeconds) { return 1.0 / (sampleRate * fadeSeconds); }

    bool settled() const { return current == target; }

    double next()
    {
        if (current != target)
            current = current < target ? std::min (target, current + step) : std::max (target, current - step);
        return current;
    }

    void jumpToTarget() { current = target; }
};
} // namespace hvup::engine
