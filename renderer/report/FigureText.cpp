/*
 * Rounds figures and turns them into text, with extra decimals where plain rounding would hide on
 * which side of a pass limit a figure lies. The limits and their tests come from the QC code, so
 * the text and the verdict share one definition.
 */
#include "renderer/report/FigureText.h"

#include "renderer/render/QcReport.h"

#include <cmath>

namespace hvup::render
{
namespace
{
juce::String figureTextBesideLimit (double storedValue, double limit, bool (*fails) (double), int decimals, int storedDecimals)
{
    // A rounding misleads when it lands on the limit, of either sign, or changes the outcome of
    // the test. With a limit of 3, -2.96 at one decimal becomes -3.0, so a second decimal is tried
    // and "-2.96" printed.
    auto misleads = [&] (int d) {
        const double printed = storedFigure (storedValue, d);
        return std::abs (printed) == limit || fails (printed) != fails (storedValue);
    };
    // The search ends at the stored precision, as further digits would carry no information: a
    // stored 3.00 prints "3.00".
    if (std::isfinite (storedValue))
        while (decimals < storedDecimals && misleads (decimals))
            ++decimals;
    return figureText (storedValue, decimals);
}
} // namespace

double storedFigure (double value, int decimals)
{
    if (! std::isfinite (value))
        return value;
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded; // no "-0.0"
}

juce::String figureText (double storedValue, int decimals)
{
    if (! std::isfinite (storedValue))
        return "-inf";
    // Rounded once more here, to the printed decimals, so that "-0.04" prints "0.0", not "-0.0".
    return juce::String (storedFigure (storedValue, decimals), decimals);
}

juce::String downmixErrorText (double storedValue)
{
    return figureTextBesideLimit (storedValue, qcDownmixLimitDb, failsDownmixLimit, 1, levelDecimals);
}

juce::String monoCompatibilityText (double storedValue)
{
    return figureTextBesideLimit (storedValue, qcMonoLimit, failsMonoLimit, 2, correlationDecimals);
}

juce::String emptyBedText (bool stemObjects, bool stemFiles)
{
    if (stemObjects)
        return "empty (its content plays as objects)";
    if (stemFiles)
        return "empty (its content is in the stems)";
    return "empty (nothing reached the -70 LUFS gate)";
}
} // namespace hvup::render
