// End-of-block meters and quality-control statistics.
#include "BlockAccumulators.h"

#include <algorithm>
#include <cmath>

namespace hvup::engine
{
namespace
{
// Applied once per block, so the settling time follows the block length. A reading stepping from 0
// to 10 shows 3.5 after one block and 5.775 after two.
constexpr double meterSmoothing = 0.35; // share of the way to the new block value

float peakDb (double peak) { return peak > 1.0e-12 ? (float) (20.0 * std::log10 (peak)) : silentPeakDb; }
double powerDb (double meanSquare) { return meanSquare > 1.0e-20 ? 10.0 * std::log10 (meanSquare) : silentLevelDb; }
} // namespace

// Runs after the whole block is rendered, when the sums are complete. numSamples must be positive
// because the bed levels divide by it; process() returns early otherwise.
void UpmixEngine::finishMeters (const BlockAccumulators& acc, int numSamples)
{
    auto& m = currentMeters;

    for (int side = 0; side < 2; ++side)
    {
        m.inputPeakDb[side] = peakDb (acc.inputPeak[side]);
        // Latched: once set it survives later blocks, unlike outputClip below, which is decided
        // afresh each block.
        m.inputClip = m.inputClip || acc.inputPeak[side] > 1.0;
    }

    double maxBedPeak = 0.0;
    for (int ch = 0; ch < bedChannelCount; ++ch)
    {
        m.bedPeakDb[ch] = peakDb (acc.bedPeak[ch]);
        const double level = powerDb (acc.bedSquares[ch] / numSamples);
        m.bedRmsDb[ch] = (float) (m.bedRmsDb[ch] + (level - m.bedRmsDb[ch]) * meterSmoothing);
        maxBedPeak = std::max (maxBedPeak, acc.bedPeak[ch]);
    }

    for (int slot = 0; slot < 3; ++slot)
        m.stemPeakDb[slot] = peakDb (acc.stemPeak[slot]);
    m.unityResidualDb = peakDb (acc.unityResidual);
    m.lfePeakDb = m.bedPeakDb[bedLfe];
    m.outputClip = maxBedPeak > 1.0;
    m.bedMaxPeakDb = peakDb (maxBedPeak);

    if (acc.inputEnergy > 1.0e-12)
    {
        // The square root turns the energy ratio into an amplitude ratio: an error energy of 1% of
        // the input's reads 90%. An error larger than the input reads 0.
        const double itu = std::clamp ((1.0 - std::sqrt (acc.errorEnergy / acc.inputEnergy)) * 100.0, 0.0, 100.0);
        ituMatchState += (itu - ituMatchState) * meterSmoothing;
        m.ituMatchPercent = (float) ituMatchState;

        // The gain that minimises the residual on the next line, limited to its range; a silent
        // fold-down takes 0.
        const double k = acc.foldEnergy > 1.0e-12 ? std::clamp (acc.foldCross / acc.foldEnergy, -0.5, 1.5) : 0.0;
        // The quadratic in k gives the residual from block sums, without a second pass over the
        // samples. With sums 0.5, 0.4 and 0.4, k is 1 and 0.1 remains. Rounding could leave a tiny
        // negative, which the square root would turn into NaN.
        const double residual = std::max (0.0, acc.foldResidualEnergy - 2.0 * k * acc.foldCross + k * k * acc.foldEnergy) / acc.inputEnergy;
        const double fold = std::clamp ((1.0 - std::sqrt (residual)) * 100.0, 0.0, 100.0);
        foldMatchState += (fold - foldMatchState) * meterSmoothing;
        m.foldMatchPercent = (float) foldMatchState;
    }

    if (acc.midEnergy > 1.0e-12)
    {
        const double ratio = acc.heightEnergy / acc.midEnergy;
        const double value = ratio > 1.0e-20 ? 10.0 * std::log10 (ratio) : silentLevelDb;
        heightRatioState += (value - heightRatioState) * meterSmoothing;
        m.heightRatioDb = (float) heightRatioState;
    }
    else
    {
        // Only the reading drops to the floor; heightRatioState keeps its value, and smoothing
        // resumes from there.
        m.heightRatioDb = silentLevelDb;
    }

    // Silence freezes the QC readings: they only move on blocks that carry signal.
    if (acc.inputEnergy > 1.0e-12 && acc.downmixLeftEnergy > 1.0e-12 && acc.downmixRightEnergy > 1.0e-12)
    {
        const double level = 10.0 * std::log10 (std::max (acc.downmixEnergy / acc.inputEnergy, 1.0e-12));
        const double correlation = std::clamp (acc.downmixCross / std::sqrt (acc.downmixLeftEnergy * acc.downmixRightEnergy), -1.0, 1.0);
        downmixErrorState += ((float) level - downmixErrorState) * (float) meterSmoothing;
        monoCompatibilityState += ((float) correlation - monoCompatibilityState) * (float) meterSmoothing;

        // A silent side would make the divisor zero, so the last correlation stands.
        if (acc.inputLeftEnergy > 1.0e-12 && acc.inputRightEnergy > 1.0e-12)
        {
            const double inputCorr = std::clamp (acc.inputCross / std::sqrt (acc.inputLeftEnergy * acc.inputRightEnergy), -1.0, 1.0);
            inputCorrelation += ((float) inputCorr - inputCorrelation) * (float) meterSmoothing;
        }

        m.downmixErrorDb = downmixErrorState;
        m.monoCompatibility = monoCompatibilityState;
        // Judged on smoothed values: from 0 dB, one block at 6 dB gives 2.1 and stays within the
        // limit, a second gives 3.465 and fails.
        m.qcPass = std::fabs (m.downmixErrorDb) < 3.0f && m.monoCompatibility > 0.4f;
    }

    // If either front is silent the product is zero, and the last reading holds.
    if (std::sqrt (acc.frontLeftEnergy * acc.frontRightEnergy) > 1.0e-12)
    {
        const double corr = std::clamp (acc.frontCross / std::sqrt (acc.frontLeftEnergy * acc.frontRightEnergy), -1.0, 1.0);
        frontCorrelationState += (corr - frontCorrelationState) * meterSmoothing;
        m.frontCorrelation = (float) frontCorrelationState;
    }
}
} // namespace hvup::engine
