/*
 * Turns the argument list into a CommandLine, or into one error message. The parsing loop looks up
 * an option name in a table whose rows either point at a bool field to set or hold a handler for a
 * value; the handlers write into the options through a shared OptionTarget. Throughout, an empty
 * string means success and a non-empty one is the message for the user. Once the whole line is
 * read, a last pass checks the options against each other and fills in what follows from them,
 * such as the normalisation request. The help text at the end is written by hand, apart from the
 * table.
 */
#include "renderer/cli/CommandLine.h"

#include "renderer/input/ProgrammeSource.h"
#include "renderer/input/ResampledSource.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace hvup::render
{
namespace
{
/** A plain decimal number such as -23 or -1.5, nothing else. */
bool parseNumber (const juce::String& text, double& value)
{
    // The text is copied into a std::string that outlives the call to strtod, because `end` points
    // into its buffer and is compared with it below.
    const auto digits = text.trim().toStdString();
    char* end = nullptr;
    value = std::strtod (digits.c_str(), &end);
    // Success means that strtod stopped exactly at the end of the text: "-18" passes, "-18dB"
    // stops at the "d" and fails. An empty text needs its own test, since strtod then converts
    // nothing and `end` equals both the start and the end. A number too large for a double comes
    // back infinite and is refused. `value` is overwritten even on failure, so callers pass a
    // local variable.
    return ! digits.empty() && end == digits.c_str() + digits.size() && std::isfinite (value);
}

// Matches the three spellings exactly, without trimming, and leaves `format` as it was when it
// returns false.
bool parseBits (const juce::String& text, SampleFormat& format)
{
    if (text == "16")
        format = SampleFormat::int16;
    else if (text == "24")
        format = SampleFormat::int24;
    else if (text == "32f")
        format = SampleFormat::float32;
    else
        return false;
    return true;
}
/** What the options write into while the command line is read. */
struct OptionTarget
{
    // Refers to the options inside the result, so a handler's writes land there directly. The two
    // loudness numbers stay outside until checkCombination, because they become one request and
    // the order in which they are typed must not matter.
    CommandLine& o;
    std::optional<double> targetLufs, truePeakMaxDbtp;
};

/** Takes an option's value (the name as typed, for messages); returns an error, or nothing. */
using ValueHandler = juce::String (*) (OptionTarget&, const juce::String& name, const juce::String& value);

/** One option: up to two names; a flag sets its field (given twice, it is still set), any other
    option takes a value, once unless it is `repeatable` (each --set adds one setting). */
struct Option
{
    // The second entry is nullptr for an option with one name; findOption skips it.
    const char* names[2];
    // Decides the kind of the row: when it is set, the parser sets this field to true and does not
    // look at `takeValue`, which is nullptr in those rows. A row with nullptr here must have a
    // handler, since the parser calls it without a test.
    bool CommandLine::*flag;
    ValueHandler takeValue;
    // Rows that leave this out are limited to one use; it is true for --set and --object-position,
    // whose handlers can take in several values.
    bool repeatable = false;
};

// Keeps the value as typed, without trimming or checking, and returns the empty "no error" string.
// That lets a table row be a single conditional expression: either a message, or the store.
juce::String storeIn (juce::String& field, const juce::String& value)
{
    field = value;
    return {};
}

// Both limits are inclusive: with -70 to 0, the values -70 and 0 pass and 0.5 is refused. `range`
// is just the wording for the message, so it has to be changed together with `lowest` and
// `highest`.
juce::String parseDecibels (const juce::String& name, const juce::String& value, double lowest, double highest, const char* range,
                            std::optional<double>& field)
{
    // Parsed into a local so that `field` stays empty unless the number passes both tests;
    // checkCombination reads an empty field as "option not given".
    double number = 0.0;
    if (! parseNumber (value, number))
        return name + " " + value + ": not a number";
    if (number > highest || number < lowest)
        return name + " " + value + ": out of range (" + range + ")";
    field = number;
    return {};
}

/** --object-position NAME=AZIMUTH,ELEVATION: where a stereo stem object's left channel plays. */
juce::String parseObjectPosition (OptionTarget& t, const juce::String& name, const juce::String& value)
{
    // Splits at the first "=": "Direct = 30,0" gives the stem "direct" and the coordinates "30"
    // and "0", because the name is trimmed and lower-cased here and parseNumber trims the numbers.
    const auto stem = value.upToFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
    const auto coordinates = juce::StringArray::fromTokens (value.fromFirstOccurrenceOf ("=", false, false), ",", "");
    // Null marks an unknown stem. It is not reported until the shape of the value has been
    // checked, so "lfe" alone gets the message about the expected form and "lfe=0,0" the one about
    // valid stems.
    ObjectPosition* position = stem == "direct" ? &t.o.objectPositions.direct : stem == "ambience" ? &t.o.objectPositions.ambience
                                                                                                   : nullptr;
    if (! value.containsChar ('=') || coordinates.size() != 2)
        return name + " " + value + ": expected NAME=AZIMUTH,ELEVATION (degrees), e.g. direct=30,0";
    if (position == nullptr)
        return name + " " + value + ": unknown stem " + stem + "; valid: direct, ambience (the LFE stem plays on the LFE loudspeaker)";
    // Locals again: the stored position is replaced after both numbers have been read and found in
    // range, so a failing value leaves no half-written position.
    double azimuth = 0.0, elevation = 0.0;
    if (! parseNumber (coordinates[0], azimuth) || ! parseNumber (coordinates[1], elevation))
        return name + " " + value + ": the azimuth and the elevation must be numbers (degrees)";
    if (azimuth < -180.0 || azimuth > 180.0 || elevation < -90.0 || elevation > 90.0)
        return name + " " + value + ": out of range (azimuth -180 to 180, elevation -90 to 90 degrees)";
    *position = { azimuth, elevation };
    // Records that the option was used, which the position itself cannot show because it has a
    // default; checkCombination relies on this list. When a stem is given twice, the later
    // position replaces the earlier one and the name stays listed once.
    t.o.objectPositionsGiven.addIfNotAlreadyThere (stem);
    return {};
}

/** --adm-profile NAME: which rules the ADM master follows. */
juce::String parseAdmProfile (OptionTarget& t, const juce::String& name, const juce::String& value)
{
    if (value != "atmos")
        return name + " " + value + ": unknown profile; valid: atmos (the Dolby Atmos Master ADM Profile)";
    // The profile implies --adm, so the checks that look at `adm` also apply when --adm-profile is
    // given alone.
    t.o.adm = true;
    t.o.admProfile = AdmProfile::atmosMaster;
    return {};
}

/** --rate HZ: the rate the input is resampled to before the upmix. */
juce::String parseRate (OptionTarget& t, const juce::String& name, const juce::String& value)
{
    // Compares text, not numbers: the value must be spelled like the rounded rate, so "48000"
    // matches but "48000.0" and "48k" do not. The message below lists the rates by hand and must
    // be kept in step with `resampleRates`.
    for (double rate : resampleRates)
        if (value.trim() == juce::String (juce::roundToInt (rate)))
        {
            t.o.outputRate = rate;
            return {};
        }
    return name + " " + value + ": unsupported output rate; valid: 48000, 96000";
}

/** Whether `path` is an existing audio file that the renderer could read as an input. */
bool isAudioFile (const juce::String& path)
{
    // Relative paths are resolved against the current folder, as a shell user expects; an absolute
    // path is kept as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    struct stat status;
    InputInfo info;
    juce::String ignored;
    // The order of the tests matters. An empty path stops at once, which is the usual case when -o
    // was not given; `status` is read after stat has filled it; and the file is inspected last, so
    // folders, devices and pipes, on which a read could block, do not get that far. stat follows
    // links, so a link to an audio file counts as one.
    return path.isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode)
        && inspectInputFile (file, info, ignored);
}

/** The message for an option whose value is an audio file: most likely the input it took. */
juce::String takenInput (const juce::String& name, const juce::String& value, const char* what)
{
    // Typical case: in "--report song.wav" the option takes song.wav as its value and no input is
    // left. Naming that likely slip helps more than a complaint about the file type.
    return name + " " + value + ": the value is an audio file; did the option take your input as its " + what + "?";
}

/** Whether a --report-html value names a folder: one that exists, or a name ending in "/". */
bool namesFolder (const juce::String& path)
{
    // The slash is enough for a folder that does not exist yet; without it the folder must already
    // be there. An existing folder called pages.html therefore counts as a folder too.
    return path.endsWithChar ('/') || juce::File::getCurrentWorkingDirectory().getChildFile (path).isDirectory();
}

/** --report FILE.json: the JSON report. */
juce::String parseReportPath (OptionTarget& t, const juce::String& name, const juce::String& value)
{
    if (value.isEmpty())
        return name + " needs a file name";
    // Tested before the extension, because an audio file would also fail the .json test below and
    // the user would get the less helpful of the two messages.
    if (isAudioFile (value))
        return takenInput (name, value, "report");
    if (! value.endsWithIgnoreCase (".json"))
        return name + " " + value + ": the report is JSON; name a .json file";
    t.o.reportPath = value;
    return {};
}

/** --report-html FILE.html or FOLDER/: a page, or a folder of pages (checked against the
    number of inputs with the other options). */
juce::String parseReportHtmlPath (OptionTarget& t, const juce::String& name, const juce::String& value)
{
    if (value.isEmpty())
        return name + " needs a file name";
    if (isAudioFile (value))
        return takenInput (name, value, "page");
    // The form of the name is not judged here: whether "pages" is acceptable depends on the number
    // of inputs, and more of them may follow on the command line.
    t.o.reportHtmlPath = value;
    return {};
}

/** One render's page ends in .html, or the value names a folder; several inputs need a folder,
    which is made when it does not exist. */
juce::String checkPagePlace (const CommandLine& o)
{
    const auto& value = o.reportHtmlPath;
    // The two are not opposites. Both are true for an existing folder whose name ends in .html,
    // and both are false for a plain name such as "pages" that does not exist.
    const bool page = value.endsWithIgnoreCase (".html"), folder = namesFolder (value);
    // With several inputs a plain new name such as "pages" passes, as a folder to be made; what is
    // refused is a .html name that is not an existing folder.
    if (o.inputs.size() > 1 && page && ! folder)
        return "--report-html " + value + ": each input has a page of its own; name a folder for them (ending in /)";
    // With one input or none the plain name "pages" is refused, since it could mean a page or a
    // folder; "pages.html" and "pages/" both pass. No inputs covers the demo programme and
    // --merge-reports.
    if (o.inputs.size() <= 1 && ! page && ! folder)
        return "--report-html " + value + ": a page's name ends in .html (a folder's in /)";
    return {};
}

// A new option is one row here plus its lines in usageText. The lambdas capture nothing, as they
// must to convert to the plain function pointer ValueHandler. The addresses of the rows identify
// the options during parsing, so two names of one option must share a row.
const Option options[] {
    { { "-o", "--output" }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return v.isEmpty() ? name + " needs a file or folder name" : storeIn (t.o.output, v);
     } },
    { { "--bits", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) {
         return parseBits (v, t.o.format) ? juce::String() : "--bits " + v + ": unknown bit depth; valid: 16, 24, 32f";
     } },
    { { "--stems", nullptr }, &CommandLine::stems, nullptr },
    { { "--mix-stems", nullptr }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return v.isEmpty() ? name + " needs a folder or a list file" : storeIn (t.o.mixStems, v);
     } },
    { { "--reference", nullptr }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return v.isEmpty() ? name + " needs the stereo master's file" : storeIn (t.o.reference, v);
     } },
    { { "--adm", nullptr }, &CommandLine::adm, nullptr },
    { { "--object-position", nullptr }, nullptr, parseObjectPosition, true },
    { { "--adm-profile", nullptr }, nullptr, parseAdmProfile },
    { { "--rate", nullptr }, nullptr, parseRate },
    { { "--loudness", nullptr }, &CommandLine::measureLoudness, nullptr },
    { { "--preset", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) { return storeIn (t.o.preset, v); } },
    { { "--set", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) {
         // An empty ID is refused but an empty value is not: "=3" fails here, "lfeGain=" goes
         // through. Whether the parameter exists and accepts the value is not decided here.
         if (! v.containsChar ('=') || v.startsWithChar ('='))
             return "--set " + v + ": expected ID=VALUE";
         // Cut at the first "=", so a value may itself contain one. The third part keeps the
         // option's text alongside the trimmed ID and value.
         t.o.assignments.add ({ v.upToFirstOccurrenceOf ("=", false, false).trim(), v.fromFirstOccurrenceOf ("=", false, false).trim(), "--set " + v });
         return juce::String();
     },
      true },
    { { "--monitor", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) {
         // Stored as a setting of the parameter "monitor" in the same list as --set, so its place
         // among the --set options on the command line is kept.
         t.o.assignments.add ({ "monitor", v.trim(), "--monitor " + v });
         return juce::String();
     } },
    { { "--jobs", "-j" }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) {
         // Digits alone rule out signs, spaces and fractions, and the limit of four characters
         // gives the maximum of 9999. "0" fails the lower bound; "08" is accepted as 8.
         if (! v.containsOnly ("0123456789") || v.isEmpty() || v.getIntValue() < 1 || v.length() > 4)
             return "--jobs " + v + ": expected a whole number from 1 to 9999";
         t.o.jobs = v.getIntValue();
         return juce::String();
     } },
    { { "--report", nullptr }, nullptr, parseReportPath },
    { { "--report-html", nullptr }, nullptr, parseReportHtmlPath },
    { { "--loudness-target", nullptr }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return parseDecibels (name, v, -70.0, 0.0, "-70 to 0 LUFS", t.targetLufs);
     } },
    { { "--true-peak-max", nullptr }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return parseDecibels (name, v, -60.0, 6.0, "-60 to 6 dBTP", t.truePeakMaxDbtp);
     } },
    { { "--manifest", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) { return storeIn (t.o.manifest, v); } },
    { { "--shard", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) { return storeIn (t.o.shard, v); } },
    { { "--shard-count", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) { return storeIn (t.o.shardCount, v); } },
    { { "--summary-dir", nullptr }, nullptr, [] (OptionTarget& t, const juce::String& name, const juce::String& v) {
         return isAudioFile (v) ? takenInput (name, v, "folder") : storeIn (t.o.summaryDir, v);
     } },
    { { "--merge-reports", nullptr }, nullptr, [] (OptionTarget& t, const juce::String&, const juce::String& v) { return storeIn (t.o.mergeReports, v); } },
    { { "--quiet", "-q" }, &CommandLine::quiet, nullptr },
    { { "--force", "-f" }, &CommandLine::force, nullptr },
    { { "--list-parameters", nullptr }, &CommandLine::listParameters, nullptr },
    { { "--list-presets", nullptr }, &CommandLine::listPresets, nullptr },
    { { "--help", "-h" }, &CommandLine::help, nullptr },
    { { "--version", nullptr }, &CommandLine::version, nullptr },
};

// Compares whole names, with case: there are no abbreviations, and short options cannot be joined
// to each other or to a value, so "-qf" and "-j4" are unknown. The result points into the table,
// or is null.
const Option* findOption (const juce::String& name)
{
    for (const auto& option : options)
        for (const char* optionName : option.names)
            if (optionName != nullptr && name == optionName)
                return &option;
    return nullptr;
}

/** A value given as the next argument is not taken when it looks like an option: the user more
    likely left the value out. Numbers (--loudness-target -18) are taken, and checked by the option. */
juce::String checkSeparateValue (const juce::String& name, const juce::String& value)
{
    double number = 0.0;
    // The number test comes first so that "-18" is let through as a value even though it begins
    // like an option.
    if (! value.startsWithChar ('-') || parseNumber (value, number))
        return {};
    // Cut at "=" so that the long form is recognised too: in "--report --bits=16" the next
    // argument is reported as the option --bits.
    if (findOption (value.upToFirstOccurrenceOf ("=", false, false)) != nullptr)
        return name + " needs a value; the next argument is the option " + value.upToFirstOccurrenceOf ("=", false, false);
    return name + " " + value + ": the value begins with \"-\", as an option does (a file name that does is written ./" + value + ")";
}

/** The checks that concern several options together; an error, or nothing. */
juce::String checkCombination (OptionTarget& t)
{
    auto& o = t.o;
    // Returns at once, unlike the later checks: a limit without a target has nothing to act on,
    // and no normalisation request is made.
    if (t.truePeakMaxDbtp.has_value() && ! t.targetLufs.has_value())
        return "--true-peak-max applies with --loudness-target only";
    // The default limit is read from a default-made NormalisationRequest, so it is defined in one
    // place. "--loudness-target -18" alone gives -18 with that default; adding "--true-peak-max
    // -2" replaces it.
    if (t.targetLufs.has_value())
        o.normalisation = NormalisationRequest { *t.targetLufs, t.truePeakMaxDbtp.value_or (NormalisationRequest().truePeakMaxDbtp) };

    // From here on a failing check does not return but overwrites `error`, so the last failure is
    // the one reported. With "--shard 0/4 --summary-dir out" and no manifest, the shard message is
    // set first and then replaced by the one about --summary-dir. Moving a check therefore changes
    // which message the user sees.
    juce::String error;
    // Without this check, "-o song.wav" and nothing else would be taken as a request for the demo
    // programme with song.wav as its output.
    if (o.inputs.isEmpty() && o.manifest.isEmpty() && o.mixStems.isEmpty() && isAudioFile (o.output))
        error = "-o " + o.output + ": the value is an audio file and there is no input; did -o take your input as its output?";
    // The conditional yields a plain C string, and two of those cannot be added; making the second
    // part a juce::String lets the joining work.
    if (o.manifest.isEmpty() && (o.shard.isNotEmpty() || o.shardCount.isNotEmpty()))
        error = (o.shard.isNotEmpty() ? "--shard" : "--shard-count") + juce::String (" needs --manifest");
    if (o.reportHtmlPath.isNotEmpty() && checkPagePlace (o).isNotEmpty())
        error = checkPagePlace (o);
    // Merging is exempt, because there the manifest serves to find jobs that no summary mentions
    // and the page is the catalogue's index.
    if (o.manifest.isNotEmpty() && o.mergeReports.isEmpty() && o.reportHtmlPath.isNotEmpty())
        error = "--report-html with --manifest: the catalogue's pages come from --merge-reports DIR --report-html INDEX.html";
    if (o.manifest.isEmpty() && o.summaryDir.isNotEmpty())
        error = "--summary-dir needs --manifest";
    if (o.adm && o.format == SampleFormat::float32)
        error = "--adm writes an ADM BWF master in 16- or 24-bit PCM; --bits 32f cannot be one";
    if (o.admProfile == AdmProfile::atmosMaster)
    {
        // Passes when --bits is absent, the default being 24-bit, and also for an explicit "--bits
        // 24"; 16 and 32f are refused.
        if (o.format != SampleFormat::int24)
            error = "--adm-profile atmos writes 24-bit PCM, the only depth the profile and the stores take; drop --bits";
        // Changes the options rather than checking them: without --rate the profile takes the
        // first entry of `resampleRates`, so the order of that list matters. A rate given by the
        // user, such as 96000, is kept.
        if (! o.outputRate.has_value())
            o.outputRate = resampleRates[0];
    }
    if (o.reference.isNotEmpty() && o.mixStems.isEmpty())
        error = "--reference compares a mix's stems with their stereo master; it needs --mix-stems";
    if (o.mixStems.isNotEmpty())
    {
        // A chain, so one of these conflicts is reported even when several apply; the earliest in
        // the chain wins.
        if (! o.inputs.isEmpty())
            error = "--mix-stems renders one song from its stems; give no other input (" + o.inputs[0] + ")";
        else if (o.manifest.isNotEmpty())
            error = "--mix-stems and --manifest: a manifest's lines name their own inputs";
        else if (o.stems)
            error = "--stems writes the direct, ambience and LFE files of one input; with --mix-stems the stems' roles decide what becomes objects";
        else if (! o.objectPositionsGiven.isEmpty())
            error = "--object-position places one input's stems; with --mix-stems a list file places each stem's objects (direct, ambience columns)";
    }
    // A mix is left out because the chain above has already set its own message, which this more
    // general one would overwrite. `adm` is also true through --adm-profile, so "--adm-profile
    // atmos --stems" is enough here.
    if (! o.objectPositionsGiven.isEmpty() && ! (o.adm && o.stems) && o.mixStems.isEmpty())
        error = "--object-position places the stems as objects in an ADM master; it needs --adm and --stems";
    return error;
}
} // namespace

// Reads the arguments from left to right and stops at the first one that is wrong. On an error the
// options hold whatever was read before it, so a caller must look at `error` before using them.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine parsed;
    OptionTarget target { parsed.options, {}, {} };
    bool onlyInputsFollow = false;
    // Holds table rows rather than names, so "-o a.wav --output b.wav" counts as the same option
    // given twice.
    std::set<const Option*> given;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // A lone "-" is taken as an input and not as an option.
        if (onlyInputsFollow || ! arg.startsWith ("-") || arg == "-")
        {
            parsed.options.inputs.add (arg);
            continue;
        }
        if (arg == "--")
        {
            onlyInputsFollow = true;
            continue;
        }

        // Options written --name=value are split here; the rest take the next argument.
        const bool hasInlineValue = arg.startsWith ("--") && arg.containsChar ('=');
        // Splitting applies to names that begin with "--"; "-o=x.wav" is looked up whole and is
        // reported as unknown. The first "=" is the divider, so "--set=lfeGain=-3" gives the name
        // "--set" and the value "lfeGain=-3".
        const auto name = hasInlineValue ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const auto* option = findOption (name);
        if (option == nullptr)
        {
            parsed.error = "unknown option " + name + " (see --help)";
            return parsed;
        }
        if (option->flag != nullptr)
        {
            // "--stems=no" would otherwise switch the stems on, since the text after the "=" would
            // go unread.
            if (hasInlineValue)
            {
                parsed.error = name + " takes no value";
                return parsed;
            }
            parsed.options.*(option->flag) = true;
            continue;
        }
        // insert reports false in `second` when the row is already in the set. Without this test a
        // later value would silently replace the earlier one. Repeatable options are tested first
        // and do not enter the set.
        if (! option->repeatable && ! given.insert (option).second)
        {
            parsed.error = name + " is given twice; give it once";
            return parsed;
        }
        // Must come before the value is fetched below, which reads the argument at i + 1.
        // "--report=" does not stop here: it has a value, an empty one, which its handler judges.
        if (! hasInlineValue && i + 1 >= arguments.size())
        {
            parsed.error = name + " needs a value";
            return parsed;
        }
        // ++i consumes the next argument, so the loop does not meet it again as an input or an
        // option.
        const auto value = hasInlineValue ? arg.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];
        // A value joined with "=" skips this test, as there is no doubt which option it belongs
        // to; "--output=-take.wav" is the way to pass such a name.
        if (const auto error = hasInlineValue ? juce::String() : checkSeparateValue (name, value); error.isNotEmpty())
        {
            parsed.error = error;
            return parsed;
        }
        if (const auto error = option->takeValue (target, name, value); error.isNotEmpty())
        {
            parsed.error = error;
            return parsed;
        }
    }

    // Runs after the loop because it needs the whole line: inputs and related options may come
    // after the ones they are checked against.
    parsed.error = checkCombination (target);
    return parsed;
}

juce::String usageText()
{
    // A raw string ends at the first closing bracket directly followed by a double quote, so the
    // help text must not contain that pair. It is closed and reopened around JucePlugin_Name,
    // which must be a string literal for the compiler to join the pieces. Limits, choices and
    // defaults quoted here are copies: change them together with the table and its handlers.
    return R"(Usage: halvane-upmix [INPUT...] [-o OUTPUT] [options]

Upmixes stereo or mono files (WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis, Opus, MP3, CAF; any
sample rate) to a 7.1.4 bed (one 12-channel WAV: FL FR FC LFE BL BR SL SR TFL TFR TBL TBR)
with )" JucePlugin_Name R"(, exactly as the plug-in renders them in a DAW with the same
settings. With no INPUT it renders a built-in 20-second demo programme to
halvane-demo-714.wav in the current folder.

Output:
  -o, --output PATH     the output file for one input, the output folder for several
                        (default: beside each input; see File naming)
  --bits 16|24|32f      sample format (default 24-bit integer)
  --stems               also write the direct, ambience and LFE stems (NAME-direct.wav,
                        NAME-ambience.wav, NAME-lfe.wav), rendered with the stem buses active:
                        bed plus stems add up to the full render
  --adm                 write the bed as an ADM BWF master (ITU-R BS.2088 BW64 with chna and
                        axml; 24-bit unless --bits 16): the bed is the ITU 7.1.4 (4+7+0)
                        DirectSpeakers layout; with --stems in Stem mode "Complementary
                        Object" the stems are objects in the same file (17 tracks: direct and
                        ambience as Objects, the LFE stem on the LFE), in "Full 7.1.4 Bed"
                        they stay separate files. Any ADM renderer plays the whole programme
                        exactly once. With --loudness (or a target) the programme carries
                        its loudness (ITU-R BS.1770)
  --object-position NAME=AZIMUTH,ELEVATION
                        where a stem object plays (NAME: direct or ambience), in degrees,
                        azimuth positive to the left as ADM counts: the left channel's
                        position, the right channel mirrored. Defaults: where the bed plays
                        each component, direct=30,0 (the fronts) and ambience=110,0
                        (between the sides and the backs)
  --adm-profile atmos   write a master for the stores instead: ADM BWF to the Dolby Atmos
                        Master ADM Profile, 24-bit, 48 kHz (or --rate 96000). The ear-level
                        channels are a 7.1 bed (tracks 1-8: L R C LFE Lss Rss Lrs Rrs), the
                        four heights static objects (tracks 9-12); with --stems the direct
                        and ambience stems are four mono objects (tracks 13-16) and the LFE
                        stays in the bed. The master is measured as it is written and not
                        written when the stores would refuse it: integrated loudness above
                        -18 LKFS or true peak above -1 dBTP (--loudness-target meets them)
  --mix-stems FOLDER|LIST.csv
                        render one song from its mix's stems (the input Apple Music asks
                        for, in place of INPUT): every audio file of FOLDER, or the files a
                        CSV list names (header "file[,role][,preset][,direct][,ambience]
                        [,ID...]", positions AZIMUTH/ELEVATION), mono or stereo, of one
                        rate and one length. Each stem has its own processor with its
                        role's settings (from its name: VOX, BV, DRUMS, BASS, KEYS, GTR,
                        STR, FX/VERB, ...; see the manual), then --preset/--set, then its
                        list line; the beds are summed, and in an ADM master a lead vocal
                        or a solo adds its direct and ambience as objects. Writes
                        FOLDER-714.wav (LIST-714.wav) beside it; the summary gives each
                        stem's role
  --reference MASTER    with --mix-stems: the stereo master the stems were mixed into, of the
                        same duration (any rate; it is resampled to the render's). The
                        summary gives the stems' sum against it, the null residual in dB after
                        the one gain that matches them best, and warns above -12 dB
  --rate 48000|96000    resample the input to this rate before the upmix (libsoxr at its
                        very high quality, its delay compensated: no sample added or lost);
                        default: the input's own rate
  -f, --force           overwrite existing output files (never an input: no output, report
                        or page may name an input or another output, through links too)
  --report FILE.json    write the QC summary with a per-second timeline as JSON
  --report-html FILE.html|FOLDER/
                        write the QC summary as a page that opens offline: the verdict,
                        per-second plots with their pass limits, peaks per channel, the
                        settings and loudness; for several inputs, or a FOLDER (one that
                        exists, or a name ending in "/"), one page per input in it, named
                        after the input (INPUT.wav.html; inputs of one name in two folders
                        add a hash of their path)
  --loudness            also measure loudness (BS.1770-4: integrated, range, maximum
                        momentary and short-term) and true peak of the input and the bed,
                        in the summary and the report; costs several times the render
  --loudness-target LUFS
                        scale the bed and every stem by one gain so that the bed's
                        integrated loudness (BS.1770-4) reaches LUFS; renders twice
                        (measure, then write), measuring as --loudness. No limiter: a file whose true peak would
                        exceed --true-peak-max fails, with the highest target that fits
  --true-peak-max DBTP  the true-peak limit for --loudness-target (default -1.0 dBTP)

Settings:
  --preset NAME|INDEX   apply a factory preset (see --list-presets)
  --set ID=VALUE        set a parameter in its own units, as a choice name, or on/off
                        (see --list-parameters); applied after the preset, in order
  --monitor MODE        render a monitor mode: "7.1.4 Bed" (default), "ITU Downmix",
                        "Exact Source" or "Binaural"; other than the bed, a stereo file
  --list-parameters     list every parameter: ID, name, range, default, choices
  --list-presets        list the factory presets

Catalogues:
  --manifest FILE.csv   render the jobs of a CSV manifest, one a line after the header
                        "input,output[,preset][,ID...]" (ID: a parameter, values as for --set;
                        an empty cell keeps the command line's setting). Relative paths are
                        relative to the manifest's folder. Any malformed line: nothing renders.
                        A job is skipped when its output's report OUTPUT.json records the same
                        input (size and SHA-256), settings and program version (--force renders
                        it again); other outputs are replaced. The report is written after the
                        output, each atomically, so a worker stopped at any moment can restart
  --summary-dir DIR     append one JSON line per job (status, timings, QC verdict) to
                        DIR/summary-INDEX-of-COUNT.jsonl
  --merge-reports DIR   combine the summaries in DIR into one catalogue report: counts,
                        failures with their causes, QC warnings, audio hours, render time
                        (with --report FILE.json also as JSON; with --manifest FILE.csv also
                        the jobs that no summary mentions; with --report-html INDEX.html an
                        index page of every job, failures first, and each job's page from
                        its OUTPUT.json in the folder INDEX-jobs beside it; FOLDER/ for
                        FOLDER/index.html)
  --shard INDEX/COUNT   render only the lines whose line number modulo COUNT is INDEX.
                        Without it the shard comes from the scheduler: JOB_COMPLETION_INDEX
                        (Kubernetes Indexed Job) with the count from --shard-count N or
                        HALVANE_SHARD_COUNT; else SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN,
                        SLURM_ARRAY_TASK_STEP and SLURM_ARRAY_TASK_COUNT (Slurm job array)

Running:
  -j, --jobs N          files rendered at once (default: one per core)
  -q, --quiet           no progress bar (it is shown only on a terminal anyway)
  -h, --help            this text
  --version             the program's version
  --                    every argument after it is an input, even one that starts with -
  An option that takes a value is given once (--set and --object-position may repeat). A
  value that begins with - is taken only as a number (--loudness-target -18) or written
  --name=VALUE; a file whose name begins with - is ./-NAME.

File naming:
  The bed of INPUT.wav (or .aif, .aiff, .flac) is INPUT-714.wav, written beside the input
  or into the folder that -o names. A monitor mode other than the bed names the file
  INPUT-itu-downmix.wav, INPUT-source.wav or INPUT-binaural.wav. -o names the output file
  itself when there is one input; it names a folder (created if missing) when there are
  several inputs, when it is an existing folder, or when it ends in "/". With --stems the
  bed BED.wav takes BED-direct.wav, BED-ambience.wav and BED-lfe.wav beside it. Files are
  written under a temporary name and renamed when complete. Past 4 GiB a file is RF64
  (an ADM master BW64).

Examples:
  halvane-upmix song.wav
                        one file: writes song-714.wav beside song.wav
  halvane-upmix -o upmix/ album/*.flac
                        a folder of files: one 7.1.4 file per input in upmix/
  halvane-upmix --stems -o song-bed.wav song.wav
                        stems: song-bed.wav plus song-bed-direct.wav,
                        song-bed-ambience.wav and song-bed-lfe.wav
  halvane-upmix --preset "Wide Cinematic" --set lfeGain=-3 song.wav
                        a factory preset, then one parameter changed
  halvane-upmix --report song-qc.json --bits 32f song.wav
                        a 32-bit float render and its QC report as JSON
  halvane-upmix --adm --stems --loudness song.wav
                        an ADM BWF master: the bed and the three stem objects in
                        song-714.wav, with the programme's loudness
  halvane-upmix --adm-profile atmos --loudness-target -18 song.wav
                        a master for the stores from a 44.1 kHz song: 48 kHz, 24-bit,
                        at the stores' loudness ceiling
  halvane-upmix --mix-stems song-stems/ --adm-profile atmos --loudness-target -18
                        a master for the stores from the song's stems: song-stems-714.wav

Exit status:
  0    every file rendered
  1    a file failed (the others are still rendered)
  2    a command-line error; nothing was rendered
  130  interrupted (Ctrl-C or SIGTERM); unfinished files are not written
  A failed or interrupted render leaves no output file.
)";
}
} // namespace hvup::render
