/*
 * Writes the outcome of a render twice over: as the text summary for the terminal and as the JSON
 * record for reports. Both formatSummary and fileJson read the same FileReport, and rounded
 * figures pass through storedFigure in both, so the two agree digit for digit where they show the
 * same reading. The small helpers each build one line or one JSON object, and the two main
 * functions fix the order. Parts such as loudness, ADM and normalisation appear only when the
 * result carries them, so a reader of the JSON must expect absent keys as well as null values.
 */
#include "renderer/cli/ReportFormat.h"

#include "renderer/report/FigureText.h"

#include <cmath>

namespace hvup::render
{
namespace
{
/** A level in dB, LUFS or percent as the summary prints it: the value the JSON report stores,
    with one decimal; silence reads "-inf". */
juce::String levelText (double value)
{
    return figureText (storedFigure (value));
}

juce::String bitsText (SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float" : juce::String (bitsPerSample (format)) + "-bit";
}

/** Rounded for the JSON file, so that floats do not print with nine spurious digits, and so
    that the summary and the pages print the same figure. */
juce::var rounded (float value, int decimals = levelDecimals)
{
    return storedFigure (static_cast<double> (value), decimals);
}

// The unity residual compares bed plus stems with the full render, so without stems it is written
// as null; the key itself stays. The returned var takes shared ownership of the new object, as in
// the other JSON helpers here.
juce::var readingsJson (const QcReadings& r, bool stems)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("ituMatchPercent", rounded (r.ituMatchPercent));
    o->setProperty ("downmixErrorDb", rounded (r.downmixErrorDb));
    o->setProperty ("monoCompatibility", rounded (r.monoCompatibility, correlationDecimals));
    o->setProperty ("unityResidualDb", stems ? rounded (r.unityResidualDb, residualDecimals) : juce::var());
    o->setProperty ("qcPass", r.qcPass);
    return o;
}

// Pairs names and peaks by index, so peaks must hold at least one value for each name.
juce::var peaksJson (const juce::StringArray& names, const std::vector<float>& peaks)
{
    auto* o = new juce::DynamicObject();
    for (int c = 0; c < names.size(); ++c)
        o->setProperty (names[c], rounded (peaks[static_cast<size_t> (c)]));
    return o;
}

/** JSON has no infinity: the loudness of silence is null. */
juce::var lufsJson (double value)
{
    // NaN is caught here too, which matters for differences between two silent signals.
    return std::isfinite (value) ? juce::var (storedFigure (value)) : juce::var();
}

/** Nothing in the weighted channels reached BS.1770-4's absolute gate (-70 LUFS): in a bed
    whose content plays as objects or stems, what is left is the LFE, which weighs nothing. */
bool isEmpty (const LoudnessFigures& f)
{
    return ! std::isfinite (f.integratedLufs);
}

// Figures that are not finite become null, and "empty" tells a reader that the integrated loudness
// is missing because nothing passed the gate.
juce::var loudnessJson (const LoudnessFigures& f, const juce::StringArray& channelNames)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("integratedLufs", lufsJson (f.integratedLufs));
    o->setProperty ("empty", isEmpty (f));
    o->setProperty ("loudnessRangeLu", lufsJson (f.rangeLu));
    o->setProperty ("maxMomentaryLufs", lufsJson (f.maxMomentaryLufs));
    o->setProperty ("maxShortTermLufs", lufsJson (f.maxShortTermLufs));
    o->setProperty ("truePeakDbtp", lufsJson (f.truePeakDbtpOverall));
    auto* perChannel = new juce::DynamicObject();
    // Stops at the shorter of the two lists, so a surplus name or peak is left out.
    for (int c = 0; c < channelNames.size() && c < static_cast<int> (f.truePeakDbtp.size()); ++c)
        perChannel->setProperty (channelNames[c], lufsJson (f.truePeakDbtp[static_cast<size_t> (c)]));
    o->setProperty ("truePeakDbtpPerChannel", perChannel);
    return o;
}

juce::StringArray inputChannelNames (int numChannels)
{
    return numChannels == 1 ? juce::StringArray { "M" } : juce::StringArray { "L", "R" };
}

// Takes the leading names of the QC's channel list, which may go on past the bed when the master
// also has object tracks. This relies on the bed's channels coming first.
juce::StringArray bedChannelNamesOf (const QcSummary& qc, size_t numChannels)
{
    juce::StringArray names;
    for (int c = 0; c < static_cast<int> (numChannels); ++c)
        names.add (qc.channelNames[c]);
    return names;
}

/** The change in integrated loudness that the upmix made, `output` (the bed, or the programme
    of bed and objects) against the input, not counting the normalisation gain. */
double loudnessChange (const RenderResult& r, const LoudnessFigures& output)
{
    // The output was measured with the gain in it, so the gain is taken off again: input -14,
    // output -18 and a gain of -3 give -18 + 14 + 3 = -1 LU. If either loudness is not finite,
    // neither is the result, and lufsJson then writes null.
    return output.integratedLufs - r.inputLoudness.integratedLufs - r.normalisationGainDb.value_or (0.0);
}

// The label brings its own padding, which keeps the figures of successive lines in one column.
juce::String loudnessLine (const char* label, const LoudnessFigures& f)
{
    juce::String text;
    text << "  " << label << levelText (f.integratedLufs) << " LUFS  (range " << levelText (f.rangeLu) << " LU, max momentary "
         << levelText (f.maxMomentaryLufs) << ", max short-term " << levelText (f.maxShortTermLufs) << " LUFS)\n";
    return text;
}

juce::String changeLine (const FileReport& report, const LoudnessFigures& output, const char* against)
{
    const auto& r = report.result;
    // Rounded before the sign is chosen, so that the plus sign is decided by the same figure that
    // is printed.
    const double change = storedFigure (loudnessChange (r, output));
    juce::String text;
    text << "  loudness change    " << (change >= 0.0 ? "+" : "") << figureText (change) << " LU  (" << against << " against input"
         << (r.normalisationGainDb.has_value() ? ", before normalisation" : "") << ")\n";
    return text;
}

// Reads one peak for each name without a bounds check, so names must not be longer than the
// measured peaks.
juce::String truePeakLine (const char* label, const LoudnessFigures& f, const juce::StringArray& names)
{
    juce::String text;
    text << "  " << label << levelText (f.truePeakDbtpOverall) << " dBTP  (";
    for (int c = 0; c < names.size(); ++c)
    {
        // A new row starts before the 7th, 13th and so on: 12 channels print as two rows of six,
        // the second indented under the first.
        if (c > 0 && c % 6 == 0)
            text << "\n                     ";
        else if (c > 0)
            text << " ";
        text << names[c] << " " << levelText (f.truePeakDbtp[static_cast<size_t> (c)]);
    }
    text << ")\n";
    return text;
}

juce::var outputsJson (const RenderTargets& targets)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("bed", targets.bed.getFullPathName());
    // The three stem files are listed only when the stems are written as files of their own; with
    // stemObjects set they are left out, as in formatSummary.
    if (targets.stems && ! targets.stemObjects)
    {
        o->setProperty ("direct", targets.direct.getFullPathName());
        o->setProperty ("ambience", targets.ambience.getFullPathName());
        o->setProperty ("lfe", targets.lfe.getFullPathName());
    }
    return o;
}

juce::String degrees (double value)
{
    // Whole degrees lose their decimal and others keep one: 30.0 reads "30", 22.5 stays "22.5".
    return juce::String (value, 1).replace (".0", "");
}

/** "Direct (tracks 13-14 at 30/0 and -30/0)": an object, its tracks and where its channels play. */
juce::String objectText (const AdmObject& object)
{
    juce::String text;
    text << juce::String (object.name) << " (";
    // The pack's ID is shown just for a common definition.
    if (object.pack.commonDefinition)
        text << juce::String (object.pack.id) << ", ";
    // Only the first and last tracks are printed, so the list must not be empty and reads
    // correctly when the tracks are consecutive: 13 and 14 give "tracks 13-14".
    text << (object.tracks.size() == 1 ? "track " : "tracks ") << object.tracks.front();
    if (object.tracks.size() > 1)
        text << "-" << object.tracks.back();
    juce::StringArray positions;
    // Channels without a position are skipped, and with none left the "at" part is dropped
    // altogether.
    for (const auto& channel : object.pack.channels)
        if (channel.position.has_value())
            positions.add (degrees (channel.position->azimuth) + "/" + degrees (channel.position->elevation));
    if (! positions.isEmpty())
        text << " at " << positions.joinIntoString (" and ");
    return text << ")";
}

// Reads result.adm without testing it, so it may be called only when that is set; fileJson checks
// first.
juce::var admJson (const FileReport& report)
{
    auto* adm = new juce::DynamicObject();
    adm->setProperty ("file", report.targets.bed.getFullPathName());
    if (report.result.storeMaster)
        adm->setProperty ("profile", "Dolby Atmos Master ADM Profile");
    juce::Array<juce::var> objects;
    for (const auto& object : report.result.adm->objects)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", juce::String (object.id));
        o->setProperty ("name", juce::String (object.name));
        o->setProperty ("pack", juce::String (object.pack.id));
        juce::Array<juce::var> tracks, positions;
        for (int track : object.tracks)
            tracks.add (track);
        o->setProperty ("tracks", tracks);
        // Here the angles are stored as they are, not shortened as in the summary's text.
        for (const auto& channel : object.pack.channels)
            if (channel.position.has_value())
            {
                auto* position = new juce::DynamicObject();
                position->setProperty ("azimuth", channel.position->azimuth);
                position->setProperty ("elevation", channel.position->elevation);
                positions.add (position);
            }
        if (! positions.isEmpty())
            o->setProperty ("positions", positions);
        objects.add (o);
    }
    adm->setProperty ("objects", objects);
    if (const auto& programme = report.result.programmeLoudness; programme.has_value())
    {
        // Every track of the master, as the stores measure it; its true peaks track by track.
        auto figures = loudnessJson (*programme, report.result.qc.channelNames);
        // The var shares the object that loudnessJson made, so the change in loudness can still be
        // added to it before it is stored.
        figures.getDynamicObject()->setProperty ("changeLu", lufsJson (loudnessChange (report.result, *programme)));
        adm->setProperty ("programmeLoudness", figures);
    }
    return adm;
}

// A failed render gives a short record that ends at its error, so outputs, settings and summary
// exist only when "ok" is true. The version, the time and the store checks are written before that
// exit, so a failure keeps them.
juce::var fileJson (const FileReport& report)
{
    const auto& r = report.result;
    const auto& qc = r.qc;
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", report.input);
    o->setProperty ("ok", r.ok);
    o->setProperty ("rendererVersion", JucePlugin_VersionString);
    // A time of zero means none was recorded, and the key is left out rather than giving 1970.
    if (r.finishedAt.toMilliseconds() != 0)
        o->setProperty ("renderedAt", r.finishedAt.toISO8601 (true));
    // Three states: no value leaves the key out, an empty list means the checks passed, and a
    // filled one names those that failed.
    if (r.storeCheckFailures.has_value())
    {
        auto* checks = new juce::DynamicObject();
        checks->setProperty ("passed", r.storeCheckFailures->isEmpty());
        checks->setProperty ("failed", *r.storeCheckFailures);
        o->setProperty ("storeChecks", checks);
    }
    if (! r.ok)
    {
        o->setProperty ("error", r.errorFile + ": " + r.error);
        return o;
    }
    o->setProperty ("outputs", outputsJson (report.targets));
    o->setProperty ("sampleRate", r.sampleRate);
    // Present only when the render was resampled, so its absence means that input and output share
    // one rate.
    if (r.inputSampleRate != r.sampleRate)
        o->setProperty ("inputSampleRate", r.inputSampleRate);
    if (! r.deliveryWarnings.isEmpty())
        o->setProperty ("deliveryWarnings", r.deliveryWarnings);
    o->setProperty ("lengthSamples", r.lengthInSamples);
    o->setProperty ("inputChannels", r.inputChannels);
    o->setProperty ("sampleFormat", bitsText (report.format));
    if (! r.mixStems.empty())
    {
        juce::Array<juce::var> stems;
        for (const auto& stem : r.mixStems)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("file", stem.file);
            entry->setProperty ("role", stem.role);
            // A role with objects yields them only in an ADM master; in a plain bed render the
            // same stem is reported as having none.
            entry->setProperty ("objects", stem.objects && r.adm.has_value());
            entry->setProperty ("channels", stem.channels);
            entry->setProperty ("peakDb", rounded (stem.peakDb));
            // No residual is given for a single mix stem, hence the false, which writes it as
            // null.
            entry->setProperty ("qcWorst", readingsJson (stem.worst, false));
            auto* stemSettings = new juce::DynamicObject();
            for (const auto& key : stem.settings.getAllKeys())
                stemSettings->setProperty (key, stem.settings[key]);
            entry->setProperty ("settings", stemSettings);
            stems.add (entry);
        }
        o->setProperty ("mixStems", stems);
        // Written even when empty for a render from mix stems, and not at all for other renders.
        o->setProperty ("ignoredFiles", report.ignoredFiles);
        if (r.reference.has_value())
        {
            auto* reference = new juce::DynamicObject();
            reference->setProperty ("file", r.reference->file);
            reference->setProperty ("nullResidualDb", storedFigure (r.reference->residualDb));
            reference->setProperty ("gainDb", storedFigure (r.reference->gainDb));
            // The limit is stored beside the residual so that a reader can see what the warning
            // was judged against.
            reference->setProperty ("warningAboveDb", referenceWarningDb);
            reference->setProperty ("warning", r.reference->warning);
            o->setProperty ("reference", reference);
        }
    }

    auto* settings = new juce::DynamicObject();
    for (const auto& key : r.settings.getAllKeys())
        settings->setProperty (key, r.settings[key]);
    o->setProperty ("settings", settings);
    auto* names = new juce::DynamicObject();
    for (const auto& key : r.parameterNames.getAllKeys())
        names->setProperty (key, r.parameterNames[key]);
    o->setProperty ("parameterNames", names);

    auto* summary = new juce::DynamicObject();
    summary->setProperty ("channels", qc.channelNames);
    summary->setProperty ("peakDbfs", peaksJson (qc.channelNames, qc.peakDb));
    juce::StringArray clipped;
    // clipped runs parallel to channelNames; the names are stored rather than a list of flags.
    for (int c = 0; c < qc.channelNames.size(); ++c)
        if (qc.clipped[static_cast<size_t> (c)])
            clipped.add (qc.channelNames[c]);
    summary->setProperty ("clippedChannels", clipped);
    summary->setProperty ("inputClip", qc.inputClip);
    // "end" holds the last readings of the render and "worst" the poorest ones; both follow
    // stemsActive for the residual.
    summary->setProperty ("end", readingsJson (qc.last, qc.stemsActive));
    summary->setProperty ("worst", readingsJson (qc.worst, qc.stemsActive));
    summary->setProperty ("verdict", verdictText (qc));
    summary->setProperty ("warnings", qc.warnings);
    o->setProperty ("summary", summary);

    const LoudnessFigures notMeasured;
    const auto& bedLoudness = r.loudnessMeasured ? r.outputLoudness.front() : notMeasured;
    if (r.loudnessMeasured)
    {
        const auto bedNames = bedChannelNamesOf (qc, bedLoudness.truePeakDbtp.size());
        auto* loudness = new juce::DynamicObject();
        loudness->setProperty ("input", loudnessJson (r.inputLoudness, inputChannelNames (r.inputChannels)));
        loudness->setProperty ("bed", loudnessJson (bedLoudness, bedNames));
        loudness->setProperty ("changeLu", lufsJson (loudnessChange (r, bedLoudness)));
        o->setProperty ("loudness", loudness);
    }
    if (r.normalisationGainDb.has_value())
    {
        auto* normalisation = new juce::DynamicObject();
        // Needs report.normalisation to be set whenever the result carries a gain, since it is
        // read without a test.
        normalisation->setProperty ("targetLufs", lufsJson (report.normalisation->targetLufs));
        normalisation->setProperty ("truePeakMaxDbtp", lufsJson (report.normalisation->truePeakMaxDbtp));
        // Unrounded: a reader can scale a render by exactly this gain.
        normalisation->setProperty ("gainDb", *r.normalisationGainDb);
        o->setProperty ("normalisation", normalisation);
    }
    if (r.adm.has_value())
        o->setProperty ("adm", admJson (report));

    juce::Array<juce::var> timeline;
    for (const auto& second : qc.timeline)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("second", second.second);
        s->setProperty ("peakDbfs", peaksJson (qc.channelNames, second.peakDb));
        s->setProperty ("clip", second.clip);
        s->setProperty ("worst", readingsJson (second.worst, qc.stemsActive));
        // The second is also the index into the short-term lists: the entry for second 7 reads
        // element 7 of each.
        const auto at = static_cast<size_t> (second.second);
        if (r.loudnessMeasured)
        {
            auto* shortTerm = new juce::DynamicObject();
            // A loudness list may be shorter than the timeline; that second then lacks the key,
            // whereas a silent second has it with null.
            if (at < r.inputLoudness.shortTermLufsPerSecond.size())
                shortTerm->setProperty ("input", lufsJson (r.inputLoudness.shortTermLufsPerSecond[at]));
            if (at < bedLoudness.shortTermLufsPerSecond.size())
                shortTerm->setProperty ("bed", lufsJson (bedLoudness.shortTermLufsPerSecond[at]));
            if (r.programmeLoudness.has_value() && at < r.programmeLoudness->shortTermLufsPerSecond.size())
                shortTerm->setProperty ("programme", lufsJson (r.programmeLoudness->shortTermLufsPerSecond[at]));
            s->setProperty ("shortTermLufs", shortTerm);
        }
        timeline.add (s);
    }
    o->setProperty ("timeline", timeline);
    return o;
}
} // namespace

// Meant for a render that succeeded: nothing here looks at r.ok or the error. The order of the
// lines is fixed, and optional ones are skipped whole, so the labels that remain still line up.
juce::String formatSummary (const FileReport& report)
{
    const auto& r = report.result;
    const auto& qc = r.qc;
    juce::String text;
    text << report.input << " -> " << report.targets.bed.getFullPathName() << "\n";
    if (report.targets.stems && ! report.targets.stemObjects)
        text << "  stems: " << report.targets.direct.getFileName() << ", " << report.targets.ambience.getFileName() << ", "
             << report.targets.lfe.getFileName() << "\n";
    if (r.adm.has_value())
    {
        juce::StringArray objects;
        for (const auto& object : r.adm->objects)
            objects.add (objectText (object));
        text << (r.storeMaster ? "  store master       " : "  ADM master         ") << report.targets.bed.getFileName() << ": "
             << objects.joinIntoString (", ") << "\n";
    }
    for (const auto& stem : r.mixStems)
        text << "  mix stem           " << stem.file << ": " << stem.role << (stem.objects && r.adm.has_value() ? " (objects and bed)" : " (bed)")
             << ", " << (stem.channels == 1 ? "mono" : "stereo") << ", peak " << levelText (stem.peakDb) << " dBFS; ITU match lowest "
             << levelText (stem.worst.ituMatchPercent) << " %, downmix error furthest " << levelText (stem.worst.downmixErrorDb)
             << " dB, mono compatibility lowest " << figureText (storedFigure (stem.worst.monoCompatibility, correlationDecimals), correlationDecimals)
             << (stem.worst.qcPass ? "" : " (QC WARN)") << "\n";
    if (! report.ignoredFiles.isEmpty())
        text << "  not stems, ignored " << report.ignoredFiles.joinIntoString (", ") << "\n";
    if (r.reference.has_value())
    {
        text << "  stems' sum against " << juce::File (r.reference->file).getFileName() << ": null residual "
             << figureText (storedFigure (r.reference->residualDb)) << " dB after a gain of " << figureText (storedFigure (r.reference->gainDb)) << " dB\n";
        if (r.reference->warning)
            text << "  reference warning: the stems do not add up to the master (residual above " << figureText (referenceWarningDb) << " dB)\n";
    }
    for (const auto& warning : r.deliveryWarnings)
        text << "  delivery warning:  " << warning << "\n";
    // The length is counted at the output rate, so 480000 samples at 48000 Hz read "10.000 s"
    // whatever the input's rate was.
    text << "  " << juce::roundToInt (r.sampleRate) << " Hz, " << juce::String (static_cast<double> (r.lengthInSamples) / r.sampleRate, 3)
         << " s (" << r.lengthInSamples << " samples), " << bitsText (report.format);
    if (r.inputSampleRate != r.sampleRate)
        text << ", resampled from " << juce::roundToInt (r.inputSampleRate) << " Hz";
    text << "\n";

    text << "  peak dBFS         ";
    for (int c = 0; c < qc.channelNames.size(); ++c)
    {
        // Six channels to a row, as in truePeakLine.
        if (c > 0 && c % 6 == 0)
            text << "\n                    ";
        text << " " << qc.channelNames[c] << " " << levelText (qc.peakDb[static_cast<size_t> (c)]);
    }
    text << "\n";

    juce::StringArray clipped;
    for (int c = 0; c < qc.channelNames.size(); ++c)
        if (qc.clipped[static_cast<size_t> (c)])
            clipped.add (qc.channelNames[c]);
    // A clipped input is pointed out on the same line, since it can explain clipping in the
    // output.
    text << "  clipping           " << (clipped.isEmpty() ? juce::String ("none") : clipped.joinIntoString (", "))
         << (qc.inputClip ? "  (the input itself exceeds full scale)" : "") << "\n";

    text << "  ITU match          " << levelText (qc.last.ituMatchPercent) << " %  (lowest " << levelText (qc.worst.ituMatchPercent) << " %)\n";
    text << "  downmix error      " << downmixErrorText (storedFigure (qc.last.downmixErrorDb)) << " dB  (furthest " << downmixErrorText (storedFigure (qc.worst.downmixErrorDb)) << " dB)\n";
    text << "  mono compatibility " << monoCompatibilityText (storedFigure (qc.last.monoCompatibility, correlationDecimals)) << "  (lowest " << monoCompatibilityText (storedFigure (qc.worst.monoCompatibility, correlationDecimals)) << ")\n";
    // Without stems there is nothing to add to the bed, so the line says so instead of showing a
    // meaningless figure.
    if (qc.stemsActive)
        text << "  bed + stems - full " << figureText (storedFigure (qc.worst.unityResidualDb, residualDecimals)) << " dB  (largest)\n";
    else
        text << "  bed + stems - full n/a (no stems rendered)\n";
    if (r.loudnessMeasured)
    {
        const auto& bedLoudness = r.outputLoudness.front();
        text << loudnessLine ("loudness input     ", r.inputLoudness);
        // A bed that never passed the gate has no integrated loudness, so a phrase takes the place
        // of the figures.
        if (isEmpty (bedLoudness))
            text << "  loudness bed       " << emptyBedText (report.targets.stemObjects, report.targets.stems) << "\n";
        else
            text << loudnessLine ("loudness bed       ", bedLoudness);
        if (r.programmeLoudness.has_value())
            text << loudnessLine ("loudness programme ", *r.programmeLoudness);
        if (r.normalisationGainDb.has_value())
        {
            // Rounded for reading, while the JSON record keeps the gain unrounded.
            const double gain = storedFigure (*r.normalisationGainDb);
            text << "  normalised         " << (gain >= 0.0 ? "+" : "") << figureText (gain) << " dB on the bed and every stem, to "
                 << levelText (report.normalisation->targetLufs) << " LUFS (true-peak limit " << levelText (report.normalisation->truePeakMaxDbtp)
                 << " dBTP)\n";
        }
        // The programme is preferred when there is one, since it covers the objects as well as the
        // bed. With neither a programme nor a measurable bed the line is dropped, as the
        // difference would not be finite.
        if (r.programmeLoudness.has_value())
            text << changeLine (report, *r.programmeLoudness, "programme");
        else if (! isEmpty (bedLoudness))
            text << changeLine (report, bedLoudness, "bed");
        text << truePeakLine ("true peak input    ", r.inputLoudness, inputChannelNames (r.inputChannels));
        // Printed even when the bed's loudness is empty, because true peaks are not gated and the
        // LFE may still have one.
        text << truePeakLine ("true peak bed      ", bedLoudness, bedChannelNamesOf (qc, bedLoudness.truePeakDbtp.size()));
        // The programme covers every track of the master, so it takes the full channel list and
        // not just the bed's part.
        if (r.programmeLoudness.has_value())
            text << truePeakLine ("true peak programme ", *r.programmeLoudness, qc.channelNames);
    }
    text << "  verdict            " << verdictText (qc);
    // The reasons follow the verdict only when the QC did not pass.
    if (! qc.pass)
        text << ": " << qc.warnings.joinIntoString ("; ");
    text << "\n";
    if (r.storeCheckFailures.has_value())
        text << "  store checks       " << storeChecksText (*r.storeCheckFailures) << "\n";
    return text;
}

// Gives one root object with the files in the order of reports; no reports give an empty list, not
// a missing key. The var made from root on return frees the whole tree once the text is built.
juce::String formatJsonReport (const std::vector<FileReport>& reports)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("program", "halvane-upmix");
    root->setProperty ("version", JucePlugin_VersionString);
    juce::Array<juce::var> files;
    for (const auto& report : reports)
        files.add (fileJson (report));
    root->setProperty ("files", files);
    return juce::JSON::toString (juce::var (root), false, 6) + "\n";
}

// Gives the same record that formatJsonReport puts under "files", for callers that need a single
// one without the root object.
juce::var fileReportJson (const FileReport& report)
{
    return fileJson (report);
}
} // namespace hvup::render
