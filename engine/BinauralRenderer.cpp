#include "BinauralRenderer.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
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
        lines[i].buffer.assign ((size_t) std::ceil (sampleRate * 0.0009) + 4, 0.0f);
        buildPath (leftPaths[i], sampleRate, leftShadowedness);
        buildPath (rightPaths[i], sampleRate, rightShadowedness);
        placeRead (leftPaths[i], lines[i], g.leftDelaySamples);
        placeRead (rightPaths[i], lines[i], g.rightDelaySamples);
    }
    clear();
}

void BinauralRenderer::clear()
{
    for (int i = 0; i < bedChannelCount; ++i)
    {
        std::fill (lines[i].buffer.begin(), lines[i].buffer.end(), 0.0f);
        lines[i].writePosition = 0;
        leftPaths[i].shadowState = 0.0;
        rightPaths[i].shadowState = 0.0;
        silentRun[i] = (int32_t) lines[i].buffer.size();
    }
}

int BinauralRenderer::historySamples() const
{
    size_t longest = 0;
    for (const auto& line : lines)
        longest = std::max (longest, line.buffer.size());
    return (int) longest;
}

void BinauralRenderer::placeRead (EarPath& path, const DelayLine& line, float delaySamples)
{
    const int32_t n = (int32_t) line.buffer.size();
    // At least one sample of delay, and room for the interpolation's second tap.
    const float d = delaySamples < 1.0f ? 1.0f : std::min ((float) (n - 3), delaySamples);
    path.readOffset = (int32_t) d;
    path.readFraction = d - (float) path.readOffset;
}

float BinauralRenderer::readDelayed (const EarPath& path, const DelayLine& line)
{
    const int32_t n = (int32_t) line.buffer.size();
    const float frac = path.readFraction;
    // Read positions i and i + 1 samples back (i < n - 2), wrapped without a division.
    int32_t p = line.writePosition - path.readOffset;
    p += p < 0 ? n : 0;
    const int32_t q = p == 0 ? n - 1 : p - 1;
    return (1.0f - frac) * line.buffer[(size_t) p] + frac * line.buffer[(size_t) q];
}

double BinauralRenderer::shadow (EarPath& path, float shadowAmount, float y)
{
    // An ear facing the source is not shadowed: its blend would return y unchanged.
    if (shadowAmount == 0.0f)
        return y;
    // Trapezoidal one-pole low-pass, blended in by the shadow amount.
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
