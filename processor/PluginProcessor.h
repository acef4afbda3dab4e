#pragma once

#include "EngineSettingsSnapshot.h"
#include "PublishedMeters.h"
#include "UpmixEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

    void timerCallback() override;

    /** This block's parameter values and stem-bus state as the engine's settings record. */
    EngineSettings makeEngineSettings() const noexcept;

    /** Stem bus k (0 "Direct / Lead", 1 "Ambience / Height", 2 "LFE") exists, is enabled and
        has at least one channel. */
    bool isAuxBusActive (int k) const noexcept;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    const PublishedMeters& getPublishedMeters() const noexcept { return meters; }
    const UpmixEngine& getEngine() const noexcept { return engine; }

    /** The editor shows its detail view; stored with the plug-in state. */
    bool uiExpanded = false;

private:
    static BusesProperties makeBusesProperties();
    void refreshEngine() noexcept;
    void publishMeters() noexcept;

    juce::AudioProcessorValueTreeState parameters;
    UpmixEngine engine;
    PublishedMeters meters;
    int lastPresetIndex = 0;
    bool applyingPreset = false;
    double currentSampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrellwickHalvaneUpmixProcessor)
};
