/*
 * Keeps two sets of normalised parameter values and moves them between the live parameters, each
 * other and the stored tree. The active slot lags behind the live parameters until captureActive
 * refreshes it, so switching and copying both capture first. Nothing here changes a parameter:
 * selectSlot returns the writes for its caller to send. No lock is taken either, so the owner must
 * serialise the calls.
 */
#include "SettingsSlots.h"

#include <cmath>

namespace
{
const juce::Identifier slotType { "SLOT" };
const juce::Identifier activeKey { "active" };
const juce::Identifier indexKey { "index" };
const juce::Identifier validKey { "valid" };

// Keeps each index inside the arrays, even one from a stored state: 7 becomes 1 and -3 becomes 0.
int clampSlot (int index) noexcept
{
    return juce::jlimit (0, SettingsSlots::numSlots - 1, index);
}

juce::String parameterIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return withId->getParameterID();
    // An empty id makes captureActive pass the parameter over.
    return {};
}
} // namespace

SettingsSlots::SettingsSlots() = default;

bool SettingsSlots::isValid (int slot) const noexcept
{
    return valid[static_cast<size_t> (clampSlot (slot))];
}

const juce::Array<SlotEntry>& SettingsSlots::getEntries (int slot) const noexcept
{
    return slots[static_cast<size_t> (clampSlot (slot))];
}

// Rebuilds the active slot from scratch, so entries left by an earlier restore do not linger.
// Excluded ids are not recorded.
void SettingsSlots::captureActive (juce::AudioProcessorValueTreeState& tree)
{
    auto& entries = slots[static_cast<size_t> (active)];
    entries.clearQuick();

    for (const auto* parameter : tree.processor.getParameters())
    {
        const auto id = parameterIdOf (*parameter);
        if (id.isEmpty() || excludedIds.contains (id))
            continue;
        entries.add ({ id, parameter->getValue() });
    }

    valid[static_cast<size_t> (active)] = true;
}

// An empty result can mean that the slot was already active or that both slots hold equal values;
// the processor tells these apart by comparing the active index before and after.
ParameterWrites SettingsSlots::selectSlot (juce::AudioProcessorValueTreeState& tree, int index)
{
    const int target = clampSlot (index);
    if (target == active)
        return {};

    // The slot being left keeps the settings the user had in it.
    captureActive (tree);

    const auto targetIndex = static_cast<size_t> (target);
    // A slot not yet valid starts as a copy of the one being left, so the comparison below
    // normally finds nothing to send.
    if (! valid[targetIndex])
    {
        slots[targetIndex] = slots[static_cast<size_t> (active)];
        valid[targetIndex] = true;
    }

    // Switched before the writes are sent, so a state saved in between puts the pending values
    // into the slot they belong to.
    active = target;

    ParameterWrites recall;
    for (const auto& entry : slots[targetIndex])
    {
        // Restored entries can carry any name, so unknown and excluded ids are dropped here.
        auto* parameter = tree.getParameter (entry.parameterId);
        if (parameter == nullptr || excludedIds.contains (entry.parameterId))
            continue;
        // A stored value outside 0..1 reaches the parameter at its nearest end: float and choice
        // parameters would limit it themselves, but a switch would keep it as it is.
        const float value = juce::jlimit (0.0f, 1.0f, entry.value);
        // With the parameter at 0.5, a stored 0.5000005 is within the tolerance and causes no
        // write.
        if (std::abs (parameter->getValue() - value) <= unchangedTolerance)
            continue;

        recall.push_back ({ parameter, value, true });
    }
    return recall;
}

// Changes existing entries only; an id the slot does not hold, such as an excluded one, is
// ignored. A state save captures the slot first, then lays the pending writes over it.
void SettingsSlots::setActiveEntry (const juce::String& parameterId, float value)
{
    for (auto& entry : slots[static_cast<size_t> (active)])
        if (entry.parameterId == parameterId)
            entry.value = value;
}

void SettingsSlots::copyActiveToOther (juce::AudioProcessorValueTreeState& tree)
{
    captureActive (tree);
    // With two slots, 1 - active is the other one: 0 gives 1 and 1 gives 0.
    const auto other = static_cast<size_t> (1 - active);
    slots[other] = slots[static_cast<size_t> (active)];
    valid[other] = true;
}

// Parameter ids become properties beside the slot's own index and valid flag, so no parameter may
// use either of those two names.
juce::ValueTree SettingsSlots::toValueTree() const
{
    juce::ValueTree ab (treeType);
    ab.setProperty (activeKey, active, nullptr);

    for (int i = 0; i < numSlots; ++i)
    {
        juce::ValueTree slot (slotType);
        slot.setProperty (indexKey, i, nullptr);
        slot.setProperty (validKey, valid[static_cast<size_t> (i)], nullptr);
        for (const auto& entry : slots[static_cast<size_t> (i)])
            slot.setProperty (entry.parameterId, static_cast<double> (entry.value), nullptr);
        ab.appendChild (slot, nullptr);
    }

    return ab;
}

// Missing properties read as slot 0 and not valid. If two children clamp to the same index, the
// later one replaces the earlier.
void SettingsSlots::restoreFrom (const juce::ValueTree& ab)
{
    active = clampSlot (static_cast<int> (ab.getProperty (activeKey, 0)));

    // Only "SLOT" children are ever written; whatever else is there is read the same way.
    for (const auto& child : ab)
    {
        const auto idx = static_cast<size_t> (clampSlot (static_cast<int> (child.getProperty (indexKey, 0))));
        valid[idx] = static_cast<bool> (child.getProperty (validKey, false));

        auto& entries = slots[idx];
        entries.clearQuick();
        for (int p = 0; p < child.getNumProperties(); ++p)
        {
            const auto name = child.getPropertyName (p);
            if (name == indexKey || name == validKey)
                continue;
            const auto value = static_cast<float> (static_cast<double> (child.getProperty (name)));
            // NaN would pass both the limit and the tolerance test in selectSlot. Without an
            // entry, a recall leaves that parameter alone.
            if (std::isfinite (value))
                entries.add ({ name.toString(), value });
        }
    }
}

// The old entries stay in memory, but selectSlot overwrites a slot that is not valid before
// reading it. A restore then captures slot 0 from the restored parameters.
void SettingsSlots::invalidateAll() noexcept
{
    valid = { false, false };
    active = 0;
}
