// The processor's settings for a render: presets, `--set` assignments and the parameter
// values that every render of a run starts from.
#pragma once

#include "processor/PluginProcessor.h"

#include <vector>

namespace hvup::render
{
/** One `--set ID=VALUE` (or `--monitor MODE`, which is `--set monitor=MODE`). */
struct Assignment
{
    juce::String id;
    juce::String value;
    juce::String asTyped; // for error messages
};

/** The value of every parameter of the processor, normalised, in the processor's
    parameter order: what a finished set of command-line settings amounts to, copied into
    each fresh processor that renders a file. */
using ParameterValues = std::vector<float>;

ParameterValues captureParameterValues (juce::AudioProcessor& processor);
void applyParameterValues (juce::AudioProcessor& processor, const ParameterValues& values);

/** ID, name, type, range with unit, default and choices of every parameter, one a line. */
juce::String listParameters (juce::AudioProcessor& processor);

/** Index, name and character of every factory preset, one a line. */
juce::String listPresets();

/** Finds a preset by name (any case) or index. Index 0 is "Custom", which changes nothing. */
bool findPreset (const juce::String& nameOrIndex, int& index, juce::String& error);

/** Applies factory preset `index` as choosing it in the plug-in does: the `preset` parameter
    takes the index and the processor writes the preset's values into its parameters. */
bool applyPreset (BrellwickHalvaneUpmixProcessor& processor, int index, juce::String& error);

/** Checks one `--set ID=VALUE` against the parameter and sets it. The value is in the
    parameter's own units (a number, optionally followed by its unit), a choice name or
    index, or on/off for a switch. Nothing is clamped: a value outside the range, an unknown
    ID or an unknown choice is an error naming the valid ones. */
bool applyAssignment (BrellwickHalvaneUpmixProcessor& processor, const Assignment& assignment, juce::String& error);

/** The current value text of every parameter, by ID, for the report. */
juce::StringPairArray describeSettings (juce::AudioProcessor& processor);

/** The name of every parameter as the plug-in shows it, by ID, for the QC page. */
juce::StringPairArray parameterNames (juce::AudioProcessor& processor);

/** A parameter's current value in its own units (a choice as its index); 0 for an unknown ID. */
float plainParameterValue (juce::AudioProcessor& processor, const juce::String& id);

/** The processor's current monitor choice as the engine's mode. */
engine::MonitorMode monitorMode (BrellwickHalvaneUpmixProcessor& processor);

/** The processor's current stem mode choice as the engine's mode. */
engine::StemMode stemMode (BrellwickHalvaneUpmixProcessor& processor);
} // namespace hvup::render
