// The sidecar report kept beside a manifest job's output: what it was made from and with which
// settings, so that a later run can tell a finished job from one that must render again.
#pragma once

#include "renderer/cli/ReportFormat.h"

namespace hvup::render
{
/** What identifies the input a render was made from. */
struct InputFingerprint
{
    juce::int64 sizeBytes = -1;
    juce::String sha256; // of the whole file, lower-case hex
};

/** Reads the whole file; false with `error` set when it cannot be read. */
bool fingerprintInput (const juce::File& input, InputFingerprint& fingerprint, juce::String& error);

/** The same for a request's input: its one file or, for a mix's stems, every stem and the list
    file that names them (their sizes added; the SHA-256 of each file's name, size and SHA-256 in
    the set's order), so that replacing, adding or removing one stem renders the song again. */
bool fingerprintInput (const RenderRequest& request, InputFingerprint& fingerprint, juce::String& error);

/** A digest of everything that decides the rendered samples: sample format, stems, monitor, the
    ADM master and its object positions, and the exact value of every parameter (`parameterIds`
    in the processor's order). */
juce::String settingsFingerprint (const juce::StringArray& parameterIds, const RenderRequest& request);

/** The report kept beside an output: OUTPUT.json (song.wav -> song.wav.json). */
juce::File sidecarFor (const juce::File& output);

/** What a sidecar says about the render it describes. */
struct SidecarRecord
{
    juce::String renderedAt;    // ISO 8601 with milliseconds and the zone
    double renderSeconds = 0.0; // wall time of the render
    double audioSeconds = 0.0;
    juce::String verdict;
    bool qcPass = true;
    juce::StringArray warnings;
};

/** True when the outputs of `request` exist with the sizes their sidecar records and the sidecar
    records this program version, `settings` and the input's size and content (the input is only
    hashed once everything cheaper matches). Its paths are read relative to `manifestFolder`. */
bool isUpToDate (const RenderRequest& request, const juce::String& settings, const juce::File& manifestFolder, SidecarRecord& record);

/** Writes the sidecar of a finished render atomically (a temporary file renamed into place, after
    the outputs are in place), its input and output paths relative to `manifestFolder`. */
bool writeSidecar (const FileReport& report, const InputFingerprint& input, const juce::String& settings, double renderSeconds,
                   const juce::File& manifestFolder, juce::String& error);
} // namespace hvup::render
