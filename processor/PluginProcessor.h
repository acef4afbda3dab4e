#pragma once

#include "EngineSettingsSnapshot.h"
#include "ParameterWrites.h"
#include "PublishedMeters.h"
#include "SettingsSlots.h"
#include "UpmixEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <optional>

/** The plug-in as the host sees it: a stereo (or mono) input, the 7.1.4 bed and three
    optional stem buses, 35 parameters, and a thin audio callback that snapshots the
    parameters into the engine, runs it once on the host's channel memory and publishes its
    meters. Bypass and the clearing of bed channels that the input does not feed are the
    only audio decisions taken here; everything audible happens in the engine. */
class BrellwickHalvaneUpmixProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    BrellwickHalvaneUpmixProcessor();
    ~BrellwickHalvaneUpmixProcessor() override;

    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // VST3 hosts list the single program by this name and reject an unnamed one.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The factory-preset watcher (message thread, every 83 ms): applies a preset once, when
        it first sees its index in `preset`. */
    void timerCallback() override;

    /** Writes factory preset `index` (1 to 10) into its 25 parameters through the
        host-notifying path; any other index does nothing. */
    void applyFactoryPreset (int index);

    /** Sets one parameter in its own units: clamped to its range, snapped to its interval,
        and sent to the host only when the normalised value moves by more than 1e-6. */
    void setParameterPlain (const juce::String& parameterId, float plainValue);

    /** A/B slots, for the editor's top bar ("A" = 0, "B" = 1, "COPY"). These, the preset
        watcher and both state calls share one lock, so a host saving or restoring on its own
        thread never sees a slot half switched. The lock is never held while the host hears of
        a parameter change. Never called on the audio thread. */
    void selectSlot (int index);
    void copyActiveToOther();
    int getActiveSlot() const;

    /** A consistent copy of both slots, their valid flags and the active index. */
    SettingsSlots getSettingsSlots() const;

    /** This block's parameter values and stem-bus state as the engine's settings record. */
    hvup::engine::EngineSettings makeEngineSettings() const noexcept;

    /** Stem bus k (0 "Direct / Lead", 1 "Ambience / Height", 2 "LFE") exists, is enabled and
        has at least one channel. */
    bool isAuxBusActive (int k) const noexcept;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    const PublishedMeters& getPublishedMeters() const noexcept { return meters; }
    const hvup::engine::UpmixEngine& getEngine() const noexcept { return engine; }

    /** The editor shows its detail view; stored with the plug-in state. Atomic because a
        host may save or restore on its own thread while the editor toggles the view. */
    std::atomic<bool> uiExpanded { false };

private:
    static BusesProperties makeBusesProperties();
    void refreshEngine() noexcept;
    void publishMeters() noexcept;

    void syncLastPresetIndex();

    std::optional<ParameterWrite> plainWrite (const juce::String& parameterId, float plainValue);
    ParameterWrites factoryPresetWrites (int index);

    // Parameter writes are gathered under slotLock and sent with it released. Until all of a
    // batch has reached the parameters, a saved state shows them as made and the preset
    // watcher waits.
    int holdInFlight (const ParameterWrites& writes);
    void sendInFlight (const ParameterWrites& writes, int batch, bool recalledPreset);
    void showWritesInFlight (juce::ValueTree& state);

    juce::AudioProcessorValueTreeState parameters;
    hvup::EngineSettingsSource settingsSource;
    hvup::engine::UpmixEngine engine;
    PublishedMeters meters;
    SettingsSlots slots;
    int lastPresetIndex = 0;
    std::map<int, ParameterWrites> writesInFlight;
    int nextWriteBatch = 0;
    double currentSampleRate = 48000.0;

    // Guards the slots, the preset watcher's state, the writes in flight and both state calls.
    mutable juce::CriticalSection slotLock;
    // True between prepareToPlay and releaseResources: blocks may be running, so the audio
    // thread alone writes the engine's settings.
    std::atomic<bool> processingMayRun { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrellwickHalvaneUpmixProcessor)
};
