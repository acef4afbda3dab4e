#pragma once

#include <cstddef>

namespace hvup::engine
{
/** A chunk's terms of the block's energy sums, a row per sum: at instant i, what the sum adds
    for that sample, computed exactly as the sum itself would. The rows are filled over the
    chunk side by side; the sums then add them in time order. */
template <std::size_t span>
struct EnergyTerms
{
    // ITU downmix against the input.
    double error[span], input[span];
    double downmixLeft[span], downmixRight[span], downmix[span], downmixCross[span];
    double inputLeft[span], inputRight[span], inputCross[span];
    // Front pair plus best-gain fold-down of the rest against the input.
    double foldResidual[span], foldCross[span], fold[span];
    double frontLeft[span], frontRight[span], frontCross[span];

    /** Instant i's terms: its input, ITU downmix, fold-down of the non-front channels and front pair. */
    void set (int i, float inL, float inR, float downmixL, float downmixR, float foldLeft, float foldRight, float frontL, float frontR)
    {
        const double l = inL, r = inR, dl = downmixL, dr = downmixR;
        error[i] = (dl - l) * (dl - l) + (dr - r) * (dr - r);
        input[i] = l * l + r * r;
        downmixLeft[i] = dl * dl;
        downmixRight[i] = dr * dr;
        downmix[i] = dl * dl + dr * dr;
        downmixCross[i] = dl * dr;
        inputLeft[i] = l * l;
        inputRight[i] = r * r;
        inputCross[i] = l * r;

        const double errorL = l - frontL;
        const double errorR = r - frontR;
        const double foldL = foldLeft, foldR = foldRight;
        foldResidual[i] = errorL * errorL + errorR * errorR;
        foldCross[i] = errorL * foldL + errorR * foldR;
        fold[i] = foldL * foldL + foldR * foldR;

        const double f0 = frontL, f1 = frontR;
        frontLeft[i] = f0 * f0;
        frontRight[i] = f1 * f1;
        frontCross[i] = f0 * f1;
    }
};
} // namespace hvup::engine
