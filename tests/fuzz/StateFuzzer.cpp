// libFuzzer target: any bytes handed to setStateInformation. Besides the sanitizers' own
// checks it traps when a restore leaves a parameter outside 0..1, when a saved state does not
// restore to itself, or when a slot switch after the restore does either.
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
BrellwickHalvaneUpmixProcessor& processor()
{
    // One instance for the whole run, as a host keeps one while it loads project after project.
    static auto* instance = new BrellwickHalvaneUpmixProcessor();
    return *instance;
}

void requireParametersInRange (BrellwickHalvaneUpmixProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const float value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            __builtin_trap();
    }
}

void requireStateRestoresToItself (BrellwickHalvaneUpmixProcessor& p)
{
    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    p.getStateInformation (second);
    if (first != second)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never destroyed: libFuzzer ends the run with exit(), after the framework's own statics
    // are gone, so a shutdown then would free them twice.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& p = processor();
    p.setStateInformation (data, static_cast<int> (size));
    requireParametersInRange (p);
    requireStateRestoresToItself (p);

    p.selectSlot (1 - p.getActiveSlot());
    requireParametersInRange (p);
    requireStateRestoresToItself (p);
    return 0;
}
