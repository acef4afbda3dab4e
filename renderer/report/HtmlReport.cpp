#include "renderer/report/HtmlReport.h"

#include "renderer/report/HtmlPage.h"
#include "renderer/report/SvgPlot.h"

#include <cmath>
#include <limits>

namespace hvup::render
{
namespace
{
using namespace html;

// The QC's own limits (the plug-in's verdict): a fold-down within 3 dB of the master and a
// correlation above 0.4.
constexpr double downmixLimitDb = 3.0, monoLimit = 0.4;
const double missing = std::numeric_limits<double>::quiet_NaN();

double valueOf (const juce::var& v)
{
    return v.isVoid() || v.isUndefined() ? missing : static_cast<double> (v);
}

/** One value per second from the timeline, read by `pick`. */
template <typename Pick>
std::vector<double> perSecond (const juce::var& timeline, Pick pick)
{
    std::vector<double> values;
    for (const auto& second : *timeline.getArray())
        values.push_back (valueOf (pick (second)));
    return values;
}

/** The loudest written channel in each second, in dBFS. */
std::vector<double> loudestPeak (const juce::var& timeline)
{
    std::vector<double> values;
    for (const auto& second : *timeline.getArray())
    {
        double peak = -240.0;
        for (const auto& property : second["peakDbfs"].getDynamicObject()->getProperties())
            peak = std::max (peak, static_cast<double> (property.value));
        values.push_back (peak);
    }
    return values;
}

/** The seconds whose value fails the test `beyond`, to be marked on a plot. */
template <typename Beyond>
std::vector<int> secondsWhere (const std::vector<double>& values, Beyond beyond)
{
    std::vector<int> seconds;
    for (size_t s = 0; s < values.size(); ++s)
        if (std::isfinite (values[s]) && beyond (values[s]))
            seconds.push_back (static_cast<int> (s));
    return seconds;
}

juce::String figure (const juce::String& caption, const juce::String& note, const juce::String& svg)
{
    return "<figure><figcaption>" + escape (caption) + "</figcaption>" + svg + (note.isEmpty() ? juce::String() : "<p class=\"note\">" + escape (note) + "</p>")
        + "</figure>\n";
}

juce::String plots (const juce::var& report)
{
    const auto& timeline = report["timeline"];
    if (! timeline.isArray() || timeline.getArray()->isEmpty())
        return "<p class=\"note\">No timeline: the render is shorter than a block.</p>\n";

    juce::String text = "<h2>Per second</h2>\n";
    if (report.hasProperty ("loudness"))
    {
        LinePlot plot { "shortTermLoudness", "LUFS", -60.0, 0.0, {}, {}, {} };
        plot.series.push_back ({ "input", "#5b6470", perSecond (timeline, [] (const juce::var& s) { return s["shortTermLufs"]["input"]; }) });
        plot.series.push_back ({ "bed", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["shortTermLufs"]["bed"]; }) });
        juce::String note = "Short-term loudness (BS.1770-4, 3 s window) at the end of each second. ";
        if (report.hasProperty ("normalisation"))
            plot.limits.push_back ({ static_cast<double> (report["normalisation"]["targetLufs"]), "target " + number (report["normalisation"]["targetLufs"]) + " LUFS" });
        else
            note << "Loudness has no pass limit; the line marks none.";
        text << figure ("Short-term loudness, input and bed", note, linePlotSvg (plot));
    }

    LinePlot itu { "ituMatch", "%", 0.0, 100.0, {}, {}, {} };
    itu.series.push_back ({ "ITU match", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["worst"]["ituMatchPercent"]; }) });
    text << figure ("ITU match, lowest in each second",
                    "How closely the ITU fold-down reproduces the input sample by sample. Not part of the verdict, so it has no limit: "
                    "a wide upmix reads low here and can still fold down at the right level.",
                    linePlotSvg (itu));

    LinePlot downmix { "downmixError", "dB", -12.0, 12.0, {}, {}, {} };
    downmix.series.push_back ({ "downmix error", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["worst"]["downmixErrorDb"]; }) });
    downmix.limits = { { downmixLimitDb, "+3 dB" }, { -downmixLimitDb, "-3 dB" } };
    downmix.markedSeconds = secondsWhere (downmix.series.front().values, [] (double v) { return std::abs (v) >= downmixLimitDb; });
    text << figure ("Downmix error, furthest in each second", "Level of the ITU fold-down against the input; it passes within 3 dB either way (seconds beyond are marked in red).",
                    linePlotSvg (downmix));

    LinePlot mono { "monoCompatibility", "correlation", -1.0, 1.0, {}, {}, {} };
    mono.series.push_back ({ "mono compatibility", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["worst"]["monoCompatibility"]; }) });
    mono.limits = { { monoLimit, "0.4" } };
    mono.markedSeconds = secondsWhere (mono.series.front().values, [] (double v) { return v <= monoLimit; });
    text << figure ("Mono compatibility, lowest in each second", "Correlation of the fold-down's left and right; it passes above 0.4 (seconds at or below are marked in red).",
                    linePlotSvg (mono));

    LinePlot peak { "clipping", "dBFS", -60.0, 6.0, {}, {}, {} };
    peak.series.push_back ({ "loudest channel", "#2b6cb0", loudestPeak (timeline) });
    peak.limits = { { 0.0, "0 dBFS" } };
    for (const auto& second : *timeline.getArray())
        if (static_cast<bool> (second["clip"]))
            peak.markedSeconds.push_back (static_cast<int> (second["second"]));
    text << figure ("Clipping: the loudest written sample in each second",
                    "A second with a sample beyond full scale is marked in red (" + juce::String (static_cast<int> (peak.markedSeconds.size())) + " marked).",
                    linePlotSvg (peak));
    return text;
}

juce::String peakChart (const juce::var& report)
{
    const auto& summary = report["summary"];
    const bool truePeaks = report.hasProperty ("loudness");
    BarChart chart;
    chart.id = "channelPeaks";
    chart.unit = "dB";
    chart.yMin = -60.0;
    chart.yMax = 3.0;
    chart.seriesNames.add ("sample peak dBFS");
    chart.seriesColours.add ("#2b6cb0");
    if (truePeaks)
    {
        chart.seriesNames.add ("true peak dBTP");
        chart.seriesColours.add ("#d08a2e");
    }
    const auto& perChannelTp = report["loudness"]["bed"]["truePeakDbtpPerChannel"];
    for (const auto& name : *summary["channels"].getArray())
    {
        BarGroup group { name.toString(), { valueOf (summary["peakDbfs"][name.toString().toRawUTF8()]) } };
        if (truePeaks)
            group.values.push_back (perChannelTp.hasProperty (name.toString()) ? valueOf (perChannelTp[name.toString().toRawUTF8()]) : missing);
        chart.groups.push_back (group);
    }
    chart.limits.push_back ({ 0.0, "0 dBFS" });
    if (report.hasProperty ("normalisation"))
        chart.limits.push_back ({ static_cast<double> (report["normalisation"]["truePeakMaxDbtp"]), "true-peak limit" });
    juce::String note = truePeaks ? "True peak (oversampled, BS.1770-4) is measured on the bed's channels; stem channels show their sample peak."
                                  : "True peak is measured with --loudness; this render shows sample peaks.";
    return "<h2>Peaks per channel</h2>\n" + figure ("Peak per channel", note, barChartSvg (chart));
}

juce::String figureRow (const juce::String& id, const juce::String& label, const juce::String& value)
{
    return "<tr data-figure=\"" + id + "\"><th>" + escape (label) + "</th><td>" + escape (value) + "</td></tr>\n";
}

juce::String figures (const juce::var& report)
{
    const auto& summary = report["summary"];
    const auto& end = summary["end"];
    const auto& worst = summary["worst"];
    juce::String text = "<h2>QC figures</h2>\n<table id=\"figures\">\n";
    text << figureRow ("ituMatch", "ITU match", number (end["ituMatchPercent"]) + " %  (lowest " + number (worst["ituMatchPercent"]) + " %)");
    text << figureRow ("downmixError", "downmix error", number (end["downmixErrorDb"]) + " dB  (furthest " + number (worst["downmixErrorDb"]) + " dB)");
    text << figureRow ("monoCompatibility", "mono compatibility",
                       number (end["monoCompatibility"], 2) + "  (lowest " + number (worst["monoCompatibility"], 2) + ")");
    const auto clipped = summary["clippedChannels"].getArray();
    text << figureRow ("clipping", "clipping", clipped->isEmpty() ? "none" : juce::StringArray (*clipped).joinIntoString (", ") + " beyond full scale");
    if (! worst["unityResidualDb"].isVoid())
        text << figureRow ("unityResidual", "bed + stems - full", number (worst["unityResidualDb"]) + " dB (largest)");

    if (report.hasProperty ("loudness"))
    {
        const auto& loudness = report["loudness"];
        for (const char* which : { "input", "bed" })
        {
            const auto& f = loudness[which];
            text << figureRow (juce::String ("loudness-") + which, juce::String ("loudness ") + which,
                               number (f["integratedLufs"]) + " LUFS  (range " + number (f["loudnessRangeLu"]) + " LU, max momentary "
                                   + number (f["maxMomentaryLufs"]) + ", max short-term " + number (f["maxShortTermLufs"]) + " LUFS)");
            text << figureRow (juce::String ("truePeak-") + which, juce::String ("true peak ") + which, number (f["truePeakDbtp"]) + " dBTP");
        }
        text << figureRow ("loudnessChange", "loudness change", number (loudness["changeLu"]) + " LU (bed against input)");
    }
    if (report.hasProperty ("normalisation"))
    {
        const auto& n = report["normalisation"];
        text << figureRow ("normalisation", "normalised", number (n["gainDb"]) + " dB to " + number (n["targetLufs"]) + " LUFS (true-peak limit " + number (n["truePeakMaxDbtp"]) + " dBTP)");
    }
    return text + "</table>\n";
}

juce::String settingsTable (const juce::var& report)
{
    juce::String text = "<h2>Settings</h2>\n<table id=\"settings\">\n";
    text << row ("sample rate", juce::String (static_cast<int> (report["sampleRate"])) + " Hz");
    text << row ("length", juce::String (static_cast<double> (report["lengthSamples"]) / static_cast<double> (report["sampleRate"]), 3) + " s");
    text << row ("sample format", escape (report["sampleFormat"].toString()));
    for (const auto& property : report["settings"].getDynamicObject()->getProperties())
        text << row (property.name.toString(), escape (property.value.toString()));
    return text + "</table>\n";
}

juce::String admSection (const juce::var& report)
{
    if (! report.hasProperty ("adm"))
        return {};
    const auto& adm = report["adm"];
    juce::String text = "<h2>ADM master</h2>\n";
    if (adm.hasProperty ("profile"))
        text << "<p id=\"admProfile\">" << escape (adm["profile"].toString()) << "</p>\n";
    text << "<table id=\"adm\">\n<tr><th>object</th><th>pack</th><th>tracks</th><th>positions (az/el)</th></tr>\n";
    for (const auto& object : *adm["objects"].getArray())
    {
        juce::StringArray tracks, positions;
        for (const auto& t : *object["tracks"].getArray())
            tracks.add (t.toString());
        if (object["positions"].isArray())
            for (const auto& p : *object["positions"].getArray())
                positions.add (p["azimuth"].toString() + "/" + p["elevation"].toString());
        text << "<tr data-object=\"" << escape (object["id"].toString()) << "\"><td>" << escape (object["name"].toString()) << "</td><td>"
             << escape (object["pack"].toString()) << "</td><td>" << tracks.joinIntoString (", ") << "</td><td>" << positions.joinIntoString (", ")
             << "</td></tr>\n";
    }
    text << "</table>\n";
    if (adm.hasProperty ("programmeLoudness"))
        text << "<p data-figure=\"programmeLoudness\">Programme loudness " << number (adm["programmeLoudness"]["integratedLufs"]) << " LUFS, true peak "
             << number (adm["programmeLoudness"]["truePeakDbtp"]) << " dBTP</p>\n";
    return text;
}

juce::String verdictBlock (const juce::var& report)
{
    const auto& summary = report["summary"];
    juce::String text;
    text << "<p><span id=\"verdict\" class=\"verdict " << verdictClass (report) << "\">" << escape (summary["verdict"].toString()) << "</span></p>\n";
    for (const auto& warning : *summary["warnings"].getArray())
        text << "<p class=\"warning\">" << escape (warning.toString()) << "</p>\n";
    if (const int second = worstSecond (report); second >= 0)
        text << "<p id=\"worstSecond\" data-second=\"" << second << "\">Worst second: " << second << " s (the fold-down furthest from the master's level"
             << (verdictClass (report) == "warn" ? ", among the seconds that failed" : "") << ").</p>\n";
    return text;
}
} // namespace

juce::String verdictClass (const juce::var& fileReport)
{
    if (! static_cast<bool> (fileReport["ok"]))
        return "failed";
    return fileReport["summary"]["verdict"].toString().endsWith ("PASS") ? "pass" : "warn";
}

int worstSecond (const juce::var& fileReport)
{
    const auto& timeline = fileReport["timeline"];
    if (! timeline.isArray() || timeline.getArray()->isEmpty())
        return -1;
    bool anyFailed = false;
    for (const auto& second : *timeline.getArray())
        anyFailed = anyFailed || ! static_cast<bool> (second["worst"]["qcPass"]);
    int worst = -1;
    double furthest = -1.0;
    for (const auto& second : *timeline.getArray())
    {
        if (anyFailed && static_cast<bool> (second["worst"]["qcPass"]))
            continue;
        const double error = std::abs (static_cast<double> (second["worst"]["downmixErrorDb"]));
        if (error > furthest)
        {
            furthest = error;
            worst = second["second"];
        }
    }
    return worst;
}

juce::String htmlReportPage (const juce::var& fileReport)
{
    const auto title = "QC: " + fileReport["input"].toString();
    juce::String body;
    body << "<h1>" << escape (fileReport["input"].toString()) << "</h1>\n";
    if (! static_cast<bool> (fileReport["ok"]))
    {
        body << "<p><span id=\"verdict\" class=\"verdict failed\">FAILED</span></p>\n<p>" << escape (fileReport["error"].toString()) << "</p>\n";
        return page (title, body);
    }
    body << "<p class=\"note\">to " << escape (fileReport["outputs"]["bed"].toString()) << "</p>\n";
    body << verdictBlock (fileReport) << figures (fileReport) << plots (fileReport) << peakChart (fileReport) << admSection (fileReport)
         << settingsTable (fileReport);
    return page (title, body);
}
} // namespace hvup::render
