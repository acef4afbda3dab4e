#include "BinauralRenderer.h"

#include <algorithm>
#include <cmath>

namespace
{
struct SpeakerPosition
{
    double azimuthDegrees, elevationDegrees;
};

// Nominal 7.1.4 positions in the engine's bed order; the LFE is heard as a centre source.
constexpr SpeakerPosition speakerPositions[bedChannelCount] {
    { -30.0, 0.0 }, { 30.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 },
    { -100.0, 0.0 }, { 100.0, 0.0 }, { -150.0, 0.0 }, { 150.0, 0.0 },
    { -45.0, 45.0 }, { 45.0, 45.0 }, { -135.0, 45.0 }, { 135.0, 45.0 },
};

constexpr double pi = 3.14159265358979323846;
constexpr double interauralSeconds = 0.000325;
constexpr float outputScale = 0.62f;
constexpr float silenceThreshold = 1.0e-9f;

void buildPath (BinauralRenderer::EarPath& path, double sampleRate, double shadowedness)
{
    path.sampleRate = sampleRate;
    path.buffer.assign ((size_t) std::ceil (sampleRate * 0.0009) + 4, 0.0f);
    path.writePosition = 0;
    path.shadowState = 0.0;
    path.shadowCutoffHz = std::min (std::max (9000.0 - 6000.0 * shadowedness, 200.0), 0.45 * sampleRate);
    const double t = std::tan (pi * path.shadowCutoffHz / sampleRate);
    path.shadowG = t / (1.0 + t);
}
} // namespace

void BinauralRenderer::setup (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    for (int i = 0; i < bedChannelCount; ++i)
    {
        const auto& pos = speakerPositions[i];
        const double f = std::clamp (std::cos (pos.elevationDegrees * pi / 180.0) * std::sin (pos.azimuthDegrees * pi / 180.0), -0.95, 0.95);
        auto& g = geometry[i];
        g.leftGain = (float) std::sqrt ((1.0 - 0.75 * f) / 2.0);
        g.rightGain = (float) std::sqrt ((1.0 + 0.75 * f) / 2.0);
        g.leftDelaySamples = (float) ((1.0 + f) * interauralSeconds * sampleRate);
        g.rightDelaySamples = (float) ((1.0 - f) * interauralSeconds * sampleRate);
        // Only the ear turned away from the source is shadowed.
        const double leftShadowedness = std::max (f, 0.0);
        const double rightShadowedness = std::max (-f, 0.0);
        g.leftShadowAmount = (float) (0.75 * leftShadowedness);
        g.rightShadowAmount = (float) (0.75 * rightShadowedness);
        buildPath (leftPaths[i], sampleRate, leftShadowedness);
        buildPath (rightPaths[i], sampleRate, rightShadowedness);
        placeRead (leftPaths[i], g.leftDelaySamples);
        placeRead (rightPaths[i], g.rightDelaySamples);
    }
    clear();
}

void BinauralRenderer::clear()
{
    for (int i = 0; i < bedChannelCount; ++i)
    {
        for (auto* path : { &leftPaths[i], &rightPaths[i] })
        {
            std::fill (path->buffer.begin(), path->buffer.end(), 0.0f);
            path->writePosition = 0;
            path->shadowState = 0.0;
        }
        silentRun[i] = (int32_t) leftPaths[i].buffer.size();
    }
}

void BinauralRenderer::placeRead (EarPath& path, float delaySamples)
{
    const int32_t n = (int32_t) path.buffer.size();
    // At least one sample of delay, and room for the interpolation's second tap.
    const float d = delaySamples < 1.0f ? 1.0f : std::min ((float) (n - 3), delaySamples);
    path.readOffset = (int32_t) d;
    path.readFraction = d - (float) path.readOffset;
}

double BinauralRenderer::runPath (EarPath& path, float shadowAmount, float stored)
{
    const int32_t n = (int32_t) path.buffer.size();
    if (n == 0)
        return stored;

    const float frac = path.readFraction;
    const int32_t w = path.writePosition;
    // Read positions i and i + 1 samples back (i < n - 2), wrapped without a division.
    int32_t p = w - path.readOffset;
    p += p < 0 ? n : 0;
    const int32_t q = p == 0 ? n - 1 : p - 1;
    const float y = (1.0f - frac) * path.buffer[(size_t) p] + frac * path.buffer[(size_t) q];

    path.buffer[(size_t) w] = stored;
    path.writePosition = w + 1 == n ? 0 : w + 1;

    // Head shadow: trapezoidal one-pole low-pass, blended in by the shadow amount.
    const double v = ((double) y - path.shadowState) * path.shadowG;
    const double low = path.shadowState + v;
    const double state = low + v;
    path.shadowState = std::fabs (state) < 1.0e-24 ? 0.0 : state;
    return (low - (double) y) * (double) shadowAmount + (double) y;
}

BinauralRenderer::EarPair BinauralRenderer::render (const float (&speakers)[bedChannelCount])
{
    double leftSum = 0.0, rightSum = 0.0;
    for (int i = 0; i < bedChannelCount; ++i)
    {
        auto& left = leftPaths[i];
        auto& right = rightPaths[i];
        const float x = speakers[i];
        const bool silent = std::fabs (x) < silenceThreshold;

        if (silent)
        {
            // Skip only once nothing of the speaker's past can still reach an ear.
            if (silentRun[i] >= (int32_t) left.buffer.size() && left.shadowState == 0.0 && right.shadowState == 0.0)
                continue;
            ++silentRun[i];
        }
        else
        {
            silentRun[i] = 0;
        }

        const float stored = silent ? 0.0f : x;
        const auto& g = geometry[i];
        leftSum += runPath (left, g.leftShadowAmount, stored) * g.leftGain;
        rightSum += runPath (right, g.rightShadowAmount, stored) * g.rightGain;
    }
    return { (float) (leftSum * outputScale), (float) (rightSum * outputScale) };
}
