/*
 * Builds the QC page of one render from its JSON report alone: nothing is measured again, values
 * are only picked, formatted and drawn. htmlReportPage is the entry; a failed render gets its
 * error, a successful one the verdict, figures, plots and tables, each made by a function that
 * returns a piece of HTML. Parts that depend on the kind of render look for their property in the
 * report and return nothing, or a shorter text, without it. The page shell and number formats come
 * from the shared HTML helpers, so figures read as they do in the terminal summary.
 */
#include "renderer/report/HtmlReport.h"

#include "renderer/render/QcReport.h"
#include "renderer/report/FigureText.h"
#include "renderer/report/HtmlPage.h"
#include "renderer/report/SvgPlot.h"

#include <cmath>
#include <limits>

namespace hvup::render
{
// Prefers the loudness of bed and objects together, which a master with stem objects has, over
// that of the bed. Indexing a missing property of a juce::var yields a void value, so a report
// without "adm" falls through to the bed. The result refers into the report, which must outlive
// it.
const juce::var& masterLoudness (const juce::var& fileReport)
{
    const auto& programme = fileReport["adm"]["programmeLoudness"];
    return programme.isObject() ? programme : fileReport["loudness"]["bed"];
}

namespace
{
using namespace html;

// Stands for a figure the report lacks. Being NaN it fails std::isfinite, which keeps it out of
// the marked seconds and makes the text functions print "-inf".
const double missing = std::numeric_limits<double>::quiet_NaN();

// Colours told apart at a glance, also by a reader who confuses red and green: the input is
// orange and dashed, so it stays visible where an output's line runs under it.
const char* const inputColour = "#e69f00";
const char* const bedColour = "#0072b2";
const char* const programmeColour = "#009e73";

// The check comes before the cast because a void var converts to 0.0, which would pass for a real
// reading of 0 dB or 0 LUFS.
double valueOf (const juce::var& v)
{
    return v.isVoid() || v.isUndefined() ? missing : static_cast<double> (v);
}

/** One value per second from the timeline, read by `pick`. */
template <typename Pick>
std::vector<double> perSecond (const juce::var& timeline, Pick pick)
{
    // The timeline must be an array, as its pointer is used unchecked; plots returns early when it
    // is not. The result keeps one entry for each second, missing ones included, so an index
    // remains a time.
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
        // The floor for the maximum: a second with no channel above it is drawn at -240 dBFS
        // rather than at minus infinity.
        double peak = -240.0;
        for (const auto& property : second["peakDbfs"].getDynamicObject()->getProperties())
            peak = std::max (peak, static_cast<double> (property.value));
        values.push_back (peak);
    }
    return values;
}

/** The peak level at or below which a channel's samples are written as digital silence: half
    the smallest step of a PCM file (6.02 dB a bit); a float file holds any level. */
double silentLevelDb (const juce::var& report)
{
    const auto format = report["sampleFormat"].toString(); // "16-bit", "24-bit" or "32-bit float"
    // Float is tested first because getIntValue reads the leading digits, and "32-bit float" would
    // otherwise count as 32-bit PCM. A format without leading digits is handled like float.
    if (format.contains ("float") || format.getIntValue() <= 0)
        return engine::silentPeakDb;
    // For 16 bits this gives about -96.3 dB, for 24 bits about -144.5 dB.
    return -20.0 * std::log10 (2.0) * format.getIntValue();
}

/** The seconds whose value fails the test `beyond`, to be marked on a plot. */
template <typename Beyond>
std::vector<int> secondsWhere (const std::vector<double>& values, Beyond beyond)
{
    std::vector<int> seconds;
    // The index serves as the second's number, so `values` has to start at second 0 without gaps,
    // as perSecond delivers it from a complete timeline. Missing values are skipped before
    // `beyond` sees them, since a comparison with NaN says nothing about a limit.
    for (size_t s = 0; s < values.size(); ++s)
        if (std::isfinite (values[s]) && beyond (values[s]))
            seconds.push_back (static_cast<int> (s));
    return seconds;
}

/** A figure of the report with its sign ("+0.2"), as the summary prints a change or a gain. */
juce::String signedNumber (const juce::var& value)
{
    // The sign is chosen after rounding to the stored two decimals, so a gain of -0.004 reads
    // "+0.0". A missing value gets no plus and reads "-inf".
    return (! value.isVoid() && storedFigure (static_cast<double> (value)) >= 0.0 ? "+" : "") + number (value);
}

juce::String figure (const juce::String& caption, const juce::String& note, const juce::String& svg)
{
    // Caption and note are plain text and are escaped here, so markup in them would show as
    // characters. The SVG goes in as it is and must be finished markup.
    return "<figure><figcaption>" + escape (caption) + "</figcaption>" + svg + (note.isEmpty() ? juce::String() : "<p class=\"note\">" + escape (note) + "</p>")
        + "</figure>\n";
}

/** A plot over the file's time, from 0 to its end. */
LinePlot timePlot (const juce::var& report, const juce::String& id, const juce::String& unit, double yMin, double yMax)
{
    LinePlot plot;
    plot.id = id;
    plot.unit = unit;
    plot.yMin = yMin;
    plot.yMax = yMax;
    const double rate = report["sampleRate"];
    // A report without a sample rate reads as 0, and the test keeps that from becoming a division
    // by zero; the plot then has a duration of 0.
    plot.durationSeconds = rate > 0.0 ? static_cast<double> (report["lengthSamples"]) / rate : 0.0;
    return plot;
}

/** Whether the bed's loudness reads "empty": nothing in it reached the -70 LUFS gate. */
bool bedIsEmpty (const juce::var& report)
{
    // A missing flag converts to false, so a report without loudness does not count as having an
    // empty bed.
    return static_cast<bool> (report["loudness"]["bed"]["empty"]);
}

juce::String loudnessPlot (const juce::var& report)
{
    const auto& timeline = report["timeline"];
    LinePlot plot = timePlot (report, "shortTermLoudness", "LUFS", -60.0, 0.0);
    plot.readAtSecondEnds = true; // the 3 s window that ends with the second
    const bool programme = report["adm"]["programmeLoudness"].isObject();
    juce::StringArray drawn;
    // An empty bed has no curve to show, so it is left out of the plot and of the caption; the
    // note says where its content went.
    if (! bedIsEmpty (report))
    {
        plot.series.push_back ({ "bed", bedColour, perSecond (timeline, [] (const juce::var& s) { return s["shortTermLufs"]["bed"]; }) });
        drawn.add ("bed");
    }
    if (programme)
    {
        plot.series.push_back ({ "programme", programmeColour, perSecond (timeline, [] (const juce::var& s) { return s["shortTermLufs"]["programme"]; }) });
        drawn.add ("programme (bed and objects)");
    }
    // Drawn last, dashed: where an output runs at the input's level, both stay visible.
    plot.series.push_back ({ "input", inputColour, perSecond (timeline, [] (const juce::var& s) { return s["shortTermLufs"]["input"]; }), true });
    std::vector<double> all;
    // The curves share one axis, so the values of all series are pooled before its minimum is
    // fitted. Fitting to the bed alone could leave a quieter input below the plot.
    for (const auto& series : plot.series)
        all.insert (all.end(), series.values.begin(), series.values.end());
    plot.yMin = axisMinimumFitting (all, plot.yMin, -std::numeric_limits<double>::infinity());

    juce::String note = "Short-term loudness (BS.1770-4, 3 s window) at the end of each second. ";
    if (bedIsEmpty (report))
        note << "The bed is " << emptyBedText (programme, report["outputs"].hasProperty ("direct")) << ", so it has no line. ";
    if (report.hasProperty ("normalisation"))
    {
        const auto& n = report["normalisation"];
        note << "The outputs are drawn as written, after the normalisation gain of " << signedNumber (n["gainDb"]) << " dB; the line marks the target.";
        // The target is drawn only for a normalised render, whose timeline holds the levels after
        // the gain, so curve and line can be compared directly.
        plot.limits.push_back ({ static_cast<double> (n["targetLufs"]), "target " + number (n["targetLufs"]) + " LUFS" });
    }
    else
    {
        note << "Loudness has no pass limit; the plot marks none.";
    }
    // The input is named last, as it is drawn last: "bed, programme (bed and objects) and input".
    // With an empty bed and no programme the list is empty, and the caption names the input alone,
    // without the "and".
    return figure ("Short-term loudness: " + drawn.joinIntoString (", ") + (drawn.isEmpty() ? "" : " and ") + "input", note, linePlotSvg (plot));
}

juce::String plots (const juce::var& report)
{
    const auto& timeline = report["timeline"];
    // This check guards the whole section: the code below takes the timeline's array pointer and
    // reads its entries without testing again.
    if (! timeline.isArray() || timeline.getArray()->isEmpty())
        return "<p class=\"note\">No timeline: the render is shorter than a block.</p>\n";

    juce::String text = "<h2>Per second</h2>\n";
    // Short-term loudness exists only when loudness was measured; the other plots need the QC
    // readings and peaks alone.
    if (report.hasProperty ("loudness"))
        text << loudnessPlot (report);

    LinePlot itu = timePlot (report, "ituMatch", "%", 0.0, 100.0);
    itu.series.push_back ({ "ITU match", bedColour, perSecond (timeline, [] (const juce::var& s) { return s["worst"]["ituMatchPercent"]; }) });
    text << figure ("ITU match, lowest in each second",
                    "How closely the ITU fold-down reproduces the input sample by sample. Not part of the verdict, so it has no limit: "
                    "a wide upmix reads low here and can still fold down at the right level.",
                    linePlotSvg (itu));

    LinePlot downmix = timePlot (report, "downmixError", "dB", -12.0, 12.0);
    downmix.series.push_back ({ "downmix error", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["worst"]["downmixErrorDb"]; }) });
    // The error has a sign, so the limit appears as two lines, one above and one below zero.
    downmix.limits = { { qcDownmixLimitDb, "+3 dB" }, { -qcDownmixLimitDb, "-3 dB" } };
    // The same test decides how the downmix figures are printed, so a red second and its printed
    // value fall on the same side of the limit.
    downmix.markedSeconds = secondsWhere (downmix.series.front().values, failsDownmixLimit);
    text << figure ("Downmix error, furthest in each second", "Level of the ITU fold-down against the input; it passes within 3 dB either way (seconds beyond are marked in red).",
                    linePlotSvg (downmix));

    LinePlot mono = timePlot (report, "monoCompatibility", "correlation", -1.0, 1.0);
    mono.series.push_back ({ "mono compatibility", "#2b6cb0", perSecond (timeline, [] (const juce::var& s) { return s["worst"]["monoCompatibility"]; }) });
    mono.limits = { { qcMonoLimit, "0.4" } };
    mono.markedSeconds = secondsWhere (mono.series.front().values, failsMonoLimit);
    text << figure ("Mono compatibility, lowest in each second", "Correlation of the fold-down's left and right; it passes above 0.4 (seconds at or below are marked in red).",
                    linePlotSvg (mono));

    LinePlot peak = timePlot (report, "clipping", "dBFS", -60.0, 6.0);
    peak.series.push_back ({ "loudest channel", "#2b6cb0", loudestPeak (timeline) });
    // The lower end is fitted to the drawn peaks, given the level at which the file's format
    // becomes silent, so that digital silence need not stretch the axis.
    peak.yMin = axisMinimumFitting (peak.series.front().values, peak.yMin, silentLevelDb (report));
    peak.limits = { { 0.0, "0 dBFS" } };
    // The marks follow the stored clip flag rather than the drawn peak, and take the second's
    // number from the entry itself instead of its position in the array.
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
    chart.silentAtOrBelow = silentLevelDb (report);
    chart.seriesNames.add ("sample peak dBFS");
    chart.seriesColours.add ("#2b6cb0");
    // Without a loudness measurement there are no true peaks. The second series is then left out
    // entirely, and the loop below adds one value to each group instead of two.
    if (truePeaks)
    {
        chart.seriesNames.add ("true peak dBTP");
        chart.seriesColours.add ("#d08a2e");
    }
    // A master with objects has the true peak of every track; otherwise the bed's channels have theirs.
    const auto& perChannelTp = masterLoudness (report)["truePeakDbtpPerChannel"];
    std::vector<double> all;
    // The summary's channel list sets which groups appear and in what order; the peak and
    // true-peak values are looked up by channel name.
    for (const auto& name : *summary["channels"].getArray())
    {
        BarGroup group { name.toString(), { valueOf (summary["peakDbfs"][name.toString().toRawUTF8()]) } };
        // A channel without a true peak, such as one of a stem file, still gets an entry. Each
        // group must hold one value per series name, in the same order, or a bar would take the
        // wrong colour and meaning.
        if (truePeaks)
            group.values.push_back (perChannelTp.hasProperty (name.toString()) ? valueOf (perChannelTp[name.toString().toRawUTF8()]) : missing);
        all.insert (all.end(), group.values.begin(), group.values.end());
        chart.groups.push_back (group);
    }
    chart.yMin = axisMinimumFitting (all, chart.yMin, chart.silentAtOrBelow);
    chart.limits.push_back ({ 0.0, "0 dBFS" });
    // The true-peak limit belongs to the normalisation request, so other renders show only the 0
    // dBFS line.
    if (report.hasProperty ("normalisation"))
        chart.limits.push_back ({ static_cast<double> (report["normalisation"]["truePeakMaxDbtp"]), "true-peak limit" });
    juce::String note;
    if (! truePeaks)
        note = "True peak is measured with --loudness; this render shows sample peaks.";
    else if (report["adm"]["programmeLoudness"].isObject())
        note = "True peak (oversampled, BS.1770-4) on every track of the master.";
    else
        note = "True peak (oversampled, BS.1770-4) is measured on the bed's channels; stem channels show their sample peak.";
    // For a float file both levels are the same constant and the sentence is left out. A 16-bit
    // file gets it, with -96.3 dBFS as the level.
    if (chart.silentAtOrBelow > engine::silentPeakDb)
        note << " A channel at or below " << figureText (chart.silentAtOrBelow) << " dBFS, half the smallest step of a " << report["sampleFormat"].toString()
             << " file, is written as digital silence and reads \"silent\".";
    return "<h2>Peaks per channel</h2>\n" + figure ("Peak per channel", note, barChartSvg (chart));
}

juce::String figureRow (const juce::String& id, const juce::String& label, const juce::String& value)
{
    // The label and value are escaped but the id is not, so it has to be a plain word without
    // quotes; the calls here pass literals.
    return "<tr data-figure=\"" + id + "\"><th>" + escape (label) + "</th><td>" + escape (value) + "</td></tr>\n";
}

juce::String loudnessText (const juce::var& f)
{
    return number (f["integratedLufs"]) + " LUFS  (range " + number (f["loudnessRangeLu"]) + " LU, max momentary " + number (f["maxMomentaryLufs"])
        + ", max short-term " + number (f["maxShortTermLufs"]) + " LUFS)";
}

/** The loudness and true peak of the input, the bed and, for a master with objects, the whole
    programme; the change the upmix made, of the programme or else of the bed. */
juce::String loudnessRows (const juce::var& report)
{
    // Called only when the report has "loudness". The programme may still be absent, and its rows
    // are then dropped.
    const auto& loudness = report["loudness"];
    const auto& programme = report["adm"]["programmeLoudness"];
    juce::String text;
    text << figureRow ("loudness-input", "loudness input", loudnessText (loudness["input"]));
    text << figureRow ("loudness-bed", "loudness bed",
                       bedIsEmpty (report) ? emptyBedText (programme.isObject(), report["outputs"].hasProperty ("direct")) : loudnessText (loudness["bed"]));
    if (programme.isObject())
        text << figureRow ("loudness-programme", "loudness programme", loudnessText (programme) + ", bed and objects as the stores measure them");
    const bool normalised = report.hasProperty ("normalisation");
    const juce::String beforeGain = normalised ? ", before normalisation" : "";
    // One change row at most: the programme takes precedence, since with stem objects the bed is
    // only part of what is heard. An empty bed without a programme gets no row, as a difference
    // from nothing has no meaning.
    if (programme.isObject())
        text << figureRow ("loudnessChange", "loudness change", signedNumber (programme["changeLu"]) + " LU (programme against input" + beforeGain + ")");
    else if (! bedIsEmpty (report))
        text << figureRow ("loudnessChange", "loudness change", signedNumber (loudness["changeLu"]) + " LU (bed against input" + beforeGain + ")");
    text << figureRow ("truePeak-input", "true peak input", number (loudness["input"]["truePeakDbtp"]) + " dBTP");
    text << figureRow ("truePeak-bed", "true peak bed", number (loudness["bed"]["truePeakDbtp"]) + " dBTP");
    if (programme.isObject())
        text << figureRow ("truePeak-programme", "true peak programme", number (programme["truePeakDbtp"]) + " dBTP (every track)");
    return text;
}

juce::String figures (const juce::var& report)
{
    const auto& summary = report["summary"];
    const auto& end = summary["end"];
    const auto& worst = summary["worst"];
    juce::String text = "<h2>QC figures</h2>\n<table id=\"figures\">\n";
    text << figureRow ("ituMatch", "ITU match", number (end["ituMatchPercent"]) + " %  (lowest " + number (worst["ituMatchPercent"]) + " %)");
    // These go through the text functions that know the pass limit, so a furthest error of 3.04 dB
    // is not shown as 3.0. A missing reading becomes NaN in valueOf and prints "-inf".
    text << figureRow ("downmixError", "downmix error", downmixErrorText (valueOf (end["downmixErrorDb"])) + " dB  (furthest " + downmixErrorText (valueOf (worst["downmixErrorDb"])) + " dB)");
    text << figureRow ("monoCompatibility", "mono compatibility",
                       monoCompatibilityText (valueOf (end["monoCompatibility"])) + "  (lowest " + monoCompatibilityText (valueOf (worst["monoCompatibility"])) + ")");
    // The summary must hold this array even when nothing clipped: an empty one reads "none", and
    // the pointer is not tested.
    const auto clipped = summary["clippedChannels"].getArray();
    text << figureRow ("clipping", "clipping", clipped->isEmpty() ? "none" : juce::StringArray (*clipped).joinIntoString (", ") + " beyond full scale");
    // The residual compares bed plus stems with the full render, so the row is left out where the
    // report holds no such reading.
    if (! worst["unityResidualDb"].isVoid())
        text << figureRow ("unityResidual", "bed + stems - full", number (worst["unityResidualDb"]) + " dB (largest)");

    if (report.hasProperty ("loudness"))
        text << loudnessRows (report);
    if (report.hasProperty ("normalisation"))
    {
        const auto& n = report["normalisation"];
        text << figureRow ("normalisation", "normalised",
                           signedNumber (n["gainDb"]) + " dB on the bed and every stem, to " + number (n["targetLufs"]) + " LUFS (true-peak limit "
                               + number (n["truePeakMaxDbtp"]) + " dBTP)");
    }
    return text + "</table>\n";
}

juce::String settingsTable (const juce::var& report)
{
    juce::String text = "<h2>Settings</h2>\n<table id=\"render\">\n";
    // row escapes its label but takes the value as HTML. Numbers can go in directly, while text
    // from the report, such as the sample format, has to be escaped first.
    text << row ("sample rate", juce::String (static_cast<int> (report["sampleRate"])) + " Hz");
    text << row ("length", juce::String (static_cast<double> (report["lengthSamples"]) / static_cast<double> (report["sampleRate"]), 3) + " s");
    text << row ("sample format", escape (report["sampleFormat"].toString()));
    text << "</table>\n<h3>Plug-in settings</h3>\n<table id=\"settings\">\n<tr><th>setting</th><th>value</th><th>ID, for --set</th></tr>\n";
    const auto& names = report["parameterNames"];
    // The rows keep the order in which the report lists the settings. They are written out here
    // because row makes two cells and this table needs three.
    for (const auto& property : report["settings"].getDynamicObject()->getProperties())
    {
        const auto id = property.name.toString();
        const auto name = names.hasProperty (id) ? names[property.name].toString() : id; // a report written before names were kept
        text << "<tr data-setting=\"" << escape (id) << "\"><th>" << escape (name) << "</th><td>" << escape (property.value.toString())
             << "</td><td><code>" << escape (id) << "</code></td></tr>\n";
    }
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
        // An object without a list of positions leaves the cell empty. With one, each channel
        // reads azimuth/elevation, so 30 degrees to the side at ear height is "30/0".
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

/** A mix's stems: each one's role, level and its own upmix's worst QC readings; the stems' sum
    against the reference master. */
juce::String mixStemSection (const juce::var& report)
{
    // getArray returns null for a missing property, which is how a render that is not a mix is
    // told apart; it gets no section at all.
    const auto* stems = report["mixStems"].getArray();
    if (stems == nullptr)
        return {};
    juce::String text = "<h2>Mix stems</h2>\n<table id=\"mixStems\">\n<tr><th>stem</th><th>role</th><th>in</th><th>peak dBFS</th>"
                        "<th>ITU match lowest</th><th>downmix error furthest</th><th>mono compatibility lowest</th><th>QC</th></tr>\n";
    for (const auto& stem : *stems)
    {
        // These are the readings of the stem's own upmix, so a stem can read "warn" whatever the
        // verdict on the whole mix. The mono figure is printed as stored, without further
        // rounding.
        const auto& qc = stem["qcWorst"];
        text << "<tr data-stem=\"" << escape (stem["file"].toString()) << "\"><td>" << escape (stem["file"].toString()) << "</td><td>"
             << escape (stem["role"].toString()) << "</td><td>" << (static_cast<bool> (stem["objects"]) ? "objects and bed" : "bed") << "</td><td>"
             << number (stem["peakDb"]) << "</td><td>" << number (qc["ituMatchPercent"]) << " %</td><td>" << number (qc["downmixErrorDb"])
             << " dB</td><td>" << qc["monoCompatibility"].toString() << "</td><td>" << (static_cast<bool> (qc["qcPass"]) ? "pass" : "warn")
             << "</td></tr>\n";
    }
    text << "</table>\n";
    if (report.hasProperty ("reference"))
    {
        const auto& reference = report["reference"];
        // The warning is taken from the report's flag and not worked out again from the residual,
        // so the page holds no threshold of its own.
        text << "<p data-figure=\"referenceResidual\">Stems' sum against " << escape (reference["file"].toString()) << ": null residual "
             << number (reference["nullResidualDb"]) << " dB after a gain of " << number (reference["gainDb"]) << " dB"
             << (static_cast<bool> (reference["warning"]) ? " &mdash; above the warning level: the stems do not add up to the master" : "") << "</p>\n";
    }
    return text;
}

/** "store checks: passed" (or failed) beside the verdict, for a master for the stores. */
juce::String storeChecksBadge (const juce::var& report)
{
    const auto& checks = report["storeChecks"];
    if (! checks.isObject())
        return {};
    // The leading space in the markup separates the badge from the verdict before it. Only the two
    // fixed words are inserted, so nothing needs escaping; the outcome is repeated in data-passed.
    const bool passed = checks["passed"];
    return juce::String (" <span id=\"storeChecks\" class=\"verdict ") + (passed ? "pass" : "failed") + "\" data-passed=\"" + (passed ? "true" : "false")
        + "\">store checks: " + (passed ? "passed" : "failed") + "</span>";
}

juce::String storeChecksNote (const juce::var& report)
{
    const auto& checks = report["storeChecks"];
    if (! checks.isObject())
        return {};
    juce::StringArray failures;
    // An absent or empty list leaves `failures` empty, and storeChecksText receives it like that.
    if (const auto* failed = checks["failed"].getArray())
        for (const auto& f : *failed)
            failures.add (f.toString());
    juce::String text;
    text << "<p class=\"note\" id=\"storeChecksDetail\">Store checks " << escape (storeChecksText (failures))
         << ". APPLE QC is the plug-in's check of the stereo fold-down, not a store's.</p>\n";
    // Reached only for a report with store checks, so delivery warnings are not shown for other
    // renders.
    if (const auto* warnings = report["deliveryWarnings"].getArray())
        for (const auto& warning : *warnings)
            text << "<p class=\"warning\">delivery warning: " << escape (warning.toString()) << "</p>\n";
    return text;
}

juce::String verdictBlock (const juce::var& report)
{
    const auto& summary = report["summary"];
    juce::String text;
    text << "<p><span id=\"verdict\" class=\"verdict " << verdictClass (report) << "\">" << escape (summary["verdict"].toString()) << "</span>"
         << storeChecksBadge (report) << "</p>\n";
    for (const auto& warning : *summary["warnings"].getArray())
        text << "<p class=\"warning\">" << escape (warning.toString()) << "</p>\n";
    text << storeChecksNote (report);
    // worstSecond returns -1 when there is no timeline, and the line is then left out. Second 0 is
    // a valid answer, hence >= 0 and not a plain truth test.
    if (const int second = worstSecond (report); second >= 0)
        text << "<p id=\"worstSecond\" data-second=\"" << second << "\">Worst second: " << second << " s (the fold-down furthest from the master's level"
             << (verdictClass (report) == "warn" ? ", among the seconds that failed" : "") << ").</p>\n";
    return text;
}
/** "halvane-upmix 2.1.0, rendered 2026-12-18 06:10:00 +00:00": which renderer made the files, and when. */
juce::String provenance (const juce::var& report)
{
    juce::String text = "halvane-upmix " + (report.hasProperty ("rendererVersion") ? report["rendererVersion"].toString() : juce::String ("(version not recorded)"));
    const auto at = report["renderedAt"].toString();
    if (at.length() >= 19) // ISO 8601: the date and the time to the second, then the zone
    {
        // Takes what follows the decimal point and drops three digits of milliseconds:
        // ".123+01:00" leaves "+01:00", and ".123Z" leaves "Z", shown as UTC. A fraction of
        // another length would shift the cut.
        const auto zone = at.fromFirstOccurrenceOf (".", false, false).substring (3);
        text << ", rendered " << at.substring (0, 10) << " " << at.substring (11, 19) << " " << (zone == "Z" ? juce::String ("UTC") : zone);
    }
    return "<p class=\"note\" id=\"renderedBy\">" + escape (text) + "</p>\n";
}
} // namespace

juce::String verdictClass (const juce::var& fileReport)
{
    // Tested before the verdict, because a failed render need not have a summary. A missing "ok"
    // also counts as failed.
    if (! static_cast<bool> (fileReport["ok"]))
        return "failed";
    // Only the end of the verdict is compared, so words before PASS do not matter; any other
    // ending is a warning. The three results double as class names in the shared style sheet.
    return fileReport["summary"]["verdict"].toString().endsWith ("PASS") ? "pass" : "warn";
}

int worstSecond (const juce::var& fileReport)
{
    const auto& timeline = fileReport["timeline"];
    if (! timeline.isArray() || timeline.getArray()->isEmpty())
        return -1;
    // A first pass finds out whether any second failed, because that decides which ones compete in
    // the second pass.
    bool anyFailed = false;
    for (const auto& second : *timeline.getArray())
        anyFailed = anyFailed || ! static_cast<bool> (second["worst"]["qcPass"]);
    int worst = -1;
    // Starts below any magnitude, so that a candidate with an error of exactly 0 is still chosen
    // and a timeline with entries gives a result other than -1.
    double furthest = -1.0;
    for (const auto& second : *timeline.getArray())
    {
        // Once a second has failed, those that passed are out of the running: one that failed on
        // mono compatibility with an error of 1.0 dB is chosen over a passing one at 2.9 dB.
        if (anyFailed && static_cast<bool> (second["worst"]["qcPass"]))
            continue;
        const double error = std::abs (static_cast<double> (second["worst"]["downmixErrorDb"]));
        // The strict comparison keeps the earliest of equal seconds. The error's sign was dropped
        // above, so -4 dB outranks +3 dB.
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
    // Left unescaped because page escapes the title itself; the heading below is part of the body,
    // which page inserts as it is, so there the name is escaped by hand.
    const auto title = "QC: " + fileReport["input"].toString();
    juce::String body;
    body << "<h1>" << escape (fileReport["input"].toString()) << "</h1>\n"
         << provenance (fileReport);
    // A failed render ends here with its error. The sections further down use the summary's arrays
    // and the settings without checking that they exist, so they must not be reached with such a
    // report.
    if (! static_cast<bool> (fileReport["ok"]))
    {
        body << "<p><span id=\"verdict\" class=\"verdict failed\">FAILED</span>" << storeChecksBadge (fileReport) << "</p>\n<p>"
             << escape (fileReport["error"].toString()) << "</p>\n";
        return page (title, body);
    }
    body << "<p class=\"note\">to " << escape (fileReport["outputs"]["bed"].toString()) << "</p>\n";
    // The order on the page runs from the verdict to its details. The ADM and mix-stem sections
    // return empty text when they do not apply, so no conditions are needed here.
    body << verdictBlock (fileReport) << figures (fileReport) << plots (fileReport) << peakChart (fileReport) << admSection (fileReport)
         << mixStemSection (fileReport) << settingsTable (fileReport);
    return page (title, body);
}
} // namespace hvup::render
