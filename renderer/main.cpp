// halvane-upmix: renders stereo files to a 7.1.4 bed with the plug-in's own processor.
#include "renderer/cli/BatchRender.h"
#include "renderer/catalogue/CatalogueMerge.h"
#include "renderer/catalogue/CatalogueRender.h"
#include "renderer/cli/CommandLine.h"
#include "renderer/render/Interrupt.h"
#include "renderer/render/ParameterSettings.h"
#include "renderer/output/PendingOutput.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Returns 2 so that main can pass the result straight on as the exit status of a wrong command
// line.
int usageError (const juce::String& message)
{
    std::cerr << "halvane-upmix: " << message << std::endl;
    return 2;
}
} // namespace

// Goes from the cheapest request to the dearest: help, version and report merging return before
// JUCE is initialised, listings before any setting is applied, and renders come last.
int main (int argc, char* argv[])
{
    using namespace hvup::render;

    juce::StringArray arguments;
    // The arguments are taken as UTF-8, so that file names outside ASCII survive.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
        return usageError (parsed.error);
    const auto& options = parsed.options;

    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.version)
    {
        std::cout << "halvane-upmix " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    if (options.mergeReports.isNotEmpty())
        return mergeReports (options);

    // The processor's timers need a message manager, even though no message loop runs here.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installInterruptHandlers();
    PendingOutput::rememberUmask();

    // One processor on the main thread resolves the settings; each render then starts a
    // fresh processor from the resulting parameter values.
    BrellwickHalvaneUpmixProcessor reference;

    if (options.listParameters || options.listPresets)
    {
        // Both listings may be asked for in one run, so neither excludes the other.
        if (options.listParameters)
            std::cout << listParameters (reference);
        if (options.listPresets)
            std::cout << listPresets();
        return 0;
    }

    // This returns before the preset and assignments below are applied, so the catalogue gets the
    // reference processor as constructed.
    if (options.manifest.isNotEmpty())
        return renderCatalogue (options, reference);

    juce::String error;
    if (options.preset.isNotEmpty())
    {
        int index = 0;
        // The && chain matters: index is used only once findPreset has set it, and error holds the
        // cause from whichever step failed.
        if (! findPreset (options.preset, index, error) || ! applyPreset (reference, index, error))
            return usageError (error);
    }
    // Applied after the preset, so that single settings go on top of it.
    for (const auto& assignment : options.assignments)
        if (! applyAssignment (reference, assignment, error))
            return usageError (error);

    // Read only now, since the preset or an assignment may have changed the monitor.
    const auto monitor = monitorMode (reference);
    if (monitor != hvup::engine::MonitorMode::bed && options.stems)
        return usageError ("--stems needs the monitor at \"7.1.4 Bed\"; the other monitor modes silence the stems");
    if (monitor != hvup::engine::MonitorMode::bed && options.adm)
        return usageError ("--adm needs the monitor at \"7.1.4 Bed\"; an ADM master carries the 7.1.4 bed");
    // Stems become objects only when --adm and --stems are both given and the stem mode is the
    // complementary one. With the other mode, positions given for objects would have nothing to
    // place, so they are refused.
    const bool stemObjects = options.adm && options.stems && stemMode (reference) == hvup::engine::StemMode::complementaryObject;
    if (options.adm && options.stems && ! stemObjects && ! options.objectPositionsGiven.isEmpty())
        return usageError ("--object-position places stem objects, and with Stem mode \"Full 7.1.4 Bed\" the stems are separate files, not objects");

    if (options.mixStems.isNotEmpty())
    {
        if (monitor != hvup::engine::MonitorMode::bed)
            return usageError ("--mix-stems needs the monitor at \"7.1.4 Bed\"; the stems add up to one 7.1.4 master");
        MixStemInput mix;
        if (! readMixStemInput (options, mix, error))
            return usageError (error);
        // The mix is passed by address and lives until renderAll returns. Stem objects are off on
        // this path, whatever was worked out above.
        return renderAll (options, captureParameterValues (reference), monitor, false, &mix);
    }
    return renderAll (options, captureParameterValues (reference), monitor, stemObjects);
}
