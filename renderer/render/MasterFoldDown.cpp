/*
 * Reduces each block to a few energy sums and turns those into smoothed readings. The constructor
 * maps the channel names to a left and a right gain, which addBlock applies by index, so channels
 * must arrive in the order of the names. The smoothed values carry over between calls, so blocks
 * must come in programme order and each programme needs its own object.
 */
#include "renderer/render/MasterFoldDown.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
namespace
{
constexpr double sqrtHalf = 0.70710678118654752440;
constexpr double meterSmoothing = 0.35; // the plug-in's: share of the way to the new block value
} // namespace

MasterFoldDown::MasterFoldDown (const juce::StringArray& channelNames)
{
    for (const auto& name : channelNames)
    {
        // A name that matches no branch keeps two zero gains, yet still gets an entry, so gain
        // indices stay aligned with the channels.
        double left = 0.0, right = 0.0;
        if (name == "FL" || name.endsWith ("direct L"))
            left = 1.0;
        else if (name == "FR" || name.endsWith ("direct R"))
            right = 1.0;
        else if (name == "FC")
            left = right = sqrtHalf;
        else if (name == "SL" || name == "BL" || name == "TFL" || name == "TBL" || name.endsWith ("ambience L"))
            left = sqrtHalf;
        else if (name == "SR" || name == "BR" || name == "TFR" || name == "TBR" || name.endsWith ("ambience R"))
            right = sqrtHalf;
        toLeft.push_back (left);
        toRight.push_back (right);
    }
}

QcReadings MasterFoldDown::addBlock (const float* const* channels, const float* const* input, int inputChannels, int numSamples)
{
    double error = 0.0, inputEnergy = 0.0, leftEnergy = 0.0, rightEnergy = 0.0, cross = 0.0;
    const float* inL = input[0];
    // A one-channel input serves as both sides.
    const float* inR = input[std::min (1, inputChannels - 1)];
    for (int i = 0; i < numSamples; ++i)
    {
        double dl = 0.0, dr = 0.0;
        for (size_t c = 0; c < toLeft.size(); ++c)
        {
            dl += toLeft[c] * channels[c][i];
            dr += toRight[c] * channels[c][i];
        }
        const double l = inL[i], r = inR[i];
        // The difference is taken sample by sample, so a shift in time or polarity counts as error
        // even at equal level.
        error += (dl - l) * (dl - l) + (dr - r) * (dr - r);
        inputEnergy += l * l + r * r;
        leftEnergy += dl * dl;
        rightEnergy += dr * dr;
        cross += dl * dr;
    }
    if (inputEnergy > 1.0e-12)
    {
        // A residual with a hundredth of the input's energy has a tenth of its amplitude and gives
        // 90 %. One as strong as the input, or stronger, gives 0.
        const double itu = std::clamp ((1.0 - std::sqrt (error / inputEnergy)) * 100.0, 0.0, 100.0);
        // From 100, a block that matches at 0 moves the reading to 65, and a second one to 42.25.
        ituMatch += (itu - ituMatch) * meterSmoothing;
        // The correlation divides by both energies, so a fold-down with one silent side updates
        // the match alone.
        if (leftEnergy > 1.0e-12 && rightEnergy > 1.0e-12)
        {
            const double level = 10.0 * std::log10 (std::max ((leftEnergy + rightEnergy) / inputEnergy, 1.0e-12));
            const double correlation = std::clamp (cross / std::sqrt (leftEnergy * rightEnergy), -1.0, 1.0);
            downmixErrorDb += (level - downmixErrorDb) * meterSmoothing;
            monoCompatibility += (correlation - monoCompatibility) * meterSmoothing;
        }
    }
    QcReadings readings;
    readings.ituMatchPercent = static_cast<float> (ituMatch);
    readings.downmixErrorDb = static_cast<float> (downmixErrorDb);
    readings.monoCompatibility = static_cast<float> (monoCompatibility);
    // The verdict rests on the smoothed readings, so a single bad block moves it only by its
    // share.
    readings.qcPass = ! failsDownmixLimit (readings.downmixErrorDb) && ! failsMonoLimit (readings.monoCompatibility);
    return readings;
}
} // namespace hvup::render
