#pragma once

#include "UpmixEngine.h"

namespace hvup::engine
{
/** Sums and peaks gathered sample by sample during one block, turned into meters at its end. */
struct UpmixEngine::BlockAccumulators
{
    double inputPeak[2] {};
    double bedPeak[bedChannelCount] {};
    double bedSquares[bedChannelCount] {};
    double stemPeak[3] {};
    double unityResidual = 0.0;

    // ITU downmix against the input.
    double errorEnergy = 0.0, inputEnergy = 0.0;
    double downmixLeftEnergy = 0.0, downmixRightEnergy = 0.0, downmixEnergy = 0.0, downmixCross = 0.0;
    double inputLeftEnergy = 0.0, inputRightEnergy = 0.0, inputCross = 0.0;

    // Front pair plus best-gain fold-down of the rest against the input.
    double foldResidualEnergy = 0.0, foldCross = 0.0, foldEnergy = 0.0;

    double frontLeftEnergy = 0.0, frontRightEnergy = 0.0, frontCross = 0.0;
    double heightEnergy = 0.0, midEnergy = 0.0;
};
} // namespace hvup::engine
