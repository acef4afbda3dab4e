#pragma once

#include "EngineMeters.h"
#include "EngineMath.h"
#include "EnginePath.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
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
        they read one line rather than each keeping an identical copy. The line is straight:
        its `length` samples oldest first, then room for a chunk, so that each ear's reads run
        straight over the chunk. */
    struct DelayLine
    {
        std::vector<float> samples;
        int32_t length = 0;
        int64_t taken = 0; // samples taken in since the last clear()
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

    /** The most samples one renderChunk() call takes. */
    static constexpr int maxChunk = 64;

    /** One sample of the full bed vector in, one sample per ear out. */
    EarPair render (const float (&speakers)[bedChannelCount]);

    /** count (at most maxChunk) samples of the bed, one row per speaker, into each ear:
        the same as render() on each instant in turn. The head shadows run shadowWidth ears to
        a vector: 2 suits every processor, 4 one with 256-bit vectors; both give the same output. */
    template <int shadowWidth = 2>
    void renderChunk (const float* const* speakers, int count, float* leftEar, float* rightEar);

    const SpeakerGeometry& getGeometry (int speaker) const { return geometry[speaker]; }
    const EarPath& getLeftPath (int speaker) const { return leftPaths[speaker]; }
    const EarPath& getRightPath (int speaker) const { return rightPaths[speaker]; }
    const DelayLine& getDelayLine (int speaker) const { return lines[speaker]; }

private:
    static void placeRead (EarPath& path, const DelayLine& line, float delaySamples);
    /** Takes the speaker's chunk into its line. */
    void takeChunk (int speaker, const float* x, int count);
    /** Reads both ears' delayed signals of the chunk taken, and keeps the line's last samples. */
    void readEars (int speaker, int count);
    /** Runs the head shadow of every ear turned away from its speaker. */
    template <int shadowWidth>
    void shadowEars (int count);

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

    // The ears turned away from their speakers, as the lanes of the head-shadow recursions (set
    // by setup). Only the far ear of a speaker is shadowed, so one lane per speaker suffices.
    static constexpr int shadowLaneCount = 12;
    template <int width>
    struct ShadowVectors;
    static_assert (bedChannelCount <= shadowLaneCount);
    struct LaneEar
    {
        int speaker = -1; // -1: an unused lane
        int ear = 0;      // 0 left, 1 right
    };
    int laneOf[2][bedChannelCount] {}; // -1: not shadowed
    LaneEar laneEars[shadowLaneCount] {};
    double laneAmounts[shadowLaneCount] {};

    EarPath* lanePath (int lane)
    {
        const auto& e = laneEars[lane];
        return e.speaker < 0 ? nullptr : e.ear == 0 ? &leftPaths[e.speaker]
                                                    : &rightPaths[e.speaker];
    }

    // One chunk's working rows: each unshadowed ear's delayed signal per speaker, and each
    // shadow lane's input and output.
    float earInput[2][bedChannelCount][maxChunk] {};
    float laneInput[shadowLaneCount][maxChunk] {};
    double laneOutput[shadowLaneCount][maxChunk] {};
};

// The chunk render is compiled into each of the engine's instruction-set paths.
HALVANE_PATH_INLINE void BinauralRenderer::takeChunk (int speaker, const float* x, int count)
{
    auto& line = lines[speaker];
    // The chunk follows the line's samples.
    float* const chunk = line.samples.data() + line.length;
    for (int i = 0; i < count; ++i)
        chunk[i] = std::fabs (x[i]) < silenceThreshold ? 0.0f : x[i];
    line.taken += count;
}

HALVANE_PATH_INLINE void BinauralRenderer::readEars (int speaker, int count)
{
    auto& line = lines[speaker];
    const int32_t n = line.length;
    // The chunk follows the line's n samples: a sample read `offset` samples back from
    // instant i is window[n + i - offset].
    float* const window = line.samples.data();

    const EarPath* const paths[2] { &leftPaths[speaker], &rightPaths[speaker] };
    for (int ear = 0; ear < 2; ++ear)
    {
        const float frac = paths[ear]->readFraction;
        const float* const newer = window + n - paths[ear]->readOffset;
        const float* const older = newer - 1;
        // A shadowed ear's signal goes straight to its lane of the shadow recursions. (One loop
        // writing through a pointer chosen between the two rows ran a quarter slower.)
        if (const int lane = laneOf[ear][speaker]; lane >= 0)
            for (int i = 0; i < count; ++i)
                laneInput[lane][i] = (1.0f - frac) * newer[i] + frac * older[i];
        else
            for (int i = 0; i < count; ++i)
                earInput[ear][speaker][i] = (1.0f - frac) * newer[i] + frac * older[i];
    }

    // The line keeps its last n samples, oldest first.
    std::copy (window + count, window + count + n, window);
}

template <>
struct BinauralRenderer::ShadowVectors<2>
{
    using Lanes = double __attribute__ ((vector_size (16)));
    using Mask = int64_t __attribute__ ((vector_size (16)));
};

template <>
struct BinauralRenderer::ShadowVectors<4>
{
    using Lanes = double __attribute__ ((vector_size (32)));
    using Mask = int64_t __attribute__ ((vector_size (32)));
};

template <int shadowWidth>
HALVANE_PATH_INLINE void BinauralRenderer::shadowEars (int count)
{
    // The shadowed ears' one-pole recursions run side by side as lanes, shadowWidth to a vector,
    // sample by sample; each lane is the scalar recursion of its own ear. Unused lanes run on
    // silence and stay zero.
    using Lanes = typename ShadowVectors<shadowWidth>::Lanes;
    using Mask = typename ShadowVectors<shadowWidth>::Mask;
    static_assert (shadowLaneCount % shadowWidth == 0);
    constexpr int vectors = shadowLaneCount / shadowWidth;
    Lanes state[(std::size_t) vectors], g[(std::size_t) vectors], amount[(std::size_t) vectors];
    for (int lane = 0; lane < shadowLaneCount; ++lane)
    {
        const EarPath* const path = lanePath (lane);
        state[lane / shadowWidth][lane % shadowWidth] = path != nullptr ? path->shadowState : 0.0;
        g[lane / shadowWidth][lane % shadowWidth] = path != nullptr ? path->shadowG : 0.0;
        amount[lane / shadowWidth][lane % shadowWidth] = laneAmounts[lane];
    }
    for (int i = 0; i < count; ++i)
    {
        for (int q = 0; q < vectors; ++q)
        {
            // The lanes' rows are gathered and scattered here, where the recursions leave time.
            Lanes y {};
            for (int l = 0; l < shadowWidth; ++l)
                y[l] = laneInput[shadowWidth * q + l][i];
            // Trapezoidal one-pole low-pass, blended in by the shadow amount.
            const Lanes v = (y - state[q]) * g[q];
            const Lanes low = state[q] + v;
            // flushToZero (double) lane by lane: a NaN is kept.
            const Lanes next = low + v;
            const Mask below = (Lanes) ((Mask) next & INT64_MAX) < denormalFloorDouble;
            state[q] = (Lanes) ((Mask) next & ~below);
            const Lanes out = (low - y) * amount[q] + y;
            for (int l = 0; l < shadowWidth; ++l)
                laneOutput[shadowWidth * q + l][i] = out[l];
        }
    }
    for (int lane = 0; lane < shadowLaneCount; ++lane)
        if (EarPath* const path = lanePath (lane))
            path->shadowState = state[lane / shadowWidth][lane % shadowWidth];
}

template <int shadowWidth>
HALVANE_PATH_INLINE void BinauralRenderer::renderChunk (const float* const* speakers, int count, float* leftEar, float* rightEar)
{
    bool heard[bedChannelCount];
    for (int s = 0; s < bedChannelCount; ++s)
    {
        const int32_t n = lines[s].length;
        const float* const x = speakers[s];
        heard[s] = true;
        if (n == 0) // not set up: the speaker is heard directly
            continue;

        int lastSound = count - 1;
        while (lastSound >= 0 && std::fabs (x[lastSound]) < silenceThreshold)
            --lastSound;
        // Skip a silent stretch only once nothing of the speaker's past can still reach an ear:
        // its line holds only zeros and its shadow filters have decayed, so running it would add
        // nothing but zeros.
        if (lastSound < 0 && silentRun[s] >= n && leftPaths[s].shadowState == 0.0 && rightPaths[s].shadowState == 0.0)
        {
            heard[s] = false;
            // Its shadow lanes run on silence, which leaves their zero states as they are.
            for (int ear = 0; ear < 2; ++ear)
                if (const int lane = laneOf[ear][s]; lane >= 0)
                    std::fill (laneInput[lane], laneInput[lane] + count, 0.0f);
            continue;
        }
        silentRun[s] = lastSound < 0 ? std::min (silentRun[s] + count, n) : count - 1 - lastSound;
        takeChunk (s, x, count);
    }
    // Every line takes its chunk before any is read: a read straight after the writes it
    // straddles would wait for them to reach the cache.
    for (int s = 0; s < bedChannelCount; ++s)
        if (heard[s] && lines[s].length > 0)
            readEars (s, count);
    shadowEars<shadowWidth> (count);

    // Each instant's ears sum the speakers in their bed order, over the chunk side by side.
    double sums[2][maxChunk];
    for (int ear = 0; ear < 2; ++ear)
    {
        double* const sum = sums[ear];
        std::fill (sum, sum + count, 0.0);
        for (int s = 0; s < bedChannelCount; ++s)
        {
            if (! heard[s])
                continue;
            const double gain = ear == 0 ? geometry[s].leftGain : geometry[s].rightGain;
            const int lane = laneOf[ear][s];
            if (lines[s].length == 0)
            {
                for (int i = 0; i < count; ++i)
                    sum[i] += (double) speakers[s][i] * gain;
            }
            else if (lane < 0) // an ear facing the source is not shadowed: it hears the line as it is
            {
                const float* const y = earInput[ear][s];
                for (int i = 0; i < count; ++i)
                    sum[i] += (double) y[i] * gain;
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    sum[i] += laneOutput[lane][i] * gain;
            }
        }
    }
    for (int i = 0; i < count; ++i)
    {
        leftEar[i] = (float) (sums[0][i] * outputScale);
        rightEar[i] = (float) (sums[1][i] * outputScale);
    }
}
} // namespace hvup::engine
