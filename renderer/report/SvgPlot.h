// Inline SVG plots for the QC pages: a per-second line plot with its pass limits drawn in,
// and a bar chart of one figure per channel. Pure markup, no script.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvup::render::html
{
/** One line of a plot: a value per second; NaN leaves a gap (silence, not measured). */
struct PlotSeries
{
    juce::String name, colour;
    std::vector<double> values;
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
};

/** The plot as an <svg> element; values outside the range are drawn at its edge. */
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
    juce::StringArray seriesNames, seriesColours;
    std::vector<BarGroup> groups;
    std::vector<PlotLimit> limits;
};

juce::String barChartSvg (const BarChart& chart);

/** The values as written into data-values: one decimal more than shown, "nan" for a gap. */
juce::String valueList (const std::vector<double>& values);
} // namespace hvup::render::html
