// Loudness and true-peak figures as the renderer checks them against a limit and prints them
// in a refusal: to the hundredth, as the reports and the ADM master carry them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace hvup::render
{
/** The figure rounded to the hundredth: the precision every limit is checked at, so that a
    figure that prints as the limit is never over it. */
inline double toHundredth (double value) { return std::round (value * 100.0) / 100.0; }

/** Whether the figure, to the hundredth, is above the limit. */
inline bool aboveLimit (double value, double limit) { return toHundredth (value) > limit; }

/** The figure to the hundredth, with one decimal where the hundredth is 0 ("-17.99", "-18.0");
    a figure above a limit never prints as the limit. */
inline std::string limitFigureText (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", toHundredth (value));
    std::string figure = text;
    if (figure.size() > 1 && figure.back() == '0' && figure.find ('.') != std::string::npos)
        figure.pop_back();
    return figure == "-0.0" ? "0.0" : figure;
}
} // namespace hvup::render
