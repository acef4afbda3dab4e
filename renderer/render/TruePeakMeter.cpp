#include "renderer/render/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
namespace
{
// The interpolator is a low-pass at the original Nyquist frequency, a sinc with one zero per
// original sample, under a Kaiser window (beta 4) 16 samples wide. Each phase is that sinc
// shifted by its fraction of a sample, so phase 0 would be the identity: the original samples
// are read as they are, and only the factor - 1 points between them are computed. Each phase
// is scaled to unit gain at DC. At 4x on 48 kHz every phase is flat within 0.08 dB to 16 kHz
// and 0.12 dB to 20 kHz; a wider window (a larger beta) trades the top octave for flatness
// below it, a narrower one ripples everywhere.
constexpr double kaiserBeta = 4.0;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; term > 1.0e-12 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double sinc (double x)
{
    return x == 0.0 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
}

/** The taps that interpolate the point `fraction` of a sample after the centre sample, for
    samples centre - (taps/2 - 1) ... centre + taps/2. */
std::vector<float> phaseTaps (double fraction, int taps)
{
    const double halfWidth = taps / 2.0;
    std::vector<double> h (static_cast<size_t> (taps));
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const double distance = (k - (taps / 2 - 1)) - fraction;
        const double r = distance / halfWidth;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
        h[static_cast<size_t> (k)] = sinc (distance) * window;
        sum += h[static_cast<size_t> (k)];
    }
    std::vector<float> out;
    for (double v : h)
        out.push_back (static_cast<float> (v / sum));
    return out;
}
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, unsigned sampleRate)
    : factor (sampleRate >= 96000 ? 2 : 4),
      lines (static_cast<size_t> (numChannels), std::vector<float> (historyLength + blockFrames, 0.0f)),
      interpolated (blockFrames),
      envelope (blockFrames),
      channelPeaks (static_cast<size_t> (numChannels), 0.0f)
{
    for (int p = 1; p < factor; ++p)
    {
        const auto taps = phaseTaps (static_cast<double> (p) / factor, tapsPerPhase);
        coefficients.insert (coefficients.end(), taps.begin(), taps.end());
    }
}

void TruePeakMeter::add (const float* const* channels, int numFrames)
{
    for (int offset = 0; offset < numFrames; offset += blockFrames)
    {
        const int n = std::min (blockFrames, numFrames - offset);
        for (size_t c = 0; c < lines.size(); ++c)
            addBlock (static_cast<int> (c), channels[c] + offset, n);
    }
}

void TruePeakMeter::addBlock (int channel, const float* in, int n)
{
    float* line = lines[static_cast<size_t> (channel)].data();
    std::copy (in, in + n, line + historyLength);

    // Tap by tap over the whole block rather than point by point over the taps: each inner
    // loop is one multiply-add across contiguous samples, which the compiler vectorises.
    // The envelope is the largest magnitude at each sample position over the original and
    // the interpolated points; the interpolated ones lag by half the filter, which does not
    // matter for a maximum.
    float* __restrict env = envelope.data();
    float* __restrict y = interpolated.data();
    for (int i = 0; i < n; ++i)
        env[i] = std::abs (in[i]);
    for (int p = 0; p < factor - 1; ++p)
    {
        const float* h = coefficients.data() + p * tapsPerPhase;
        std::fill (y, y + n, 0.0f);
        for (int k = 0; k < tapsPerPhase; ++k)
        {
            const float hk = h[k];
            const float* __restrict x = line + k;
            for (int i = 0; i < n; ++i)
                y[i] += hk * x[i];
        }
        for (int i = 0; i < n; ++i)
            env[i] = std::max (env[i], std::abs (y[i]));
    }

    float peak = channelPeaks[static_cast<size_t> (channel)];
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, env[i]);
    channelPeaks[static_cast<size_t> (channel)] = peak;

    std::copy (line + n, line + n + historyLength, line);
}

std::vector<double> TruePeakMeter::peaks() const
{
    return { channelPeaks.begin(), channelPeaks.end() };
}
} // namespace hvup::render
