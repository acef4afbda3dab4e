#pragma once

#include "EngineMath.h"
#include "EnginePath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hvup::engine
{
/** Three Schroeder all-pass delay stages in series: decorrelates one channel while leaving
    its long-term spectrum alone. Single precision. */
class AllpassDiffuser
{
public:
    static constexpr int stageCount = 3;

    AllpassDiffuser() = default;
    // The per-sample loop keeps raw views of its own buffers, so a copy would point at the original.
    AllpassDiffuser (const AllpassDiffuser&) = delete;
    AllpassDiffuser& operator= (const AllpassDiffuser&) = delete;

    /** Sizes the stage buffers (the only allocation); stage times in milliseconds. */
    void setup (double newSampleRate, float gain, const double (&stageTimesMs)[stageCount])
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
        setGain (gain);
        for (int s = 0; s < stageCount; ++s)
        {
            const long length = std::max (8L, std::lround (stageTimesMs[s] * 0.001 * sampleRate));
            buffers[s].assign ((size_t) length, 0.0f);
            writePositions[s] = 0;
            stageData[s] = buffers[s].data();
            stageLength[s] = (int32_t) buffers[s].size();
        }
    }

    void setGain (float newGain) { g = std::fmin (std::fmax (newGain, 0.0f), 0.85f); }
    float getGain() const { return g; }

    int getStageLength (int stage) const { return (int) buffers[stage].size(); }

    void clear()
    {
        for (int s = 0; s < stageCount; ++s)
        {
            std::fill (buffers[s].begin(), buffers[s].end(), 0.0f);
            writePositions[s] = 0;
        }
    }

    float process (float x)
    {
        for (int s = 0; s < stageCount; ++s)
        {
            float* const buffer = stageData[s];
            const int32_t length = stageLength[s];
            if (length == 0)
                continue;
            int32_t& w = writePositions[s];
            const float y = buffer[w] - g * x;
            const float stored = x + g * y;
            buffer[w] = flushToZero (stored);
            w = w + 1 == length ? 0 : w + 1;
            x = y;
        }
        return flushToZero (x);
    }

    /** The same as process() on each sample in turn, run stage by stage over the block.
        The output may be the input buffer. */
    HALVANE_PATH_INLINE void processBlock (const float* input, float* output, int count)
    {
        // Each stage reads one row and writes another that nothing else points into, so its
        // loop runs as plain vectors with no overlap to test for.
        float rows[2][piece];
        for (int start = 0; start < count; start += piece)
        {
            const int n = std::min (piece, count - start);
            runStage<false> (0, input + start, rows[0], n);
            runStage<false> (1, rows[0], rows[1], n);
            runStage<true> (2, rows[1], output + start, n);
        }
    }

private:
    static constexpr int piece = 64;
    static_assert (stageCount == 3);

    /** One stage over n samples; the last stage's output is flushed as process() flushes its result. */
    template <bool flushOutput>
    HALVANE_PATH_INLINE void runStage (int s, const float* __restrict source, float* __restrict target, int n)
    {
        float* __restrict const buffer = stageData[s];
        const int32_t length = stageLength[s];
        if (length == 0) // not set up: the stage passes its input
        {
            for (int j = 0; j < n; ++j)
                target[j] = flushOutput ? flushToZero (source[j]) : source[j];
            return;
        }
        int32_t w = writePositions[s];
        for (int done = 0; done < n;)
        {
            // Up to the end of the buffer the positions run straight, with no wrap to test.
            const int segment = std::min (n - done, (int) (length - w));
            const float* __restrict x = source + done;
            float* __restrict y = target + done;
            float* __restrict b = buffer + w;
            for (int j = 0; j < segment; ++j)
            {
                const float in = x[j];
                const float out = b[j] - g * in;
                const float stored = in + g * out;
                b[j] = flushToZero (stored);
                y[j] = flushOutput ? flushToZero (out) : out;
            }
            done += segment;
            w += segment;
            if (w == length)
                w = 0;
        }
        writePositions[s] = w;
    }

    double sampleRate = 48000.0;
    float g = 0.6f;
    std::vector<float> buffers[stageCount];
    int32_t writePositions[stageCount] {};
    // Cached views of the buffers for the per-sample loop.
    float* stageData[stageCount] {};
    int32_t stageLength[stageCount] {};
};
} // namespace hvup::engine
