#pragma once

#include "EngineMeters.h"
#include "EngineMath.h"
#include "EnginePath.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace hvup::engine
{
/** Headphone fold of the 12-channel bed for monitoring: each channel is a virtual speaker
    heard by each ear with a level difference, a fractional time difference and a head-shadow
    low-pass on the far ear. No HRTFs, no room. */
class BinauralRenderer
{
public:
    /** One ear's view of a speaker: where it reads the speaker's delay line, and its head shadow. */
    struct EarPath
    {
        double sampleRate = 48000.0;
        double shadowCutoffHz = 9000.0;
        double shadowG = 0.0;
        double shadowState = 0.0;
        // The ear's delay as a read offset and interpolation fraction, fixed by setup.
        int32_t readOffset = 1;
        float readFraction = 0.0f;
    };

    /** The speaker's recent input. Both ears hear the same signal at different delays, so
        they read one line rather than each keeping an identical copy. */
    struct DelayLine
    {
        std::vector<float> buffer;
        int32_t writePosition = 0;
    };

    struct SpeakerGeometry
    {
        float leftGain = 0.0f, rightGain = 0.0f;
        float leftDelaySamples = 0.0f, rightDelaySamples = 0.0f;
        float leftShadowAmount = 0.0f, rightShadowAmount = 0.0f;
    };

    struct EarPair
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    /** Builds every path for the rate (allocates); ends cleared. */
    void setup (double sampleRate);

    void clear();

    /** Samples after a clear() until every delay line holds only what it was fed since. */
    int historySamples() const;

    /** One sample of the full bed vector in, one sample per ear out. */
    EarPair render (const float (&speakers)[bedChannelCount]);

    const SpeakerGeometry& getGeometry (int speaker) const { return geometry[speaker]; }
    const EarPath& getLeftPath (int speaker) const { return leftPaths[speaker]; }
    const EarPath& getRightPath (int speaker) const { return rightPaths[speaker]; }
    const DelayLine& getDelayLine (int speaker) const { return lines[speaker]; }

private:
    static void placeRead (EarPath& path, const DelayLine& line, float delaySamples);
    static float readDelayed (const EarPath& path, const DelayLine& line);
    static double shadow (EarPath& path, float shadowAmount, float y);

    static constexpr float outputScale = 0.62f;
    static constexpr float silenceThreshold = 1.0e-9f;

    double sampleRate = 48000.0;
    EarPath leftPaths[bedChannelCount];
    EarPath rightPaths[bedChannelCount];
    DelayLine lines[bedChannelCount];
    SpeakerGeometry geometry[bedChannelCount];
    // Zeros written since each speaker last sounded: once its delay lines hold nothing but
    // zeros and its shadow filters have decayed, a silent speaker can be skipped without
    // changing what the ears hear.
    int32_t silentRun[bedChannelCount] {};
};

// The per-sample render is compiled into each of the engine's instruction-set paths.
HALVANE_PATH_INLINE float BinauralRenderer::readDelayed (const EarPath& path, const DelayLine& line)
{
    const int32_t n = (int32_t) line.buffer.size();
    const float frac = path.readFraction;
    // Read positions i and i + 1 samples back (i < n - 2), wrapped without a division.
    int32_t p = line.writePosition - path.readOffset;
    p += p < 0 ? n : 0;
    const int32_t q = p == 0 ? n - 1 : p - 1;
    return (1.0f - frac) * line.buffer[(size_t) p] + frac * line.buffer[(size_t) q];
}

HALVANE_PATH_INLINE double BinauralRenderer::shadow (EarPath& path, float shadowAmount, float y)
{
    // An ear facing the source is not shadowed: its blend would return y unchanged.
    if (shadowAmount == 0.0f)
        return y;
    // Trapezoidal one-pole low-pass, blended in by the shadow amount.
    const double v = ((double) y - path.shadowState) * path.shadowG;
    const double low = path.shadowState + v;
    const double state = low + v;
    path.shadowState = flushToZero (state);
    return (low - (double) y) * (double) shadowAmount + (double) y;
}

HALVANE_PATH_INLINE BinauralRenderer::EarPair BinauralRenderer::render (const float (&speakers)[bedChannelCount])
{
    double leftSum = 0.0, rightSum = 0.0;
    for (int i = 0; i < bedChannelCount; ++i)
    {
        auto& line = lines[i];
        auto& left = leftPaths[i];
        auto& right = rightPaths[i];
        const int32_t n = (int32_t) line.buffer.size();
        const float x = speakers[i];
        const bool silent = std::fabs (x) < silenceThreshold;
        const auto& g = geometry[i];

        if (n == 0) // not set up: the speaker is heard directly
        {
            leftSum += (double) x * g.leftGain;
            rightSum += (double) x * g.rightGain;
            continue;
        }

        if (silent)
        {
            // Skip only once nothing of the speaker's past can still reach an ear.
            if (silentRun[i] >= n && left.shadowState == 0.0 && right.shadowState == 0.0)
                continue;
            ++silentRun[i];
        }
        else
        {
            silentRun[i] = 0;
        }

        // Both ears read before the new sample is written.
        const float yLeft = readDelayed (left, line);
        const float yRight = readDelayed (right, line);
        line.buffer[(size_t) line.writePosition] = silent ? 0.0f : x;
        line.writePosition = line.writePosition + 1 == n ? 0 : line.writePosition + 1;

        leftSum += shadow (left, g.leftShadowAmount, yLeft) * g.leftGain;
        rightSum += shadow (right, g.rightShadowAmount, yRight) * g.rightGain;
    }
    return { (float) (leftSum * outputScale), (float) (rightSum * outputScale) };
}
} // namespace hvup::engine
