#include "renderer/render/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace hvup::render
{
namespace
{
// Momentary and short-term loudness advance in 100 ms steps (EBU Tech 3341).
constexpr int hopsPerSecond = 10;

// BS.1770's loudness of a mean square z: -0.691 + 10 log10 z.
constexpr double lufsOffset = 0.691;

double toDb (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}

/** Calls one of libebur128's loudness functions; -infinity when it has no figure. */
template <typename Function>
double loudnessOf (Function function, ebur128_state* meter)
{
    double value = 0.0;
    return function (meter, &value) == EBUR128_SUCCESS ? value : -std::numeric_limits<double>::infinity();
}

bool includesLoudness (LoudnessMeter::Measures measures)
{
    return measures != LoudnessMeter::Measures::truePeak;
}

bool includesTruePeak (LoudnessMeter::Measures measures)
{
    return measures != LoudnessMeter::Measures::loudness;
}
} // namespace

LoudnessFigures withTruePeaks (LoudnessFigures loudness, const LoudnessFigures& peaks)
{
    loudness.truePeakDbtp = peaks.truePeakDbtp;
    loudness.truePeakDbtpOverall = peaks.truePeakDbtpOverall;
    return loudness;
}

int loudnessChannelType (const std::string& name)
{
    // libebur128 1.2.6 weighs only its M+-110 types by 1.41 (its M+-090 types count 1.0), so
    // the sides at +-90 degrees take the M+-110 types: BS.1770-4 gives 1.41 to every channel
    // from 60 to 120 degrees off centre. The rears (+-135 to 150) and the heights count 1.0.
    static const std::map<std::string, int> types {
        { "FL", EBUR128_LEFT },
        { "FR", EBUR128_RIGHT },
        { "FC", EBUR128_CENTER },
        { "LFE", EBUR128_UNUSED },
        { "BL", EBUR128_Mp135 },
        { "BR", EBUR128_Mm135 },
        { "SL", EBUR128_Mp110 },
        { "SR", EBUR128_Mm110 },
        { "TFL", EBUR128_Up030 },
        { "TFR", EBUR128_Um030 },
        { "TBL", EBUR128_Up135 },
        { "TBR", EBUR128_Um135 },
        { "L", EBUR128_LEFT },
        { "R", EBUR128_RIGHT },
        { "M", EBUR128_CENTER },
    };
    const auto found = types.find (name);
    return found != types.end() ? found->second : EBUR128_LEFT;
}

struct LoudnessMeter::State
{
    explicit State (ebur128_state* s)
        : meter (s)
    {}
    ~State() { ebur128_destroy (&meter); }
    State (const State&) = delete;
    State& operator= (const State&) = delete;
    ebur128_state* meter;
};

LoudnessMeter::LoudnessMeter (const std::vector<std::string>& channelNames, unsigned sampleRate, Measures what)
    : numChannels (static_cast<int> (channelNames.size())),
      framesPerHop (std::max (1u, sampleRate / hopsPerSecond)),
      framesPerSecond (sampleRate)
{
    figures.maxMomentaryLufs = -std::numeric_limits<double>::infinity();
    figures.maxShortTermLufs = -std::numeric_limits<double>::infinity();
    if (includesTruePeak (what))
        truePeaks = std::make_unique<TruePeakMeter> (numChannels, sampleRate);
    if (! includesLoudness (what))
        return;
    state = std::make_unique<State> (
        ebur128_init (static_cast<unsigned> (numChannels), sampleRate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S));
    for (size_t c = 0; c < channelNames.size(); ++c)
        ebur128_set_channel (state->meter, static_cast<unsigned> (c), loudnessChannelType (channelNames[c]));
    interleaved.resize (static_cast<size_t> (framesPerHop * numChannels));
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const float* const* channels, int numFrames)
{
    if (truePeaks)
        truePeaks->add (channels, numFrames);
    if (! state)
        return;

    // Pieces end on the 100 ms grid, so that the meters are read where they advance.
    int offset = 0;
    while (offset < numFrames)
    {
        const auto toHop = framesPerHop - position % framesPerHop;
        const int n = static_cast<int> (std::min<long long> (toHop, numFrames - offset));
        addPiece (channels, offset, n);
        offset += n;
        if (position % framesPerHop == 0)
            readMeters();
    }
}

void LoudnessMeter::addPiece (const float* const* channels, int offset, int numFrames)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = channels[c] + offset;
        for (int i = 0; i < numFrames; ++i)
            interleaved[static_cast<size_t> (i * numChannels + c)] = in[i];
    }
    ebur128_add_frames_float (state->meter, interleaved.data(), static_cast<size_t> (numFrames));
    position += numFrames;
}

void LoudnessMeter::readMeters()
{
    // libebur128 would sum the whole 3 s window for every short-term reading; instead each
    // 100 ms step's mean square is read once, and the momentary (4 steps) and short-term (30
    // steps) readings are their means: the same sums, an order of magnitude less work.
    const double stepLufs = loudnessOf (
        [] (ebur128_state* meter, double* out) { return ebur128_loudness_window (meter, static_cast<unsigned long> (1000 / hopsPerSecond), out); },
        state->meter);
    stepEnergies[static_cast<size_t> (stepsRead) % stepEnergies.size()] = std::isfinite (stepLufs) ? std::pow (10.0, (stepLufs + lufsOffset) / 10.0) : 0.0;
    ++stepsRead;

    const double momentary = loudnessOfLastSteps (momentarySteps);
    const double shortTerm = loudnessOfLastSteps (shortTermSteps);
    figures.maxMomentaryLufs = std::max (figures.maxMomentaryLufs, momentary);
    figures.maxShortTermLufs = std::max (figures.maxShortTermLufs, shortTerm);
    if (position % framesPerSecond == 0)
        figures.shortTermLufsPerSecond.push_back (shortTerm);
}

double LoudnessMeter::loudnessOfLastSteps (int steps) const
{
    // Steps before the start count as silence, as in libebur128's zeroed window.
    double sum = 0.0;
    for (long long k = std::max (0LL, stepsRead - steps); k < stepsRead; ++k)
        sum += stepEnergies[static_cast<size_t> (k % static_cast<long long> (stepEnergies.size()))];
    const double meanSquare = sum / steps;
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) - lufsOffset : -std::numeric_limits<double>::infinity();
}

LoudnessFigures LoudnessMeter::finish()
{
    auto result = figures;
    if (truePeaks)
        readTruePeaks (result);
    if (! state)
        return result;

    // A last, partial second still gets its short-term reading.
    if (position % framesPerSecond != 0)
    {
        result.shortTermLufsPerSecond.push_back (loudnessOf (ebur128_loudness_shortterm, state->meter));
    }

    result.integratedLufs = loudnessOf (ebur128_loudness_global, state->meter);
    result.rangeLu = loudnessOf (ebur128_loudness_range, state->meter);
    if (! std::isfinite (result.rangeLu))
        result.rangeLu = 0.0;

    return result;
}

void LoudnessMeter::readTruePeaks (LoudnessFigures& result) const
{
    double overall = 0.0;
    result.truePeakDbtp.clear();
    for (double peak : truePeaks->peaks())
    {
        result.truePeakDbtp.push_back (toDb (peak));
        overall = std::max (overall, peak);
    }
    result.truePeakDbtpOverall = toDb (overall);
}
} // namespace hvup::render
