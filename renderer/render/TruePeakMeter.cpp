#include "renderer/render/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Eight lanes as one value: GCC and clang make it one AVX register or two SSE ones. Its
// helpers are always inlined into their caller, whose target they then take, so the ABI of a
// vector returned from a function without AVX (which GCC warns of) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = float __attribute__ ((vector_size (32)));
constexpr int laneCount = static_cast<int> (sizeof (Lanes) / sizeof (float));

[[gnu::always_inline]] inline Lanes loadLanes (const float* at)
{
    Lanes v;
    std::memcpy (&v, at, sizeof v);
    return v;
}

[[gnu::always_inline]] inline Lanes magnitude (const Lanes& v)
{
    return v < 0.0f ? -v : v;
}

[[gnu::always_inline]] inline Lanes larger (const Lanes& a, const Lanes& b)
{
    return a > b ? a : b;
}

/** The largest magnitude over the n samples at line + historyLength and the points that the
    phases interpolate between them. Eight points at a time, all phases together: each sample
    is loaded once for all phases and the sums stay in registers. The AVX2 clone (chosen at
    load time where the processor has it) adds and multiplies as the default one does, without
    FMA, so both round alike. The interpolated points lag by half the filter, which does not
    matter for a maximum. */
template <int factor, int taps>
[[gnu::always_inline]] inline float blockPeakOf (const float* __restrict line, const float* __restrict coefficients, int n)
{
    constexpr int phases = factor - 1;
    Lanes lanePeaks {};
    const int whole = n / laneCount * laneCount;
    for (int i = 0; i < whole; i += laneCount)
    {
        Lanes sums[static_cast<size_t> (phases)] {};
        for (int k = 0; k < taps; ++k)
        {
            const Lanes x = loadLanes (line + i + k);
            for (int p = 0; p < phases; ++p)
                sums[p] += coefficients[p * taps + k] * x;
        }
        lanePeaks = larger (lanePeaks, magnitude (loadLanes (line + i + taps - 1)));
        for (int p = 0; p < phases; ++p)
            lanePeaks = larger (lanePeaks, magnitude (sums[p]));
    }
    float peak = 0.0f;
    for (int j = 0; j < laneCount; ++j)
        peak = std::max (peak, lanePeaks[j]);
    for (int i = whole; i < n; ++i)
    {
        float m = std::abs (line[i + taps - 1]);
        for (int p = 0; p < phases; ++p)
        {
            float sum = 0.0f;
            for (int k = 0; k < taps; ++k)
                sum += coefficients[p * taps + k] * line[i + k];
            m = std::max (m, std::abs (sum));
        }
        peak = std::max (peak, m);
    }
    return peak;
}
/** One function with an AVX2 clone (clang clones no templates), both factors inlined in it. */
__attribute__ ((target_clones ("avx2", "default"))) float blockPeak (int factor, const float* __restrict line, const float* __restrict coefficients,
                                                                     int n)
{
    return factor == 4 ? blockPeakOf<4, TruePeakMeter::tapsPerPhase> (line, coefficients, n)
                         : blockPeakOf<2, TruePeakMeter::tapsPerPhase> (line, coefficients, n);
}
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, unsigned sampleRate)
    : factor (sampleRate >= 96000 ? 2 : 4),
      lines (static_cast<size_t> (numChannels), std::vector<float> (historyLength + blockFrames, 0.0f)),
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
    float& peak = channelPeaks[static_cast<size_t> (channel)];
    peak = std::max (peak, blockPeak (factor, line, coefficients.data(), n));
    std::copy (line + n, line + n + historyLength, line);
}

std::vector<double> TruePeakMeter::peaks() const
{
    return { channelPeaks.begin(), channelPeaks.end() };
}
} // namespace hvup::render
