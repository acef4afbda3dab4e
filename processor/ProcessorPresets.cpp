// The factory-preset watcher, the host-notifying parameter writes it makes, and how writes
// gathered under the slot lock reach the host.
#include "FactoryPresets.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <cmath>

void BrellwickHalvaneUpmixProcessor::timerCallback()
{
    ParameterWrites writes;
    int batch = 0;
    {
        const juce::ScopedLock lock (slotLock);
        // A recall or restore still on its way sets `preset` itself; the watcher looks again
        // once it has arrived.
        if (! writesInFlight.empty())
            return;

        const int index = static_cast<int> (hvup::readRawParameter (parameters, hvup::ids::preset));
        if (index == lastPresetIndex)
            return;

        lastPresetIndex = index;
        // "Custom" (and anything outside the table) leaves every parameter as it is.
        writes = factoryPresetWrites (index);
        batch = holdInFlight (writes);
    }
    sendInFlight (writes, batch, false);
}

void BrellwickHalvaneUpmixProcessor::applyFactoryPreset (int index)
{
    ParameterWrites writes;
    int batch = 0;
    {
        const juce::ScopedLock lock (slotLock);
        writes = factoryPresetWrites (index);
        batch = holdInFlight (writes);
    }
    sendInFlight (writes, batch, false);
}

ParameterWrites BrellwickHalvaneUpmixProcessor::factoryPresetWrites (int index)
{
    ParameterWrites writes;
    if (index < 1 || index > hvup::numFactoryPresets)
        return writes;
    for (const auto& value : hvup::presetValues (hvup::factoryPresets[static_cast<size_t> (index - 1)]))
        if (const auto write = plainWrite (value.parameterId, value.plainValue))
            writes.push_back (*write);
    return writes;
}

void BrellwickHalvaneUpmixProcessor::setParameterPlain (const juce::String& parameterId, float plainValue)
{
    if (const auto write = plainWrite (parameterId, plainValue))
        sendToHost ({ *write });
}

std::optional<ParameterWrite> BrellwickHalvaneUpmixProcessor::plainWrite (const juce::String& parameterId, float plainValue)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return std::nullopt;

    const auto& range = parameter->getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, plainValue);
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (clamped));

    if (std::abs (normalised - parameter->getValue()) <= unchangedTolerance)
        return std::nullopt;
    return ParameterWrite { parameter, normalised, false };
}

int BrellwickHalvaneUpmixProcessor::holdInFlight (const ParameterWrites& writes)
{
    const int batch = nextWriteBatch++;
    if (! writes.empty())
        writesInFlight[batch] = writes;
    return batch;
}

void BrellwickHalvaneUpmixProcessor::sendInFlight (const ParameterWrites& writes, int batch, bool recalledPreset)
{
    sendToHost (writes);
    const juce::ScopedLock lock (slotLock);
    writesInFlight.erase (batch);
    // The recalled `preset` belongs to the recalled values, which may have been edited after
    // the preset was chosen: the watcher must not apply it over them.
    if (recalledPreset)
        syncLastPresetIndex();
}

void BrellwickHalvaneUpmixProcessor::showWritesInFlight (juce::ValueTree& state)
{
    // In the order they were gathered, so a later write to the same parameter wins.
    for (const auto& [batch, writes] : writesInFlight)
    {
        for (const auto& write : writes)
        {
            auto child = state.getChildWithProperty ("id", write.parameter->paramID);
            if (child.isValid())
                child.setProperty ("value", write.parameter->convertFrom0to1 (write.normalisedValue), nullptr);
            slots.setActiveEntry (write.parameter->paramID, write.normalisedValue);
        }
    }
}
