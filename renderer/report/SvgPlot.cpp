#include "renderer/report/SvgPlot.h"

#include "renderer/report/HtmlPage.h"

#include <algorithm>
#include <cmath>

namespace hvup::render::html
{
namespace
{
constexpr double width = 1000.0, height = 220.0;
constexpr double left = 58.0, right = 14.0, top = 26.0, bottom = 26.0;
constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
const char* const limitColour = "#c0392b";

juce::String coordinate (double value)
{
    return juce::String (value, 1);
}

double yOf (double value, double yMin, double yMax)
{
    const double clamped = std::clamp (value, yMin, yMax);
    return top + plotHeight * (1.0 - (clamped - yMin) / (yMax - yMin));
}

/** A round step for about five grid lines over the range. */
double gridStep (double range)
{
    const double raw = range / 5.0;
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (raw <= m * magnitude)
            return m * magnitude;
    return 10.0 * magnitude;
}

juce::String svgOpen (const juce::String& id, const juce::String& unit, int count)
{
    juce::String text;
    text << "<svg data-plot=\"" << id << "\" data-count=\"" << count << "\" viewBox=\"0 0 " << width << " " << height
         << "\" role=\"img\" aria-label=\"" << escape (id) << " in " << escape (unit) << "\">";
    return text;
}

juce::String yGrid (double yMin, double yMax, const juce::String& unit)
{
    juce::String text;
    const double step = gridStep (yMax - yMin);
    for (double v = std::ceil (yMin / step) * step; v <= yMax + step * 1e-6; v += step)
    {
        const auto y = coordinate (yOf (v, yMin, yMax));
        text << "<line x1=\"" << left << "\" x2=\"" << (width - right) << "\" y1=\"" << y << "\" y2=\"" << y << "\" stroke=\"#e6e1d8\"/>"
             << "<text x=\"" << (left - 6) << "\" y=\"" << y << "\" dy=\"4\" text-anchor=\"end\" font-size=\"12\" fill=\"#5b6470\">"
             << juce::String (std::abs (v) < 1e-9 ? 0.0 : v, step < 1.0 ? 1 : 0) << "</text>";
    }
    // The unit sits above the axis, clear of the tick labels.
    text << "<text x=\"" << left << "\" y=\"12\" font-size=\"12\" fill=\"#5b6470\">" << escape (unit) << "</text>";
    return text;
}

juce::String limitLines (const std::vector<PlotLimit>& limits, double yMin, double yMax)
{
    juce::String text;
    for (const auto& limit : limits)
    {
        const auto y = coordinate (yOf (limit.value, yMin, yMax));
        text << "<line class=\"limit\" data-limit=\"" << limit.value << "\" x1=\"" << left << "\" x2=\"" << (width - right) << "\" y1=\"" << y
             << "\" y2=\"" << y << "\" stroke=\"" << limitColour << "\" stroke-dasharray=\"6 4\"/>"
             << "<text x=\"" << (width - right - 4) << "\" y=\"" << y << "\" dy=\"-4\" text-anchor=\"end\" font-size=\"12\" fill=\""
             << limitColour << "\">" << escape (limit.label) << "</text>";
    }
    return text;
}

double xOf (double second, int count)
{
    return left + plotWidth * (count > 1 ? second / (count - 1) : 0.5);
}

juce::String timeAxis (int count)
{
    juce::String text;
    const int step = std::max (1, static_cast<int> (gridStep (std::max (1, count - 1))));
    for (int s = 0; s < count; s += step)
        text << "<text x=\"" << coordinate (xOf (s, count)) << "\" y=\"" << (height - 8) << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#5b6470\">"
             << s << "</text>";
    // The unit left of the first tick, where no tick label can meet it.
    text << "<text x=\"" << (left - 12) << "\" y=\"" << (height - 8) << "\" text-anchor=\"end\" font-size=\"12\" fill=\"#5b6470\">s</text>";
    return text;
}

/** The series as polylines, broken where a value is missing. */
juce::String seriesLines (const PlotSeries& series, double yMin, double yMax)
{
    const int count = static_cast<int> (series.values.size());
    juce::String text;
    text << "<g class=\"series\" data-series=\"" << escape (series.name) << "\" data-values=\"" << valueList (series.values) << "\">";
    juce::String points;
    auto flush = [&] {
        if (points.isNotEmpty())
            text << "<polyline fill=\"none\" stroke=\"" << series.colour << "\" stroke-width=\"2\" points=\"" << points.trim() << "\"/>";
        points.clear();
    };
    for (int s = 0; s < count; ++s)
    {
        const double v = series.values[static_cast<size_t> (s)];
        if (! std::isfinite (v))
        {
            flush();
            continue;
        }
        points << coordinate (xOf (s, count)) << "," << coordinate (yOf (v, yMin, yMax)) << " ";
        if (count == 1)
            text << "<circle cx=\"" << coordinate (xOf (s, count)) << "\" cy=\"" << coordinate (yOf (v, yMin, yMax)) << "\" r=\"3\" fill=\""
                 << series.colour << "\"/>";
    }
    flush();
    return text << "</g>";
}

juce::String legend (const juce::StringArray& names, const juce::StringArray& colours)
{
    if (names.size() < 2)
        return {};
    juce::String text;
    double x = left + 110; // after the unit
    for (int i = 0; i < names.size(); ++i)
    {
        text << "<rect x=\"" << x << "\" y=\"6\" width=\"12\" height=\"4\" fill=\"" << colours[i] << "\"/>"
             << "<text x=\"" << (x + 16) << "\" y=\"12\" font-size=\"12\">" << escape (names[i]) << "</text>";
        x += 24 + 8 * names[i].length();
    }
    return text;
}
} // namespace

juce::String valueList (const std::vector<double>& values)
{
    juce::StringArray items;
    for (double v : values)
        items.add (std::isfinite (v) ? juce::String (v, 2) : juce::String ("nan"));
    return items.joinIntoString (" ");
}

juce::String linePlotSvg (const LinePlot& plot)
{
    const int count = plot.series.empty() ? 0 : static_cast<int> (plot.series.front().values.size());
    juce::String text = svgOpen (plot.id, plot.unit, count);
    text << yGrid (plot.yMin, plot.yMax, plot.unit) << timeAxis (count);
    // A mark about a second wide (2 to 24 pixels): on a long file a run of failed seconds reads as one stretch.
    const double markWidth = std::clamp (plotWidth / std::max (1, count), 2.0, 24.0);
    for (int s : plot.markedSeconds)
        text << "<rect class=\"mark\" data-second=\"" << s << "\" x=\"" << coordinate (xOf (s, count) - markWidth / 2) << "\" y=\"" << top
             << "\" width=\"" << coordinate (markWidth) << "\" height=\"" << plotHeight << "\" fill=\"" << limitColour << "\" opacity=\"0.25\"/>";
    text << limitLines (plot.limits, plot.yMin, plot.yMax);
    juce::StringArray names, colours;
    for (const auto& series : plot.series)
    {
        text << seriesLines (series, plot.yMin, plot.yMax);
        names.add (series.name);
        colours.add (series.colour);
    }
    return text << legend (names, colours) << "</svg>";
}

juce::String barChartSvg (const BarChart& chart)
{
    const int groups = static_cast<int> (chart.groups.size());
    juce::String text = svgOpen (chart.id, chart.unit, groups);
    text << yGrid (chart.yMin, chart.yMax, chart.unit);
    const double slot = plotWidth / std::max (1, groups);
    const int perGroup = std::max (1, chart.seriesNames.size());
    const double barWidth = slot * 0.8 / perGroup;
    const double base = yOf (chart.yMin, chart.yMin, chart.yMax);
    for (int g = 0; g < groups; ++g)
    {
        const auto& group = chart.groups[static_cast<size_t> (g)];
        text << "<g class=\"bars\" data-label=\"" << escape (group.label) << "\" data-values=\"" << valueList (group.values) << "\">";
        for (size_t b = 0; b < group.values.size(); ++b)
        {
            if (! std::isfinite (group.values[b]))
                continue;
            const double y = yOf (group.values[b], chart.yMin, chart.yMax);
            text << "<rect x=\"" << coordinate (left + slot * g + slot * 0.1 + barWidth * static_cast<double> (b)) << "\" y=\"" << coordinate (y)
                 << "\" width=\"" << coordinate (barWidth - 1) << "\" height=\"" << coordinate (std::max (0.0, base - y)) << "\" fill=\""
                 << chart.seriesColours[static_cast<int> (b)] << "\"/>";
        }
        text << "<text x=\"" << coordinate (left + slot * (g + 0.5)) << "\" y=\"" << (height - 8)
             << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#5b6470\">" << escape (group.label) << "</text></g>";
    }
    text << limitLines (chart.limits, chart.yMin, chart.yMax);
    return text << legend (chart.seriesNames, chart.seriesColours) << "</svg>";
}
} // namespace hvup::render::html
