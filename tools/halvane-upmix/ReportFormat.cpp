/*
 * Turns finished render reports into plain text for reading and into JSON. fileJson builds the
 * object for one report from the small helpers above it; formatJsonReport collects those objects
 * under a root with program and version, while fileReportJson hands out one of them bare.
 * formatSummary writes the text form from the same result and QC data. Per-channel values are
 * matched to channelNames by position, so the peak and clip vectors need at least as many entries
 * as there are names.
 */
#include "ReportFormat.h"

#include <cmath>

namespace hvup::render
{
namespace
{
// One decimal and no unit; the caller appends "dB" or names it in the label.
juce::String db (float value)
{
    return juce::String (value, 1);
}

// The bit count alone would not tell float from integer samples, so float is spelled out; a 24-bit
// format gives "24-bit".
juce::String bitsText (SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float" : juce::String (bitsPerSample (format)) + "-bit";
}

/** Rounds for the JSON file so that floats do not print with nine spurious digits. */
juce::var rounded (float value, int decimals = 2)
{
    // With two decimals the scale is 100: -3.14159 becomes -314.159, rounds to -314 and returns as
    // -3.14. The division is done in double, since a float result would bring the extra digits
    // back.
    const double scale = std::pow (10.0, decimals);
    return std::round (static_cast<double> (value) * scale) / scale;
}

juce::var readingsJson (const QcReadings& r, bool stems)
{
    // DynamicObject is reference counted: the var made from this pointer on return takes
    // ownership, so nothing deletes it by hand.
    auto* o = new juce::DynamicObject();
    o->setProperty ("ituMatchPercent", rounded (r.ituMatchPercent));
    o->setProperty ("downmixErrorDb", rounded (r.downmixErrorDb));
    o->setProperty ("monoCompatibility", rounded (r.monoCompatibility, 3));
    // An empty var is written as null, so the key stays present without stems and cannot be
    // mistaken for a measured 0 dB.
    o->setProperty ("unityResidualDb", stems ? rounded (r.unityResidualDb, 1) : juce::var());
    o->setProperty ("qcPass", r.qcPass);
    return o;
}

juce::var peaksJson (const juce::StringArray& names, const std::vector<float>& peaks)
{
    auto* o = new juce::DynamicObject();
    for (int c = 0; c < names.size(); ++c)
        o->setProperty (names[c], rounded (peaks[static_cast<size_t> (c)]));
    return o;
}

juce::var outputsJson (const RenderTargets& targets)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("bed", targets.bed.getFullPathName());
    if (targets.stems)
    {
        o->setProperty ("direct", targets.direct.getFullPathName());
        o->setProperty ("ambience", targets.ambience.getFullPathName());
        o->setProperty ("lfe", targets.lfe.getFullPathName());
    }
    return o;
}

juce::var fileJson (const FileReport& report)
{
    const auto& r = report.result;
    const auto& qc = r.qc;
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", report.input);
    o->setProperty ("ok", r.ok);
    // A failed render ends here with input, ok and error alone, so a reader of the JSON must test
    // ok before looking for outputs or summary.
    if (! r.ok)
    {
        o->setProperty ("error", r.errorFile + ": " + r.error);
        return o;
    }
    o->setProperty ("outputs", outputsJson (report.targets));
    o->setProperty ("sampleRate", r.sampleRate);
    o->setProperty ("lengthSamples", r.lengthInSamples);
    o->setProperty ("inputChannels", r.inputChannels);
    o->setProperty ("sampleFormat", bitsText (report.format));

    auto* settings = new juce::DynamicObject();
    for (const auto& key : r.settings.getAllKeys())
        settings->setProperty (key, r.settings[key]);
    o->setProperty ("settings", settings);

    auto* summary = new juce::DynamicObject();
    summary->setProperty ("channels", qc.channelNames);
    summary->setProperty ("peakDbfs", peaksJson (qc.channelNames, qc.peakDb));
    // Flags become names: false, true, false over L, R, C gives just "R". With no clipping the
    // array is empty but still written.
    juce::StringArray clipped;
    for (int c = 0; c < qc.channelNames.size(); ++c)
        if (qc.clipped[static_cast<size_t> (c)])
            clipped.add (qc.channelNames[c]);
    summary->setProperty ("clippedChannels", clipped);
    summary->setProperty ("inputClip", qc.inputClip);
    summary->setProperty ("end", readingsJson (qc.last, qc.stemsActive));
    summary->setProperty ("worst", readingsJson (qc.worst, qc.stemsActive));
    summary->setProperty ("verdict", verdictText (qc));
    summary->setProperty ("warnings", qc.warnings);
    o->setProperty ("summary", summary);

    juce::Array<juce::var> timeline;
    // Timeline entries carry no channel names of their own; their peaks are keyed by the names of
    // the whole run.
    for (const auto& second : qc.timeline)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("second", second.second);
        s->setProperty ("peakDbfs", peaksJson (qc.channelNames, second.peakDb));
        s->setProperty ("clip", second.clip);
        s->setProperty ("worst", readingsJson (second.worst, qc.stemsActive));
        timeline.add (s);
    }
    o->setProperty ("timeline", timeline);
    return o;
}
} // namespace

juce::String formatSummary (const FileReport& report)
{
    const auto& r = report.result;
    const auto& qc = r.qc;
    juce::String text;
    text << report.input << " -> " << report.targets.bed.getFullPathName() << "\n";
    if (report.targets.stems)
        text << "  stems: " << report.targets.direct.getFileName() << ", " << report.targets.ambience.getFileName() << ", "
             << report.targets.lfe.getFileName() << "\n";
    // Needs a successful render with a non-zero rate, as the duration is samples over rate: 144000
    // at 48000 Hz prints 3.000 s.
    text << "  " << juce::roundToInt (r.sampleRate) << " Hz, " << juce::String (static_cast<double> (r.lengthInSamples) / r.sampleRate, 3)
         << " s (" << r.lengthInSamples << " samples), " << bitsText (report.format) << "\n";

    text << "  peak dBFS         ";
    for (int c = 0; c < qc.channelNames.size(); ++c)
    {
        // Breaks before the 7th, 13th and so on, so twelve channels fill two rows. The padding is
        // as wide as the label, which keeps the columns aligned.
        if (c > 0 && c % 6 == 0)
            text << "\n                    ";
        text << " " << qc.channelNames[c] << " " << db (qc.peakDb[static_cast<size_t> (c)]);
    }
    text << "\n";

    juce::StringArray clipped;
    for (int c = 0; c < qc.channelNames.size(); ++c)
        if (qc.clipped[static_cast<size_t> (c)])
            clipped.add (qc.channelNames[c]);
    text << "  clipping           " << (clipped.isEmpty() ? juce::String ("none") : clipped.joinIntoString (", "))
         << (qc.inputClip ? "  (the input itself exceeds full scale)" : "") << "\n";

    text << "  ITU match          " << juce::String (qc.last.ituMatchPercent, 1) << " %  (lowest " << juce::String (qc.worst.ituMatchPercent, 1) << " %)\n";
    text << "  downmix error      " << db (qc.last.downmixErrorDb) << " dB  (furthest " << db (qc.worst.downmixErrorDb) << " dB)\n";
    text << "  mono compatibility " << juce::String (qc.last.monoCompatibility, 2) << "  (lowest " << juce::String (qc.worst.monoCompatibility, 2) << ")\n";
    // The other readings show the final and the worst value; this one shows the worst alone.
    if (qc.stemsActive)
        text << "  bed + stems - full " << db (qc.worst.unityResidualDb) << " dB  (largest)\n";
    else
        text << "  bed + stems - full n/a (no stems rendered)\n";
    text << "  verdict            " << verdictText (qc);
    // Warnings are printed just on a failed verdict, whereas the JSON lists them in either case.
    if (! qc.pass)
        text << ": " << qc.warnings.joinIntoString ("; ");
    text << "\n";
    return text;
}

juce::String formatJsonReport (const std::vector<FileReport>& reports)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("program", "halvane-upmix");
    root->setProperty ("version", HALVANE_UPMIX_VERSION);
    juce::Array<juce::var> files;
    for (const auto& report : reports)
        files.add (fileJson (report));
    root->setProperty ("files", files);
    // The false asks for indented output over several lines, and 6 caps the decimals, more than
    // the three that rounded keeps at most.
    return juce::JSON::toString (juce::var (root), false, 6) + "\n";
}

juce::var fileReportJson (const FileReport& report)
{
    return fileJson (report);
}
} // namespace hvup::render
