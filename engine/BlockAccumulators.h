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

    /** One sample's input, ITU downmix, fold-down of the non-front channels and front pair. */
    void add (float inL, float inR, float downmixL, float downmixR, float foldLeft, float foldRight, float frontLeft, float frontRight)
    {
        const double l = inL, r = inR, dl = downmixL, dr = downmixR;
        errorEnergy += (dl - l) * (dl - l) + (dr - r) * (dr - r);
        inputEnergy += l * l + r * r;
        downmixLeftEnergy += dl * dl;
        downmixRightEnergy += dr * dr;
        downmixEnergy += dl * dl + dr * dr;
        downmixCross += dl * dr;
        inputLeftEnergy += l * l;
        inputRightEnergy += r * r;
        inputCross += l * r;

        const double errorL = l - frontLeft;
        const double errorR = r - frontRight;
        const double foldL = foldLeft, foldR = foldRight;
        foldResidualEnergy += errorL * errorL + errorR * errorR;
        foldCross += errorL * foldL + errorR * foldR;
        foldEnergy += foldL * foldL + foldR * foldR;

        const double f0 = frontLeft, f1 = frontRight;
        frontLeftEnergy += f0 * f0;
        frontRightEnergy += f1 * f1;
        frontCross += f0 * f1;
    }
};
} // namespace hvup::engine
