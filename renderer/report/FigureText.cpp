#include "renderer/report/FigureText.h"

#include <cmath>

namespace hvup::render
{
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

juce::String figureTextBesideLimit (double storedValue, bool (*fails) (double), int decimals, int storedDecimals)
{
    if (std::isfinite (storedValue))
        while (decimals < storedDecimals && fails (storedFigure (storedValue, decimals)) != fails (storedValue))
            ++decimals;
    return figureText (storedValue, decimals);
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
