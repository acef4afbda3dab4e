/*
 * Turns the song folder or list file named on the command line into stems ready to render, and
 * stops with one message at the first problem. readMixStemInput loads the set, then for each stem
 * picks a role, has settleStem work out the parameter values, and attaches the object positions.
 * The reference's length and the number of stems with objects are checked last, because both
 * checks need figures gathered from the stems. Errors about one stem open with placeOf, so that
 * the user can find the list line or the file.
 */
#include "renderer/cli/MixStemInput.h"

#include "renderer/input/MixStemSet.h"
#include "renderer/output/AtmosMaster.h"
#include "renderer/render/MixStemRoles.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
namespace
{
/** "AZIMUTH/ELEVATION" in degrees, as the list's direct and ambience columns give a position. */
bool parsePosition (const juce::String& text, ObjectPosition& position)
{
    const auto parts = juce::StringArray::fromTokens (text, "/", "");
    if (parts.size() != 2)
        return false;
    // getDoubleValue reads text that is no number as 0, so a word must be turned away here or it
    // would pass as a valid angle. "30/0" passes and gives azimuth 30, elevation 0.
    for (const auto& part : parts)
        if (part.trim().isEmpty() || ! part.trim().containsOnly ("+-.0123456789"))
            return false;
    // The range is tested on the stored values, so position is overwritten even when the result is
    // false; the caller then gives up the whole input.
    position = { parts[0].trim().getDoubleValue(), parts[1].trim().getDoubleValue() };
    return position.azimuth >= -180.0 && position.azimuth <= 180.0 && position.elevation >= -90.0 && position.elevation <= 90.0;
}

/** Where a list line is, or the stem's file for a stem found in a folder. */
juce::String placeOf (const MixStemSet& set, const MixStemFile& stem)
{
    return stem.lineNumber > 0 ? set.source.getFullPathName() + ":" + juce::String (stem.lineNumber) : stem.file.getFullPathName();
}

bool applyPresetNamed (BrellwickHalvaneUpmixProcessor& processor, const juce::String& name, juce::String& error)
{
    // The && stops at the first failure, so error holds the message of the step that failed.
    int index = 0;
    return findPreset (name, index, error) && applyPreset (processor, index, error);
}

/** The stem's settings, in the order readMixStemInput describes. */
bool settleStem (const CommandLine& options, const MixStemRole& role, const MixStemFile& stem, ParameterValues& values, juce::String& error)
{
    // A processor for each stem, so that the settings of one do not carry over to the next.
    BrellwickHalvaneUpmixProcessor processor;
    if (! applyPresetNamed (processor, role.presetName, error))
        return false;
    for (const auto* setting : role.assignments)
    {
        // Split at the first "=" only, so a value may itself contain one; the whole text goes
        // along as the last field.
        const juce::String text (setting);
        if (! applyAssignment (processor, { text.upToFirstOccurrenceOf ("=", false, false), text.fromFirstOccurrenceOf ("=", false, false), text }, error))
            return false;
    }
    if (options.preset.isNotEmpty() && ! applyPresetNamed (processor, options.preset, error))
        return false;
    for (const auto& assignment : options.assignments)
        if (! applyAssignment (processor, assignment, error))
            return false;
    // The list's preset comes before its parameter columns, so that the columns adjust that preset
    // instead of being replaced by it.
    if (stem.columns.containsKey ("preset") && ! applyPresetNamed (processor, stem.columns["preset"], error))
        return false;
    for (const auto& id : stem.columns.getAllKeys())
    {
        // These columns are not parameters: the preset is already applied, and readMixStemInput
        // reads the other three.
        if (id == "role" || id == "preset" || id == "direct" || id == "ambience")
            continue;
        const auto& value = stem.columns[id];
        if (! applyAssignment (processor, { id, value, id + "=" + value }, error))
            return false;
    }
    // Applied after the presets, --set and the columns, so that none of them can undo it.
    if (role.objects.has_value() && options.adm)
        for (const auto* setting : { "stemMode=Complementary Object", "excludeDirect=on", "excludeAmbience=on" })
        {
            const juce::String text (setting);
            if (! applyAssignment (processor, { text.upToFirstOccurrenceOf ("=", false, false), text.fromFirstOccurrenceOf ("=", false, false), text }, error))
                return false;
        }
    // Checked once all settings are in, since a preset or an assignment from any source may have
    // moved the monitor.
    if (monitorMode (processor) != engine::MonitorMode::bed)
    {
        error = "a stem renders with the monitor at \"7.1.4 Bed\"";
        return false;
    }
    values = captureParameterValues (processor);
    return true;
}

/** The stems' object names in the master: each stem's file name without its extension. */
juce::String objectName (const MixStemFile& stem)
{
    return stem.file.getFileNameWithoutExtension();
}
} // namespace

// On false, input may already hold the stems read before the error, so it is fit for use only when
// the result is true.
bool readMixStemInput (const CommandLine& options, MixStemInput& input, juce::String& error)
{
    const auto set = readMixStemSet (juce::File::getCurrentWorkingDirectory().getChildFile (options.mixStems));
    if (set.error.isNotEmpty())
    {
        error = set.error;
        return false;
    }
    input.source = set.source;
    input.name = set.name;
    input.ignored = set.ignored;
    // The first stem's length and rate stand for the whole song, so a set without an error must
    // hold at least one stem.
    input.lengthInSamples = set.stems.front().info.lengthInSamples;
    input.sampleRate = set.stems.front().info.sampleRate;

    juce::StringArray objectStems;
    for (const auto& stem : set.stems)
    {
        // The file name gives the role unless the list has a role column, which replaces it.
        const auto* role = &roleForStemName (stem.file.getFileNameWithoutExtension());
        if (stem.columns.containsKey ("role"))
        {
            role = findMixStemRole (stem.columns["role"]);
            if (role == nullptr)
            {
                error = placeOf (set, stem) + ": unknown role " + stem.columns["role"] + "; valid: " + mixStemRoleNames();
                return false;
            }
        }
        MixStem mixStem { stem.file, role->name, {}, std::nullopt };
        juce::String cause;
        if (! settleStem (options, *role, stem, mixStem.parameterValues, cause))
        {
            error = placeOf (set, stem) + ": " + cause;
            return false;
        }
        if (role->objects.has_value())
        {
            // The group starts from the role's own positions; a direct or ambience column replaces
            // just that one.
            StemObjectGroup group { objectName (stem).toStdString(), *role->objects };
            for (const auto& [column, position] : { std::pair { "direct", &group.positions.direct }, std::pair { "ambience", &group.positions.ambience } })
                if (stem.columns.containsKey (column) && ! parsePosition (stem.columns[column], *position))
                {
                    error = placeOf (set, stem) + ": " + column + " " + stem.columns[column]
                        + ": expected AZIMUTH/ELEVATION in degrees (azimuth -180 to 180, elevation -90 to 90), e.g. 30/0";
                    return false;
                }
            mixStem.objects = group;
            objectStems.add (stem.file.getFileName());
        }
        input.stems.push_back (std::move (mixStem));
    }

    if (options.reference.isNotEmpty())
    {
        // The master's duration is the stems': the same length at the same rate, or the length
        // that its rate gives.
        input.reference = juce::File::getCurrentWorkingDirectory().getChildFile (options.reference);
        InputInfo master;
        juce::String cause;
        if (! inspectInputFile (input.reference, master, cause))
        {
            error = "--reference " + input.reference.getFullPathName() + ": " + cause;
            return false;
        }
        // The master's length converted to the stems' rate, to the nearest sample: 960000 samples
        // at 96 kHz become 480000 at 48 kHz. The comparison below allows no difference.
        const auto atStemRate = std::llround (static_cast<double> (master.lengthInSamples) * input.sampleRate / master.sampleRate);
        if (atStemRate != input.lengthInSamples)
        {
            auto describe = [] (juce::int64 length, double rate) {
                return juce::String (static_cast<double> (length) / rate, 3) + " s (" + juce::String (length) + " samples at "
                    + juce::String (juce::roundToInt (rate)) + " Hz)";
            };
            error = "--reference " + input.reference.getFullPathName() + ": the master lasts " + describe (master.lengthInSamples, master.sampleRate)
                + ", the stems " + describe (input.lengthInSamples, input.sampleRate) + "; a master and its stems are of one length";
            return false;
        }
    }

    // The stores' profile: the four heights and four objects for each stem that has them.
    const int heights = 4, perStem = 4;
    // Both divisions round down and the tighter limit wins. With limits of 118 objects and 128
    // tracks, say, 114 / 4 gives 28 and 116 / 4 gives 29, so 28 stems would fit.
    const int fit = std::min ((atmosMaxObjects - heights) / perStem, (atmosMaxTracks - 8 - heights) / perStem);
    if (options.admProfile == AdmProfile::atmosMaster && objectStems.size() > fit)
    {
        // Leaves only the names past the limit, in the set's order, so fit plus the remaining size
        // is the full count again: with a fit of 28 and 30 such stems, 2 names stay and the
        // message counts 30.
        objectStems.removeRange (0, fit);
        error = set.source.getFullPathName() + ": " + juce::String (fit + objectStems.size()) + " stems have roles with objects, "
            + juce::String (heights + perStem * (fit + objectStems.size())) + " objects with the heights, more than the profile's "
            + juce::String (atmosMaxObjects) + "; these do not fit: " + objectStems.joinIntoString (", ") + " (give them a bed role in a list file)";
        return false;
    }
    return true;
}
} // namespace hvup::render
