#pragma once

#include "ParameterIds.h"
#include "ParameterWrites.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** One value held by a settings slot: a parameter and its normalised value (0 to 1) at the
    moment the slot was captured. */
struct SlotEntry
{
    juce::String parameterId;
    float value = 0.0f;
};

/** The two settings slots A (0) and B (1). The live parameters always belong to the active
    slot; its stored copy is refreshed only by `captureActive` (at every switch, copy, save and
    restore). A slot holds every parameter except the excluded ones (`bypass`), `preset`
    included, in the processor's parameter order.

    The class itself takes no lock: the processor serialises every call. */
class SettingsSlots
{
public:
    static constexpr int numSlots = 2;

    SettingsSlots();

    /** Replaces the active slot with the current normalised value of every parameter that is
        not excluded, and marks it valid. */
    void captureActive (juce::AudioProcessorValueTreeState& tree);

    /** Makes slot `index` (clamped to 0..1) active and returns the writes that recall it, for
        the caller to send to the host. The slot being left is captured first; a slot that was
        never captured becomes a copy of the one being left, so the first switch to it changes
        nothing. Recall holds only the values that differ, each as one begin/set/end gesture,
        with stored values limited to 0..1. Selecting the active slot does nothing at all. */
    ParameterWrites selectSlot (juce::AudioProcessorValueTreeState& tree, int index);

    /** Overwrites the active slot's entry for `parameterId`, if it holds one (a value that is
        on its way to the parameter). */
    void setActiveEntry (const juce::String& parameterId, float value);

    /** Captures the active slot and copies it into the other one, which becomes valid. No
        parameter changes and the active slot stays. */
    void copyActiveToOther (juce::AudioProcessorValueTreeState& tree);

    int getActive() const noexcept { return active; }
    bool isValid (int slot) const noexcept;
    const juce::Array<SlotEntry>& getEntries (int slot) const noexcept;
    const juce::StringArray& getExcludedIds() const noexcept { return excludedIds; }

    /** The type of the stored form's tree, a child of the plug-in's state. */
    inline static const juce::Identifier treeType { "AB" };

    /** The stored form: an "AB" tree with "active" and one "SLOT" child per slot ("index",
        "valid", then one property per entry named by its parameter ID, the value as a double). */
    juce::ValueTree toValueTree() const;

    /** Takes the slots from a stored "AB" tree. Missing attributes read as 0 / false;
        "active" and each "index" are clamped to 0..1; an entry whose value is not a finite
        number is dropped (that parameter is left as it is on recall). */
    void restoreFrom (const juce::ValueTree& ab);

    /** A stored state without slots: both slots unusable until captured, A active. */
    void invalidateAll() noexcept;

private:
    juce::StringArray excludedIds { hvup::ids::bypass };
    std::array<juce::Array<SlotEntry>, numSlots> slots;
    std::array<bool, numSlots> valid { false, false };
    int active = 0;
};
