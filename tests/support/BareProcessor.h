#pragma once

// A processor that plays nothing, for tests that need only a parameter tree with an owner.

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace testsupport
{
/** Owns a value tree ("PARAMETERS") built from the layout; processes, saves and restores nothing. */
class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor (juce::String processorName, juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : name (std::move (processorName)),
          state (*this, nullptr, "PARAMETERS", std::move (layout))
    {}

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String name;

public:
    juce::AudioProcessorValueTreeState state;
};
} // namespace testsupport
