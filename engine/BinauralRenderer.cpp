/*
 * Prepares the headphone fold: each speaker's direction becomes gains, delays and shadow filters
 * per ear, and each shadowed ear gets a lane for renderChunk. setup() comes first; it allocates
 * and ends in clear(), so no earlier sound lingers. render() is a chunk of one sample and shares
 * all state with renderChunk.
 */
#include "BinauralRenderer.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
namespace
{
struct SpeakerPosition
{
    // Negative azimuths lie to the left.
    double azimuthDegrees, elevationDegrees;
};

// Nominal 7.1.4 positions in the engine's bed order; the LFE is heard as a centre source.
constexpr SpeakerPosition speakerPositions[bedChannelCount] {
    { -30.0, 0.0 },
    { 30.0, 0.0 },
    { 0.0, 0.0 },
    { 0.0, 0.0 },
    { -100.0, 0.0 },
    { 100.0, 0.0 },
    { -150.0, 0.0 },
    { 150.0, 0.0 },
    { -45.0, 45.0 },
    { 45.0, 45.0 },
    { -135.0, 45.0 },
    { 135.0, 45.0 },
};

// Each ear's delay for a source straight ahead; off centre the ears differ by 2 * f times this.
constexpr double interauralSeconds = 0.000325;

void buildPath (BinauralRenderer::EarPath& path, double sampleRate, double shadowedness)
{
    path.sampleRate = sampleRate;
    path.shadowState = 0.0;
    // From 9000 Hz unshadowed down to 3300 Hz at 0.95. The cap at 0.45 of the rate keeps the
    // tangent below its pole at half the rate.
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
        // At -100 degrees the sine, -0.985, is clamped to -0.95. That gives gains of about 0.925
        // left and 0.379 right, whose squares sum to 1, and at 48 kHz delays of 0.78 and 30.42
        // samples.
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
        // 48 samples at 48 kHz (44 + 4), plus room for one chunk behind them.
        lines[i].length = (int32_t) std::ceil (sampleRate * 0.0009) + 4;
        lines[i].samples.assign ((size_t) (lines[i].length + maxChunk), 0.0f);
        buildPath (leftPaths[i], sampleRate, leftShadowedness);
        buildPath (rightPaths[i], sampleRate, rightShadowedness);
        placeRead (leftPaths[i], lines[i], g.leftDelaySamples);
        placeRead (rightPaths[i], lines[i], g.rightDelaySamples);
    }
    int lanes = 0;
    for (int i = 0; i < bedChannelCount; ++i)
    {
        const float amounts[2] { geometry[i].leftShadowAmount, geometry[i].rightShadowAmount };
        for (int ear = 0; ear < 2; ++ear)
        {
            laneOf[ear][i] = -1;
            // Centre and LFE have f = 0 and take no lane, so ten of the twelve are used.
            if (amounts[ear] == 0.0f)
                continue;
            laneOf[ear][i] = lanes;
            laneEars[lanes] = { i, ear };
            laneAmounts[lanes] = amounts[ear];
            ++lanes;
        }
    }
    clear();
}

void BinauralRenderer::clear()
{
    for (int i = 0; i < bedChannelCount; ++i)
    {
        std::fill (lines[i].samples.begin(), lines[i].samples.end(), 0.0f);
        lines[i].taken = 0;
        leftPaths[i].shadowState = 0.0;
        rightPaths[i].shadowState = 0.0;
        // Counts as already silent for a full line, so a speaker without input is skipped from the
        // first chunk.
        silentRun[i] = lines[i].length;
    }
}

int BinauralRenderer::historySamples() const
{
    int32_t longest = 0;
    for (const auto& line : lines)
        longest = std::max (longest, line.length);
    return (int) longest;
}

BinauralRenderer::EarPair BinauralRenderer::render (const float (&speakers)[bedChannelCount])
{
    const float* rows[bedChannelCount];
    for (int s = 0; s < bedChannelCount; ++s)
        rows[s] = &speakers[s];
    EarPair ears;
    renderChunk (rows, 1, &ears.left, &ears.right);
    return ears;
}

void BinauralRenderer::placeRead (EarPath& path, const DelayLine& line, float delaySamples)
{
    const int32_t n = line.length;
    // At least one sample of delay, and room for the interpolation's second tap.
    const float d = delaySamples < 1.0f ? 1.0f : std::min ((float) (n - 3), delaySamples);
    // A delay of 30.42 becomes offset 30 and fraction 0.42: 0.58 of the sample 30 back plus 0.42
    // of the one 31 back.
    path.readOffset = (int32_t) d;
    path.readFraction = d - (float) path.readOffset;
}
} // namespace hvup::engine
