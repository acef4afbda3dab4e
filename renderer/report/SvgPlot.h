// Inline SVG plots for the QC pages: a per-second line plot with its pass limits drawn in,
// and a bar chart of one figure per channel. Pure markup, no script.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render::html
{
/** One line of a plot: a value per second; NaN leaves a gap (silence, not measured). A dashed
    line stays readable where it runs on top of another. */
struct PlotSeries
{
    juce::String name, colour;
    std::vector<double> values;
    bool dashed = false;
};

/** A horizontal line that marks a pass limit (or a target) on the plot. */
struct PlotLimit
{
    double value = 0.0;
    juce::String label;
};

struct LinePlot
{
    juce::String id;   // data-plot, for readers of the page
    juce::String unit; // on the y axis
    double yMin = 0.0, yMax = 1.0;
    std::vector<PlotSeries> series;
    std::vector<PlotLimit> limits;
    std::vector<int> markedSeconds; // drawn as red marks on the time axis (clipping)
    double durationSeconds = 0.0;   // the time axis runs from 0 to the end of the file
    bool readAtSecondEnds = false;  // each value is a reading at the end of its second, not one over it
};

/** The plot as an <svg> element; values outside the range are drawn at its edge. Second s is
    drawn at the middle of its stretch of the file, [s, s + 1) or up to the end (a reading at
    the end of it: at its end), and a marked second covers that stretch. The time axis is
    labelled up to the end of the file. */
juce::String linePlotSvg (const LinePlot& plot);

struct BarGroup
{
    juce::String label;
    std::vector<double> values; // one per series of the chart; NaN: no bar
};

struct BarChart
{
    juce::String id, unit;
    double yMin = -60.0, yMax = 0.0;
    double silentAtOrBelow = -200.0; // a bar at or below it is labelled "silent", not drawn
    juce::StringArray seriesNames, seriesColours;
    std::vector<BarGroup> groups;
    std::vector<PlotLimit> limits;
};

/** The chart as an <svg> element, each bar labelled with its value. */
juce::String barChartSvg (const BarChart& chart);

/** The lower end of an axis that shows every value above `silentAtOrBelow`: `floor`, or for a
    quieter value a multiple of 10 at least 2 below it, so that its bar can be seen. */
double axisMinimumFitting (const std::vector<double>& values, double floor, double silentAtOrBelow);

/** The values as written into data-values: one decimal more than shown, "nan" for a gap. */
juce::String valueList (const std::vector<double>& values);
} // namespace hvup::render::html
