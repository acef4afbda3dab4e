/*
 * Decides whether an earlier render can be kept, and writes the JSON record that makes this
 * decision possible. Two digests carry it: one of the input's bytes, one of a text that spells out
 * the settings. writeSidecar stores both with the output sizes and the report, and isUpToDate
 * later compares them with the present files and request. The two must therefore agree on key
 * names, on the order of outputs that filesOf gives and on paths relative to the manifest's
 * folder. A mismatch or an unreadable sidecar leads to a new render, not to an error.
 */
#include "renderer/catalogue/Sidecar.h"

#include "renderer/catalogue/CataloguePaths.h"
#include "renderer/cli/BatchRender.h"
#include "renderer/input/InputDescriptor.h"
#include "renderer/output/TextOutput.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <cstring>

namespace hvup::render
{
namespace
{
// Compares by position, which works because writeSidecar lists the outputs in filesOf order too.
// Lengths are checked and contents are not, so an output edited without a change of size still
// matches.
bool sameOutputs (const juce::var& recorded, const RenderTargets& targets, const juce::File& manifestFolder)
{
    const auto files = filesOf (targets);
    const auto* list = recorded.getArray();
    if (list == nullptr || list->size() != files.size())
        return false;
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& entry = list->getReference (i);
        if (recordedFile (entry["path"].toString(), manifestFolder) != files[i] || ! files[i].existsAsFile()
            || static_cast<juce::int64> (entry["sizeBytes"]) != files[i].getSize())
            return false;
    }
    return true;
}

/** The report entry as the sidecar keeps it: its file paths relative to `manifestFolder`, like
    the sidecar's own. */
juce::var reportInCatalogue (const FileReport& report, const juce::File& manifestFolder)
{
    auto json = fileReportJson (report);
    // Rewrites a path in place, since json shares the object behind the pointer. An absent object
    // or property is passed over, so a report without an "adm" part needs no special case.
    auto relative = [&] (juce::DynamicObject* object, const juce::Identifier& name) {
        if (object != nullptr && object->hasProperty (name))
            object->setProperty (name, recordedPath (juce::File (object->getProperty (name).toString()), manifestFolder));
    };
    relative (json.getDynamicObject(), "input");
    if (auto* outputs = json["outputs"].getDynamicObject())
        for (const auto* name : { "bed", "direct", "ambience", "lfe" })
            relative (outputs, name);
    relative (json["adm"].getDynamicObject(), "file");
    return json;
}
} // namespace

bool fingerprintInput (const juce::File& input, InputFingerprint& fingerprint, juce::String& error)
{
    // A pipe would block the open below; it is refused, as the render refuses it.
    if (! openRegularFile (input, error).isOpen())
        return false;
    // The check above used its own handle, so the file is opened again here and hashed from its
    // first byte.
    juce::FileInputStream stream (input);
    if (! stream.openedOk())
    {
        error = stream.getStatus().getErrorMessage();
        return false;
    }
    fingerprint.sizeBytes = stream.getTotalLength();
    fingerprint.sha256 = juce::SHA256 (stream).toHexString();
    return true;
}

bool fingerprintInput (const RenderRequest& request, InputFingerprint& fingerprint, juce::String& error)
{
    // A single file keeps the plain digest of its bytes; a mix gets a digest of a list, built
    // below.
    if (request.mixStems.empty())
        return fingerprintInput (request.input, fingerprint, error);
    juce::Array<juce::File> files;
    if (request.input.existsAsFile())
        files.add (request.input); // the list file
    for (const auto& stem : request.mixStems)
        files.add (stem.file);
    juce::String text;
    fingerprint.sizeBytes = 0;
    for (const auto& file : files)
    {
        InputFingerprint one;
        if (! fingerprintInput (file, one, error))
        {
            // The inner call does not add the name here, and with several files the message has to
            // say which one failed.
            error = file.getFullPathName() + ": " + error;
            return false;
        }
        fingerprint.sizeBytes += one.sizeBytes;
        // File names go in without their folders, so moving the whole set keeps the digest while
        // renaming or reordering a stem changes it. Stems of 100 and 200 bytes without a list file
        // give sizeBytes 300 and six lines of text.
        text << file.getFileName() << "\n"
             << one.sizeBytes << "\n"
             << one.sha256 << "\n";
    }
    fingerprint.sha256 = juce::SHA256 (text.toUTF8()).toHexString();
    return true;
}

// Builds one text of key=value parts and hashes it. Any change to a key, the order or the number
// format alters the digests, so existing sidecars stop matching and their songs render again.
juce::String settingsFingerprint (const juce::StringArray& parameterIds, const RenderRequest& request)
{
    // The exact bits of each value, so that no rounding in a printed form hides a change.
    juce::String text;
    // Enums go in as their integer values, so renumbering one changes the digests as well.
    text << "format=" << static_cast<int> (request.format) << ";stems=" << (request.targets.stems ? 1 : 0)
         << ";monitor=" << static_cast<int> (request.monitor);
    // A loudness target changes the written samples; measuring alone only adds to the report.
    if (request.normalisation.has_value())
        text << ";loudnessTarget=" << juce::String (request.normalisation->targetLufs, 6) << ";truePeakMax="
             << juce::String (request.normalisation->truePeakMaxDbtp, 6);
    text << ";loudness=" << (request.measureLoudness ? 1 : 0);
    // Only an ADM master adds to the text, so that the fingerprints of earlier renders hold.
    if (request.adm.has_value())
    {
        text << ";adm=1;stemObjects=" << (request.targets.stemObjects ? 1 : 0);
        // The positions carry no label of their own; their fixed order, direct then ambience,
        // tells them apart.
        for (const auto& position : { request.adm->positions.direct, request.adm->positions.ambience })
            text << ";position=" << juce::String (position.azimuth, 6) << "," << juce::String (position.elevation, 6);
        if (request.adm->profile == AdmProfile::atmosMaster)
            text << ";profile=atmos";
    }
    // Added only when a rate was asked for: 48000 gives ";rate=48000.0", and no request leaves the
    // text as it was.
    if (request.outputRate.has_value())
        text << ";rate=" << juce::String (*request.outputRate, 1);
    for (size_t i = 0; i < request.parameterValues.size(); ++i)
    {
        std::uint32_t bits = 0;
        // Copies the bit pattern instead of converting the number: a float of 1.0 appears as
        // 3f800000. Two values that would print alike still differ here.
        std::memcpy (&bits, &request.parameterValues[i], sizeof (bits));
        text << ";" << parameterIds[static_cast<int> (i)] << "=" << juce::String::toHexString (static_cast<juce::int64> (bits));
    }
    return juce::SHA256 (text.toUTF8()).toHexString();
}

juce::File sidecarFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileName() + ".json");
}

// Runs from cheap checks to costly ones and fills record only after the last has passed, so a
// false result leaves it untouched.
bool isUpToDate (const RenderRequest& request, const juce::String& settings, const juce::File& manifestFolder, SidecarRecord& record)
{
    // A missing or malformed sidecar parses to an empty value, whose "program" is not the expected
    // name, so the first comparison below rejects it.
    const auto sidecar = juce::JSON::parse (sidecarFor (request.targets.bed).loadFileAsString());
    const auto& input = sidecar["input"];
    if (sidecar["program"].toString() != "halvane-upmix" || sidecar["version"].toString() != JucePlugin_VersionString
        || sidecar["settingsSha256"].toString() != settings || recordedFile (input["path"].toString(), manifestFolder) != request.input
        || ! sameOutputs (sidecar["outputs"], request.targets, manifestFolder))
        return false;
    // Must add up the same files as fingerprintInput does for a request. A list file of 200 bytes
    // with stems of 1000 and 2000 gives 3200.
    juce::int64 size = request.mixStems.empty() || request.input.existsAsFile() ? request.input.getSize() : 0;
    for (const auto& stem : request.mixStems)
        size += stem.file.getSize();
    if (static_cast<juce::int64> (input["sizeBytes"]) != size)
        return false;

    // Reached only when the sizes agree, to catch an edit that kept the length. An input that
    // cannot be read counts as out of date, and its message is dropped.
    InputFingerprint now;
    juce::String ignored;
    if (! fingerprintInput (request, now, ignored) || now.sha256 != input["sha256"].toString())
        return false;

    const auto& report = sidecar["report"];
    const auto& summary = report["summary"];
    record.renderedAt = sidecar["renderedAt"].toString();
    record.renderSeconds = sidecar["renderSeconds"];
    // The floor of 1 avoids a division by zero when the report has no sample rate. 480000 samples
    // at 48000 give 10 seconds.
    record.audioSeconds = static_cast<double> (report["lengthSamples"]) / juce::jmax (1.0, static_cast<double> (report["sampleRate"]));
    record.verdict = summary["verdict"].toString();
    record.warnings.clear();
    if (const auto* warnings = summary["warnings"].getArray())
        for (const auto& w : *warnings)
            record.warnings.add (w.toString());
    // The pass flag follows from the absence of warnings, not from the verdict text.
    record.qcPass = record.warnings.isEmpty();
    return true;
}

// Call it once the outputs are in place, because their sizes are read from disk here and become
// what sameOutputs expects.
bool writeSidecar (const FileReport& report, const InputFingerprint& input, const juce::String& settings, double renderSeconds,
                   const juce::File& manifestFolder, juce::String& error)
{
    // A bare pointer until juce::var takes a reference in the last statement, so an early return
    // added in between would leak it.
    auto* root = new juce::DynamicObject();
    root->setProperty ("program", "halvane-upmix");
    root->setProperty ("version", JucePlugin_VersionString);

    auto* inputObject = new juce::DynamicObject();
    inputObject->setProperty ("path", recordedPath (juce::File (report.input), manifestFolder));
    inputObject->setProperty ("sizeBytes", input.sizeBytes);
    inputObject->setProperty ("sha256", input.sha256);
    root->setProperty ("input", inputObject);
    root->setProperty ("settingsSha256", settings);

    juce::Array<juce::var> outputs;
    for (const auto& file : filesOf (report.targets))
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("path", recordedPath (file, manifestFolder));
        o->setProperty ("sizeBytes", file.getSize());
        outputs.add (o);
    }
    root->setProperty ("outputs", outputs);
    root->setProperty ("renderedAt", juce::Time::getCurrentTime().toISO8601 (true));
    // Keeps three decimals: 12.34567 is stored as 12.346.
    root->setProperty ("renderSeconds", std::round (renderSeconds * 1000.0) / 1000.0);
    root->setProperty ("report", reportInCatalogue (report, manifestFolder));

    // The true lets the new sidecar replace the one from an earlier render.
    return writeTextFile (sidecarFor (report.targets.bed), juce::JSON::toString (juce::var (root), false, 6) + "\n", true, error);
}
} // namespace hvup::render
