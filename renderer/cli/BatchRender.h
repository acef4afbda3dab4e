// A plain run: every input of the command line, or the demo programme, rendered in parallel,
// with the progress bar, the QC summaries and the JSON report.
#pragma once

#include "renderer/cli/CommandLine.h"
#include "renderer/cli/MixStemInput.h"
#include "renderer/render/ParameterSettings.h"
#include "renderer/render/RenderJob.h"

namespace hvup::render
{
/** Renders every input of the command line (or the demo programme when there is none)
    with the given parameter values, in parallel, and prints the QC summaries. With
    `stemObjects` the stems are objects in each ADM master; with `mix`, the one song made from
    a mix's stems. Returns the process exit status: 0 when every file rendered, 1 when one
    failed, 130 when interrupted. */
int renderAll (const CommandLine& options, const ParameterValues& values, engine::MonitorMode monitor, bool stemObjects,
               const MixStemInput* mix = nullptr);

/** The files a render to `bed` writes: the bed, and with `stems` NAME-direct.wav,
    NAME-ambience.wav and NAME-lfe.wav beside it, unless they are `stemObjects` in the bed's
    ADM master. */
RenderTargets targetsFor (const juce::File& bed, bool stems, bool stemObjects = false);

/** The ADM part of a render request: none without --adm. */
std::optional<AdmRequest> admRequestFor (const CommandLine& options);

/** Every file of a render's targets: the bed, then the stems when there are any. */
juce::Array<juce::File> filesOf (const RenderTargets& targets);
} // namespace hvup::render
