#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** Three Schroeder all-pass delay stages in series: decorrelates one channel while leaving
    its long-term spectrum alone. Single precision. */
class AllpassDiffuser
{
public:
    static constexpr int maxStages = 4;

    /** Sizes the stage buffers (the only allocation); stage times in milliseconds. */
    void setup (double newSampleRate, float gain, const double (&stageTimesMs)[3])
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
        stageCount = 3;
        setGain (gain);
        for (int s = 0; s < maxStages; ++s)
        {
            buffers[s].clear();
            writePositions[s] = 0;
        }
        for (int s = 0; s < stageCount; ++s)
        {
            const long length = std::max (8L, std::lround (stageTimesMs[s] * 0.001 * sampleRate));
            buffers[s].assign ((size_t) length, 0.0f);
        }
    }

    void setGain (float newGain) { g = std::fmin (std::fmax (newGain, 0.0f), 0.85f); }
    float getGain() const { return g; }

    int getStageLength (int stage) const { return (int) buffers[stage].size(); }

    void clear()
    {
        for (int s = 0; s < maxStages; ++s)
        {
            std::fill (buffers[s].begin(), buffers[s].end(), 0.0f);
            writePositions[s] = 0;
        }
    }

    float process (float x)
    {
        for (int s = 0; s < stageCount; ++s)
        {
            auto& buffer = buffers[s];
            if (buffer.empty())
                continue;
            int32_t& w = writePositions[s];
            const float y = buffer[(size_t) w] - g * x;
            const float stored = x + g * y;
            buffer[(size_t) w] = std::fabs (stored) < 1.0e-20f ? 0.0f : stored;
            if (++w == (int32_t) buffer.size())
                w = 0;
            x = y;
        }
        return std::fabs (x) < 1.0e-20f ? 0.0f : x;
    }

private:
    double sampleRate = 48000.0;
    int32_t stageCount = 3;
    float g = 0.6f;
    std::vector<float> buffers[maxStages];
    int32_t writePositions[maxStages] {};
};
