// The factory-preset watcher and the host-notifying parameter writes it makes.
#include "FactoryPresets.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
// Values closer than this (normalised) are the same setting: nothing is sent to the host.
constexpr float unchangedTolerance = 1.0e-6f;
} // namespace

void BrellwickHalvaneUpmixProcessor::timerCallback()
{
    const juce::ScopedLock lock (slotLock);
    if (applyingPreset)
        return;

    const int index = static_cast<int> (hvup::readRawParameter (parameters, hvup::ids::preset));
    if (index == lastPresetIndex)
        return;

    lastPresetIndex = index;
    // "Custom" (and anything outside the table) leaves every parameter as it is.
    applyFactoryPreset (index);
}

void BrellwickHalvaneUpmixProcessor::applyFactoryPreset (int index)
{
    if (index < 1 || index > hvup::numFactoryPresets)
        return;

    const juce::ScopedLock lock (slotLock);
    applyingPreset = true;
    for (const auto& write : hvup::presetValues (hvup::factoryPresets[static_cast<size_t> (index - 1)]))
        setParameterPlain (write.parameterId, write.plainValue);
    applyingPreset = false;
}

void BrellwickHalvaneUpmixProcessor::setParameterPlain (const juce::String& parameterId, float plainValue)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, plainValue);
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (clamped));

    if (std::abs (normalised - parameter->getValue()) > unchangedTolerance)
        parameter->setValueNotifyingHost (normalised);
}
