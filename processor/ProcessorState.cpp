// The stored state block and the A/B slots. Every operation here takes slotLock: the
// editor switches slots on the message thread while a host may save or restore on its own.
// Parameter changes reach the host with the lock released.
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "StateBlock.h"

#include <cmath>

namespace
{
const juce::Identifier uiExpandedKey { "uiExpanded" };
const juce::Identifier valueKey { "value" };

void removeChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

/** A parameter entry whose value is not a finite number would carry NaN or an infinity into
    the parameter; it keeps the parameter's current value instead. (Leaving the entry out
    would not do: the framework resets a parameter that a state does not mention.) */
void keepCurrentForNonFiniteValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idKey { "id" };
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer (valueKey);
        if (value == nullptr || std::isfinite (static_cast<double> (*value)))
            continue;
        if (const auto* current = parameters.getRawParameterValue (child.getProperty (idKey).toString()))
            child.setProperty (valueKey, current->load(), nullptr);
        else
            child.removeProperty (valueKey, nullptr);
    }
}
} // namespace

void BrellwickHalvaneUpmixProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (slotLock);

    auto state = parameters.copyState();
    removeChildrenNamed (state, SettingsSlots::treeType);

    // The active slot always matches the values being saved.
    slots.captureActive (parameters);
    showWritesInFlight (state);
    state.appendChild (slots.toValueTree(), nullptr);
    state.setProperty (uiExpandedKey, uiExpanded.load(), nullptr);

    hvup::writeStateBlock (state, destData);
}

void BrellwickHalvaneUpmixProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = hvup::readStateBlock (data, sizeInBytes);
    const auto stateType = parameters.state.getType();
    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.isValid() || hvup::hasRepeatedPropertyNames (restored) || hvup::hasOversizedExponent (restored))
        return;
    if (! restored.hasType (stateType))
    {
        // The root matches without regard to case; the tree keeps the one spelling we write.
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (restored, nullptr);
        restored = renamed;
    }

    ParameterWrites restoring;
    int batch = 0;
    {
        const juce::ScopedLock lock (slotLock);

        const auto ab = restored.getChildWithName (SettingsSlots::treeType).createCopy();
        uiExpanded = static_cast<bool> (restored.getProperty (uiExpandedKey, false));
        removeChildrenNamed (restored, SettingsSlots::treeType);
        keepCurrentForNonFiniteValues (restored, parameters);

        if (ab.isValid())
            slots.restoreFrom (ab);
        else
            slots.invalidateAll();

        // The framework's restore below tells the host of each change itself; these copies
        // only let a state saved meanwhile show the restored values.
        for (const auto& child : restored)
            if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
                if (const auto* value = child.getPropertyPointer (valueKey))
                    restoring.push_back ({ parameter, parameter->convertTo0to1 (static_cast<float> (static_cast<double> (*value))), false });
        batch = holdInFlight (restoring);
    }

    parameters.replaceState (restored);

    const juce::ScopedLock lock (slotLock);
    writesInFlight.erase (batch);
    slots.captureActive (parameters);
    // The restored settings keep their stored values: the watcher must not apply the
    // restored preset over them.
    syncLastPresetIndex();

    // While blocks may run, the audio thread alone writes the engine's settings; its next
    // block takes them from the restored parameters.
    if (! processingMayRun)
        refreshEngine();
}

void BrellwickHalvaneUpmixProcessor::selectSlot (int index)
{
    ParameterWrites recall;
    int batch = 0;
    {
        const juce::ScopedLock lock (slotLock);
        const int before = slots.getActive();
        recall = slots.selectSlot (parameters, index);
        if (slots.getActive() == before)
            return;
        batch = holdInFlight (recall);
    }
    sendInFlight (recall, batch, true);
}

void BrellwickHalvaneUpmixProcessor::copyActiveToOther()
{
    const juce::ScopedLock lock (slotLock);
    slots.copyActiveToOther (parameters);
}

int BrellwickHalvaneUpmixProcessor::getActiveSlot() const
{
    const juce::ScopedLock lock (slotLock);
    return slots.getActive();
}

SettingsSlots BrellwickHalvaneUpmixProcessor::getSettingsSlots() const
{
    const juce::ScopedLock lock (slotLock);
    return slots;
}

void BrellwickHalvaneUpmixProcessor::syncLastPresetIndex()
{
    lastPresetIndex = static_cast<int> (hvup::readRawParameter (parameters, hvup::ids::preset));
}
