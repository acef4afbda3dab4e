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

    /** Adds instant i's terms to the sums. */
    void add (const EnergyTerms<chunkSize>& t, int i)
    {
        errorEnergy += t.error[i];
        inputEnergy += t.input[i];
        downmixLeftEnergy += t.downmixLeft[i];
        downmixRightEnergy += t.downmixRight[i];
        downmixEnergy += t.downmix[i];
        downmixCross += t.downmixCross[i];
        inputLeftEnergy += t.inputLeft[i];
        inputRightEnergy += t.inputRight[i];
        inputCross += t.inputCross[i];
        foldResidualEnergy += t.foldResidual[i];
        foldCross += t.foldCross[i];
        foldEnergy += t.fold[i];
        frontLeftEnergy += t.frontLeft[i];
        frontRightEnergy += t.frontRight[i];
        frontCross += t.frontCross[i];
    }
};
} // namespace hvup::engine
