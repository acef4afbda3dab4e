#include "renderer/render/LoudnessMeter.h"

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

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

double toDb (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : minusInfinity;
}

double toLufs (double meanSquare)
{
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) - lufsOffset : minusInfinity;
}

// Blocks below -70 LUFS are left out of the integrated loudness and the loudness range, and
// so are blocks 10 LU (20 LU for the range) below the mean of those that remain.
const double absoluteGate = std::pow (10.0, (-70.0 + lufsOffset) / 10.0);
const double integratedRelativeGate = std::pow (10.0, -10.0 / 10.0);
const double rangeRelativeGate = std::pow (10.0, -20.0 / 10.0);

/** The mean squares of the blocks of `steps` whole steps that end at each step from the
    first full one, above the absolute gate. */
std::vector<double> gatedBlocks (const std::vector<double>& stepEnergies, int steps)
{
    std::vector<double> blocks;
    double sum = 0.0;
    for (size_t k = 0; k < stepEnergies.size(); ++k)
    {
        sum += stepEnergies[k];
        if (k >= static_cast<size_t> (steps))
            sum -= stepEnergies[k - static_cast<size_t> (steps)];
        // Summed afresh now and then, so that the running sum carries no drift.
        if (k % 1000 == 999)
        {
            sum = 0.0;
            for (size_t j = k + 1 - std::min (k + 1, static_cast<size_t> (steps)); j <= k; ++j)
                sum += stepEnergies[j];
        }
        const double meanSquare = sum / steps;
        if (k + 1 >= static_cast<size_t> (steps) && meanSquare >= absoluteGate)
            blocks.push_back (meanSquare);
    }
    return blocks;
}

/** The blocks at or above `relativeGate` times the mean of all of them. */
std::vector<double> relativelyGated (std::vector<double> blocks, double relativeGate)
{
    double sum = 0.0;
    for (double b : blocks)
        sum += b;
    const double threshold = blocks.empty() ? 0.0 : relativeGate * sum / static_cast<double> (blocks.size());
    blocks.erase (std::remove_if (blocks.begin(), blocks.end(), [threshold] (double b) { return b < threshold; }), blocks.end());
    return blocks;
}

double integratedLoudness (const std::vector<double>& stepEnergies, int blockSteps)
{
    const auto blocks = relativelyGated (gatedBlocks (stepEnergies, blockSteps), integratedRelativeGate);
    double sum = 0.0;
    for (double b : blocks)
        sum += b;
    return blocks.empty() ? minusInfinity : toLufs (sum / static_cast<double> (blocks.size()));
}

/** EBU Tech 3342: the spread from the 10th to the 95th percentile of the gated short-term
    loudness, read every 100 ms. */
double loudnessRange (const std::vector<double>& stepEnergies, int blockSteps)
{
    auto blocks = relativelyGated (gatedBlocks (stepEnergies, blockSteps), rangeRelativeGate);
    if (blocks.empty())
        return 0.0;
    std::sort (blocks.begin(), blocks.end());
    const auto at = [&] (double fraction) { return blocks[static_cast<size_t> (static_cast<double> (blocks.size() - 1) * fraction + 0.5)]; };
    return toLufs (at (0.95)) - toLufs (at (0.10));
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

double loudnessChannelWeight (const std::string& name)
{
    // BS.1770-4 gives 1.41 to every channel from 60 to 120 degrees off centre: the sides at
    // +-90 degrees. The fronts, the rears (+-135 to 150) and the heights count 1.0, the LFE
    // not at all; a name the table does not know counts as a front.
    static const std::map<std::string, double> weights {
        { "FL", 1.0 },
        { "FR", 1.0 },
        { "FC", 1.0 },
        { "LFE", 0.0 },
        { "BL", 1.0 },
        { "BR", 1.0 },
        { "SL", 1.41 },
        { "SR", 1.41 },
        { "TFL", 1.0 },
        { "TFR", 1.0 },
        { "TBL", 1.0 },
        { "TBR", 1.0 },
        { "L", 1.0 },
        { "R", 1.0 },
        { "M", 1.0 },
    };
    const auto found = weights.find (name);
    return found != weights.end() ? found->second : 1.0;
}

LoudnessMeter::LoudnessMeter (const std::vector<std::string>& channelNames, unsigned sampleRate, Measures what)
    : measuresLoudness (includesLoudness (what)),
      numChannels (static_cast<int> (channelNames.size())),
      framesPerHop (std::max (1u, sampleRate / hopsPerSecond)),
      framesPerSecond (sampleRate),
      weighting (sampleRate)
{
    figures.maxMomentaryLufs = minusInfinity;
    figures.maxShortTermLufs = minusInfinity;
    if (includesTruePeak (what))
        truePeaks = std::make_unique<TruePeakMeter> (numChannels, sampleRate);
    for (size_t c = 0; c < channelNames.size(); ++c)
        if (const double weight = loudnessChannelWeight (channelNames[c]); weight > 0.0)
        {
            weightedChannels.push_back (static_cast<int> (c));
            laneWeights.push_back (weight);
        }
    const size_t numBanks = (weightedChannels.size() + KWeighting::lanes - 1) / KWeighting::lanes;
    laneWeights.resize (numBanks * KWeighting::lanes, 0.0);
    laneSums.resize (laneWeights.size(), 0.0);
    banks.resize (numBanks);
    frames.resize (static_cast<size_t> (framesPerHop) * KWeighting::maxBanks * KWeighting::lanes, 0.0);
    stepEnergies.reserve (10 * 60 * hopsPerSecond); // ten minutes before the first growth
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const float* const* channels, int numFrames)
{
    if (truePeaks)
        truePeaks->add (channels, numFrames);
    if (! measuresLoudness)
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
    constexpr size_t lanes = KWeighting::lanes;
    const size_t n = static_cast<size_t> (numFrames);
    for (size_t firstBank = 0; firstBank < banks.size(); firstBank += KWeighting::maxBanks)
    {
        const size_t groupBanks = std::min<size_t> (KWeighting::maxBanks, banks.size() - firstBank);
        const size_t width = groupBanks * lanes;
        for (size_t lane = 0; lane < width; ++lane)
        {
            // The lanes past the last channel are silence.
            const size_t w = firstBank * lanes + lane;
            const float* in = w < weightedChannels.size() ? channels[weightedChannels[w]] + offset : nullptr;
            for (size_t i = 0; i < n; ++i)
                frames[i * width + lane] = in != nullptr ? in[i] : 0.0f;
        }
        weighting.addSquares (frames.data(), numFrames, static_cast<int> (groupBanks), banks.data() + firstBank, laneSums.data() + firstBank * lanes);
    }
    position += numFrames;
}

double LoudnessMeter::stepSum() const
{
    double sum = 0.0;
    for (size_t j = 0; j < laneSums.size(); ++j)
        sum += laneWeights[j] * laneSums[j];
    return sum;
}

void LoudnessMeter::readMeters()
{
    stepEnergies.push_back (stepSum() / static_cast<double> (framesPerHop));
    std::fill (laneSums.begin(), laneSums.end(), 0.0);

    const double momentary = loudnessOfLastSteps (momentarySteps);
    const double shortTerm = loudnessOfLastSteps (shortTermSteps);
    figures.maxMomentaryLufs = std::max (figures.maxMomentaryLufs, momentary);
    figures.maxShortTermLufs = std::max (figures.maxShortTermLufs, shortTerm);
    if (position % framesPerSecond == 0)
        figures.shortTermLufsPerSecond.push_back (shortTerm);
}

double LoudnessMeter::loudnessOfLastSteps (int steps) const
{
    // Steps before the start count as silence, as a meter's window starts out zeroed.
    const size_t n = stepEnergies.size();
    double sum = 0.0;
    for (size_t k = n - std::min (n, static_cast<size_t> (steps)); k < n; ++k)
        sum += stepEnergies[k];
    return toLufs (sum / steps);
}

double LoudnessMeter::lastShortTermLoudness() const
{
    // The last 3 s end inside a step: its samples so far, the whole steps before it, and the
    // share of the oldest step that still lies inside the window.
    const long long partial = position % framesPerHop;
    const size_t n = stepEnergies.size();
    const size_t whole = std::min (n, static_cast<size_t> (shortTermSteps - 1));
    double sum = stepSum();
    for (size_t k = n - whole; k < n; ++k)
        sum += stepEnergies[k] * static_cast<double> (framesPerHop);
    if (n > whole)
        sum += stepEnergies[n - whole - 1] * static_cast<double> (framesPerHop - partial);
    return toLufs (sum / static_cast<double> (shortTermSteps * framesPerHop));
}

LoudnessFigures LoudnessMeter::finish()
{
    auto result = figures;
    if (truePeaks)
        readTruePeaks (result);
    if (! measuresLoudness)
        return result;

    // A last, partial second still gets its short-term reading.
    if (position % framesPerSecond != 0)
        result.shortTermLufsPerSecond.push_back (lastShortTermLoudness());
    result.integratedLufs = integratedLoudness (stepEnergies, momentarySteps);
    result.rangeLu = loudnessRange (stepEnergies, shortTermSteps);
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
