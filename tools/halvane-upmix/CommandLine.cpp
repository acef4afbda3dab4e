/*
 * Turns the argument list into options in one pass from left to right, then checks the
 * combinations that depend on more than one option. Each recognised option stores a value or sets
 * a flag through two small helpers, and the first fault inside the pass ends it with a message in
 * error. Values are checked here only for their form, such as number ranges and bit depths;
 * presets, parameter IDs, monitor modes, shards and paths are kept as text. The usage text at the
 * end is written by hand and has to follow the parser.
 */
#include "CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace hvup::render
{
namespace
{
/** A plain decimal number such as -23 or -1.5, nothing else. */
bool parseNumber (const juce::String& text, double& value)
{
    const auto digits = text.trim().toStdString();
    char* end = nullptr;
    value = std::strtod (digits.c_str(), &end);
    // end must reach the end of the text, so "-1.5" passes while "-1.5dB" stops at the d and
    // fails. An empty text would also satisfy that comparison, with value 0, hence its own check;
    // isfinite turns away inf, nan and overflows such as 1e999.
    return ! digits.empty() && end == digits.c_str() + digits.size() && std::isfinite (value);
}

// Matches the spelling exactly, so "32" is refused, and leaves format as it was when it returns
// false.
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
} // namespace

// A fault is reported only through error, with options holding whatever was read before it, so a
// caller has to look at error first. When an option with a single value is repeated the last one
// counts, while inputs and assignments add up.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine parsed;
    auto& o = parsed.options;
    bool onlyInputsFollow = false;
    // Kept apart from the options until the pass is over, because the limit needs a target but may
    // be given before it.
    std::optional<double> targetLufs, truePeakMaxDbtp;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];

        // A lone "-" and an empty argument count as inputs too. After "--" the first condition
        // sends everything here, so "-- -x.wav" gives the input -x.wav.
        if (onlyInputsFollow || ! arg.startsWith ("-") || arg == "-")
        {
            o.inputs.add (arg);
            continue;
        }
        if (arg == "--")
        {
            onlyInputsFollow = true;
            continue;
        }

        // Options written --name=value are split here; the rest take the next argument.
        juce::String name = arg, inlineValue;
        bool hasInlineValue = false;
        // Only long options are split, at the first =, so "--set=lfeGain=-3" gives the name --set
        // and the value lfeGain=-3. A short form such as "-o=a.wav" stays whole and ends as an
        // unknown option.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            name = arg.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Writes the option's value into the caller's string, or sets error and returns false. An
        // inline value may be empty, as in "--preset=", and still counts as given.
        auto takeValue = [&] (juce::String& value) -> bool {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size())
            {
                parsed.error = name + " needs a value";
                return false;
            }
            // Advancing the loop's own index keeps the value from being parsed again as an
            // argument. It is taken even when it starts with -, which lets "--loudness-target -23"
            // work but also makes "--preset --stems" take --stems as the preset.
            value = arguments[++i];
            return true;
        };

        // Refuses "--stems=no" rather than ignoring the text after the =, and can only switch a
        // flag on.
        auto flag = [&] (bool& target) -> bool {
            if (hasInlineValue)
            {
                parsed.error = name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };

        juce::String value;
        if (name == "-o" || name == "--output")
        {
            if (! takeValue (o.output))
                return parsed;
        }
        else if (name == "--bits")
        {
            if (! takeValue (value))
                return parsed;
            if (! parseBits (value, o.format))
            {
                parsed.error = "--bits " + value + ": unknown bit depth; valid: 16, 24, 32f";
                return parsed;
            }
        }
        else if (name == "--stems")
        {
            if (! flag (o.stems))
                return parsed;
        }
        else if (name == "--loudness")
        {
            if (! flag (o.measureLoudness))
                return parsed;
        }
        else if (name == "--preset")
        {
            if (! takeValue (o.preset))
                return parsed;
        }
        else if (name == "--set")
        {
            if (! takeValue (value))
                return parsed;
            // The = has to be present and not first, so at least one character stands before it;
            // "lfeGain=" passes with an empty value.
            if (! value.containsChar ('=') || value.startsWithChar ('='))
            {
                parsed.error = "--set " + value + ": expected ID=VALUE";
                return parsed;
            }
            // Splitting at the first = leaves any later one in the value, so "a=b=c" gives the ID
            // a and the value b=c.
            o.assignments.add ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                 value.fromFirstOccurrenceOf ("=", false, false).trim(),
                                 "--set " + value });
        }
        else if (name == "--monitor")
        {
            if (! takeValue (value))
                return parsed;
            // The mode becomes an ordinary assignment to the ID monitor, in the same list as
            // --set, so both keep their order on the command line.
            o.assignments.add ({ "monitor", value.trim(), "--monitor " + value });
        }
        else if (name == "--jobs" || name == "-j")
        {
            if (! takeValue (value))
                return parsed;
            // containsOnly is true for an empty text, hence the separate check. The limit of four
            // characters sets the upper bound of 9999 and keeps getIntValue far from overflow; it
            // also refuses "00008".
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.length() > 4)
            {
                parsed.error = "--jobs " + value + ": expected a whole number from 1 to 9999";
                return parsed;
            }
            o.jobs = value.getIntValue();
        }
        else if (name == "--report")
        {
            if (! takeValue (o.reportPath))
                return parsed;
            // Only "--report=" or an empty argument gets here, since a missing value has already
            // failed in takeValue.
            if (o.reportPath.isEmpty())
            {
                parsed.error = "--report needs a file name";
                return parsed;
            }
        }
        else if (name == "--loudness-target" || name == "--true-peak-max")
        {
            if (! takeValue (value))
                return parsed;
            double number = 0.0;
            if (! parseNumber (value, number))
            {
                parsed.error = name + " " + value + ": not a number";
                return parsed;
            }
            if (name == "--loudness-target")
            {
                // parseNumber has already refused nan, which would slip through both comparisons.
                // The bounds themselves are allowed: 0 and -70 pass, 0.1 does not.
                if (number > 0.0 || number < -70.0)
                {
                    parsed.error = "--loudness-target " + value + ": out of range (-70 to 0 LUFS)";
                    return parsed;
                }
                targetLufs = number;
            }
            else
            {
                if (number > 6.0 || number < -60.0)
                {
                    parsed.error = "--true-peak-max " + value + ": out of range (-60 to 6 dBTP)";
                    return parsed;
                }
                truePeakMaxDbtp = number;
            }
        }
        else if (name == "--manifest" || name == "--shard" || name == "--shard-count")
        {
            // The conditional picks one of the option strings itself, not a copy, so takeValue
            // writes straight into it. The shard texts are not interpreted here.
            if (! takeValue (name == "--manifest" ? o.manifest : (name == "--shard" ? o.shard : o.shardCount)))
                return parsed;
        }
        else if (name == "--summary-dir" || name == "--merge-reports")
        {
            if (! takeValue (name == "--summary-dir" ? o.summaryDir : o.mergeReports))
                return parsed;
        }
        else if (name == "--quiet" || name == "-q")
        {
            if (! flag (o.quiet))
                return parsed;
        }
        else if (name == "--force" || name == "-f")
        {
            if (! flag (o.force))
                return parsed;
        }
        else if (name == "--list-parameters")
        {
            if (! flag (o.listParameters))
                return parsed;
        }
        else if (name == "--list-presets")
        {
            if (! flag (o.listPresets))
                return parsed;
        }
        else if (name == "--help" || name == "-h")
        {
            // Help does not end the pass, so a fault in a later argument still sets error although
            // help is set.
            if (! flag (o.help))
                return parsed;
        }
        else if (name == "--version")
        {
            if (! flag (o.version))
                return parsed;
        }
        else
        {
            parsed.error = "unknown option " + name + " (see --help)";
            return parsed;
        }
    }

    if (truePeakMaxDbtp.has_value() && ! targetLufs.has_value())
    {
        parsed.error = "--true-peak-max applies with --loudness-target only";
        return parsed;
    }
    // Without --true-peak-max the limit is that of a default NormalisationRequest, so the parser
    // holds no copy of it; the usage text quotes it by hand.
    if (targetLufs.has_value())
        o.normalisation = NormalisationRequest { *targetLufs, truePeakMaxDbtp.value_or (NormalisationRequest().truePeakMaxDbtp) };

    if (o.output.isEmpty() && arguments.contains ("-o"))
        parsed.error = "-o needs a file or folder name";
    // This check and the next do not return, so if both fail the later message replaces this one.
    // The juce::String on the right is needed because two plain char pointers cannot be added.
    if (o.manifest.isEmpty() && (o.shard.isNotEmpty() || o.shardCount.isNotEmpty()))
        parsed.error = (o.shard.isNotEmpty() ? "--shard" : "--shard-count") + juce::String (" needs --manifest");
    if (o.manifest.isEmpty() && o.summaryDir.isNotEmpty())
        parsed.error = "--summary-dir needs --manifest";
    return parsed;
}

juce::String usageText()
{
    // The raw literals join with JucePlugin_Name at compile time, which works only while that
    // macro is a string literal. Quotes and brackets may be used freely in the text, but a closing
    // bracket directly followed by a double quote would end it.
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
  -f, --force           overwrite existing output files (never an input)
  --report FILE.json    write the QC summary with a per-second timeline as JSON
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
                        the jobs that no summary mentions)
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

File naming:
  The bed of INPUT.wav (or .aif, .aiff, .flac) is INPUT-714.wav, written beside the input
  or into the folder that -o names. A monitor mode other than the bed names the file
  INPUT-itu-downmix.wav, INPUT-source.wav or INPUT-binaural.wav. -o names the output file
  itself when there is one input; it names a folder (created if missing) when there are
  several inputs, when it is an existing folder, or when it ends in "/". With --stems the
  bed BED.wav takes BED-direct.wav, BED-ambience.wav and BED-lfe.wav beside it. Files are
  written under a temporary name and renamed when complete. Past 4 GiB a file is RF64.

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

Exit status:
  0    every file rendered
  1    a file failed (the others are still rendered)
  2    a command-line error; nothing was rendered
  130  interrupted (Ctrl-C or SIGTERM); unfinished files are not written
  A failed or interrupted render leaves no output file.
)";
}
} // namespace hvup::render
