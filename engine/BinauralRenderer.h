#pragma once

#include "EngineMeters.h"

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
} // namespace hvup::engine
