#include "renderer/report/SvgPlot.h"

#include "renderer/report/FigureText.h"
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
             << "<text class=\"grid\" x=\"" << (left - 6) << "\" y=\"" << y << "\" dy=\"4\" text-anchor=\"end\" font-size=\"12\" fill=\"#5b6470\">"
             << juce::String (std::abs (v) < 1e-9 ? 0.0 : v, step < 1.0 ? 1 : 0) << "</text>";
    }
    // The unit sits above the axis, clear of the tick labels.
    text << "<text x=\"" << left << "\" y=\"12\" font-size=\"12\" fill=\"#5b6470\">" << escape (unit) << "</text>";
    return text;
}

juce::String limitLines (const std::vector<PlotLimit>& limits, double yMin, double yMax)
{
    juce::String text;
    double previousY = -1000.0;
    for (const auto& limit : limits)
    {
        const double yValue = yOf (limit.value, yMin, yMax);
        const auto y = coordinate (yValue);
        // A label that would meet the one above it goes below its line.
        const bool below = std::abs (yValue - previousY) < 14.0;
        previousY = yValue;
        text << "<line class=\"limit\" data-limit=\"" << limit.value << "\" x1=\"" << left << "\" x2=\"" << (width - right) << "\" y1=\"" << y
             << "\" y2=\"" << y << "\" stroke=\"" << limitColour << "\" stroke-dasharray=\"6 4\"/>"
             << "<text x=\"" << (width - right - 4) << "\" y=\"" << y << "\" dy=\"" << (below ? 13 : -4) << "\" text-anchor=\"end\" font-size=\"12\" fill=\""
             << limitColour << "\">" << escape (limit.label) << "</text>";
    }
    return text;
}

/** A bar group's label under the axis; a name of two words ("ambience L") on two lines, so
    that sixteen channels' names do not run into each other. */
juce::String groupLabel (const juce::String& label, double x)
{
    juce::String text;
    text << "<text x=\"" << coordinate (x) << "\" y=\"" << (height - 8) << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#5b6470\">";
    if (label.containsChar (' '))
        text << "<tspan x=\"" << coordinate (x) << "\" dy=\"-6\">" << escape (label.upToFirstOccurrenceOf (" ", false, false)) << "</tspan><tspan x=\""
             << coordinate (x) << "\" dy=\"12\">" << escape (label.fromFirstOccurrenceOf (" ", false, false)) << "</tspan>";
    else
        text << escape (label);
    return text << "</text>";
}

/** The time axis: the plot's width is the file's duration. */
struct TimeScale
{
    double duration = 1.0;
    bool atEnds = false;

    double xOf (double seconds) const { return left + plotWidth * std::clamp (seconds / duration, 0.0, 1.0); }
    /** Where second s ends: a second later, or at the end of the file. */
    double endOf (int s) const { return std::min (s + 1.0, duration); }
    /** Where the value of second s is drawn. */
    double pointOf (int s) const { return xOf (atEnds ? endOf (s) : (s + endOf (s)) / 2.0); }
};

TimeScale timeScaleFor (const LinePlot& plot, int count)
{
    // A report without its length is drawn as whole seconds.
    return { plot.durationSeconds > 0.0 ? plot.durationSeconds : std::max (1.0, static_cast<double> (count)), plot.readAtSecondEnds };
}

juce::String timeTick (const TimeScale& scale, double t, int decimals)
{
    const auto x = coordinate (scale.xOf (t));
    juce::String text;
    text << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << (top + plotHeight) << "\" y2=\"" << (top + plotHeight + 4) << "\" stroke=\"#5b6470\"/>"
         << "<text class=\"tick\" data-t=\"" << juce::String (t, decimals) << "\" x=\"" << x << "\" y=\"" << (height - 8)
         << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#5b6470\">" << juce::String (t, decimals) << "</text>";
    return text;
}

/** Round ticks from 0, and the end of the file unless a tick lies at it or too close to it to
    leave room for both labels. */
juce::String timeAxis (const TimeScale& scale)
{
    juce::String text;
    const double step = gridStep (scale.duration);
    const int decimals = step < 1.0 ? 1 : 0;
    const int ticks = static_cast<int> (std::floor (scale.duration / step + 1.0e-6));
    for (int k = 0; k <= ticks; ++k)
        text << timeTick (scale, k * step, decimals);
    if (scale.duration - ticks * step > step * 0.4)
        text << timeTick (scale, scale.duration, 1);
    // The unit left of the first tick, where no tick label can meet it.
    text << "<text x=\"" << (left - 12) << "\" y=\"" << (height - 8) << "\" text-anchor=\"end\" font-size=\"12\" fill=\"#5b6470\">s</text>";
    return text;
}

/** The series as polylines, broken where a value is missing. */
juce::String seriesLines (const PlotSeries& series, const TimeScale& scale, double yMin, double yMax)
{
    const int count = static_cast<int> (series.values.size());
    juce::String text;
    text << "<g class=\"series\" data-series=\"" << escape (series.name) << "\" data-values=\"" << valueList (series.values) << "\">";
    juce::String points;
    const juce::String dash = series.dashed ? " stroke-dasharray=\"7 4\"" : "";
    auto flush = [&] {
        if (points.isNotEmpty())
            text << "<polyline fill=\"none\" stroke=\"" << series.colour << "\" stroke-width=\"2\"" << dash << " points=\"" << points.trim() << "\"/>";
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
        points << coordinate (scale.pointOf (s)) << "," << coordinate (yOf (v, yMin, yMax)) << " ";
        if (count == 1)
            text << "<circle cx=\"" << coordinate (scale.pointOf (s)) << "\" cy=\"" << coordinate (yOf (v, yMin, yMax)) << "\" r=\"3\" fill=\""
                 << series.colour << "\"/>";
    }
    flush();
    return text << "</g>";
}

juce::String legend (const juce::StringArray& names, const juce::StringArray& colours, const std::vector<bool>& dashed = {})
{
    if (names.size() < 2)
        return {};
    juce::String text;
    double x = left + 110; // after the unit
    for (int i = 0; i < names.size(); ++i)
    {
        if (static_cast<size_t> (i) < dashed.size() && dashed[static_cast<size_t> (i)])
            text << "<line x1=\"" << x << "\" x2=\"" << (x + 18) << "\" y1=\"8\" y2=\"8\" stroke=\"" << colours[i]
                 << "\" stroke-width=\"3\" stroke-dasharray=\"7 4\"/>";
        else
            text << "<rect x=\"" << x << "\" y=\"6\" width=\"18\" height=\"4\" fill=\"" << colours[i] << "\"/>";
        text << "<text x=\"" << (x + 22) << "\" y=\"12\" font-size=\"12\">" << escape (names[i]) << "</text>";
        x += 30 + 8 * names[i].length();
    }
    return text;
}

/** A bar's value, written along it: inside a bar tall enough to hold it, else above it; a
    silent channel's bar is not drawn and reads "silent" above the axis. */
juce::String barLabel (double value, double x, double yTop, double base, bool silent)
{
    constexpr double labelLength = 36.0;
    const bool inside = ! silent && base - yTop > labelLength + 6.0;
    const double y = inside ? yTop + 4.0 : (silent ? base : yTop) - 4.0;
    juce::String text;
    text << "<text class=\"value\" transform=\"translate(" << coordinate (x) << "," << coordinate (y) << ") rotate(-90)\" text-anchor=\""
         << (inside ? "end" : "start") << "\" dy=\"4\" font-size=\"11\" fill=\"" << (inside ? "#fff" : "#1d232a") << "\">"
         << (silent ? juce::String ("silent") : figureText (value)) << "</text>";
    return text;
}
} // namespace

double axisMinimumFitting (const std::vector<double>& values, double floor, double silentAtOrBelow)
{
    double quietest = floor;
    for (double v : values)
        if (std::isfinite (v) && v > silentAtOrBelow)
            quietest = std::min (quietest, v);
    // At least 2 dB of bar below the quietest, so that its bar is seen.
    return quietest >= floor ? floor : 10.0 * std::floor ((quietest - 2.0) / 10.0);
}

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
    const auto scale = timeScaleFor (plot, count);
    juce::String text = svgOpen (plot.id, plot.unit, count);
    text << yGrid (plot.yMin, plot.yMax, plot.unit) << timeAxis (scale);
    // A mark covers its second, and is at least 2 pixels wide: on a long file a run of failed
    // seconds reads as one stretch.
    for (int s : plot.markedSeconds)
    {
        const double x = scale.xOf (s), markWidth = std::max (2.0, scale.xOf (scale.endOf (s)) - x);
        text << "<rect class=\"mark\" data-second=\"" << s << "\" x=\"" << coordinate (x) << "\" y=\"" << top << "\" width=\"" << coordinate (markWidth)
             << "\" height=\"" << plotHeight << "\" fill=\"" << limitColour << "\" opacity=\"0.25\"/>";
    }
    text << limitLines (plot.limits, plot.yMin, plot.yMax);
    juce::StringArray names, colours;
    std::vector<bool> dashed;
    for (const auto& series : plot.series)
    {
        text << seriesLines (series, scale, plot.yMin, plot.yMax);
        names.add (series.name);
        colours.add (series.colour);
        dashed.push_back (series.dashed);
    }
    return text << legend (names, colours, dashed) << "</svg>";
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
            const double value = group.values[b];
            if (! std::isfinite (value))
                continue;
            const bool silent = value <= chart.silentAtOrBelow;
            const double x = left + slot * g + slot * 0.1 + barWidth * static_cast<double> (b);
            const double y = silent ? base : yOf (value, chart.yMin, chart.yMax);
            if (! silent)
                text << "<rect x=\"" << coordinate (x) << "\" y=\"" << coordinate (y) << "\" width=\"" << coordinate (barWidth - 1) << "\" height=\""
                     << coordinate (std::max (0.0, base - y)) << "\" fill=\"" << chart.seriesColours[static_cast<int> (b)] << "\"/>";
            text << barLabel (value, x + (barWidth - 1) / 2.0, y, base, silent);
        }
        text << groupLabel (group.label, left + slot * (g + 0.5)) << "</g>";
    }
    text << limitLines (chart.limits, chart.yMin, chart.yMax);
    return text << legend (chart.seriesNames, chart.seriesColours) << "</svg>";
}
} // namespace hvup::render::html
