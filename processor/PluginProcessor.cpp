/*
 * Connects the host's callbacks to the upmix engine. Parameter values reach the engine through
 * refreshEngine, which runs at construction, before playback and at the start of each block the
 * engine processes. The block callback maps the host's buffer to bus views, lets the engine fill
 * bed and stems, and finishes by publishing meters. The slot lock guards starting and stopping
 * against a state restore; the block callback never takes it.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

#include "BedChannelOrder.h"
#include "BusLayoutRules.h"
#include "BusView.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"

#include <algorithm>

namespace
{
// Every engine buffer is sized for at least this many samples, however small the host's blocks.
// The factory-preset watcher looks at `preset` this often.
constexpr int presetWatchIntervalMs = 83;
} // namespace

// The order of the outputs fixes their indices: the bed is output bus 0 and the stems are 1 to 3.
// isAuxBusActive and processBlock count on this. Only the input and the bed start enabled.
juce::AudioProcessor::BusesProperties BrellwickHalvaneUpmixProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("7.1.4 Bed", juce::AudioChannelSet::create7point1point4(), true)
        .withOutput ("Direct / Lead", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Ambience / Height", juce::AudioChannelSet::stereo(), false)
        .withOutput ("LFE", juce::AudioChannelSet::mono(), false);
}

// The settings source is built from the parameter tree, so the tree must stay declared before it
// in the class.
BrellwickHalvaneUpmixProcessor::BrellwickHalvaneUpmixProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, "PARAMETERS", hvup::createParameterLayout()),
      settingsSource (parameters)
{
    refreshEngine();
    startTimer (presetWatchIntervalMs);
}

BrellwickHalvaneUpmixProcessor::~BrellwickHalvaneUpmixProcessor()
{
    // Stopped before the members go, since timerCallback uses the parameters, the slots and the
    // lock.
    stopTimer();
}

const juce::String BrellwickHalvaneUpmixProcessor::getName() const
{
    return JucePlugin_Name;
}

juce::AudioProcessorEditor* BrellwickHalvaneUpmixProcessor::createEditor()
{
    return new BrellwickHalvaneUpmixEditor (*this);
}

bool BrellwickHalvaneUpmixProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return hvup::isAcceptedBusesLayout (layout);
}

void BrellwickHalvaneUpmixProcessor::prepareToPlay (double sampleRate, int)
{
    // A state restore on the host's thread writes the engine itself only while no block can
    // run; holding the lock here keeps it from doing so while blocks are about to start.
    const juce::ScopedLock lock (slotLock);
    // Set under the lock that setStateInformation holds when it tests this flag, so a restore
    // either finishes its own engine refresh first or leaves it to the audio thread.
    processingMayRun = true;
    currentSampleRate = sampleRate;
    engine.prepare (sampleRate);
    refreshEngine();
    engine.reset();

    // Stored here as well as after each block, so the editor has the new rate before the first
    // block arrives.
    meters.sampleRate.store (sampleRate);
}

void BrellwickHalvaneUpmixProcessor::releaseResources()
{
    const juce::ScopedLock lock (slotLock);
    engine.reset();
    // Cleared only after the reset and under the same lock, so a restore that sees false cannot
    // refresh the engine during the reset.
    processingMayRun = false;
}

void BrellwickHalvaneUpmixProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // An empty block leaves the engine and the published meters as they were.
    if (numSamples <= 0)
        return;

    // Views of input bus 0 and output bus 0. With a stereo input and a twelve-channel bed, the
    // loop below clears bed channels 2 to 11 and spares 0 and 1, which may be the input's own
    // memory.
    auto input = hvup::BusView::of (*this, buffer, true, 0);
    auto bed = hvup::BusView::of (*this, buffer, false, 0);

    // The host leaves whatever it likes in output channels that carry no input.
    for (int c = input.size(); c < bed.size(); ++c)
        juce::FloatVectorOperations::clear (bed[c], numSamples);

    if (bed.size() == 0)
        return;

    // Read once, so the whole block takes one path.
    const bool bypassed = settingsSource.bypassed();

    hvup::BusView stems[3];
    for (int k = 0; k < 3; ++k)
        if (isAuxBusActive (k))
            stems[k] = hvup::BusView::of (*this, buffer, false, k + 1);

    // Bypass neither refreshes nor runs the engine. A mono input reaches bed channel 0 alone; the
    // other bed channels stay cleared.
    if (bypassed)
    {
        // In place the input and bed channels are the same memory; a separate buffer gets a copy.
        for (int c = 0; c < std::min (input.size(), bed.size()); ++c)
            if (input[c] != bed[c])
                juce::FloatVectorOperations::copy (bed[c], input[c], numSamples);

        for (auto& stem : stems)
            stem.clear (numSamples);
    }
    else
    {
        // Taken once per block, so a parameter moved while the block runs takes effect in the next
        // one.
        refreshEngine();

        // Removes stale host data from the stems, whatever the engine then writes there.
        for (auto& stem : stems)
            stem.clear (numSamples);

        // The host's channel order can differ from the engine's, so the bed is mapped by the
        // layout bus 0 has now.
        auto engineBed = hvup::engineOrderedBed (bed, getBus (false, 0)->getCurrentLayout());
        engine.process (input.data(), input.size(),
                        engineBed.data(), engineBed.size(),
                        stems[0].data(), stems[0].size(),
                        stems[1].data(), stems[1].size(),
                        stems[2].data(), stems[2].size(),
                        numSamples);
    }

    publishMeters();
}

hvup::engine::EngineSettings BrellwickHalvaneUpmixProcessor::makeEngineSettings() const noexcept
{
    return settingsSource.snapshot ({ isAuxBusActive (0), isAuxBusActive (1), isAuxBusActive (2) });
}

// Adding 1 skips the bed: k = 2 looks at output bus 3. A bus that does not exist counts as
// inactive.
bool BrellwickHalvaneUpmixProcessor::isAuxBusActive (int k) const noexcept
{
    const auto* bus = getBus (false, k + 1);
    return bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0;
}

// Takes no lock, so callers must ensure that no other thread is using the engine: processBlock
// while blocks may run, otherwise setup or a restore under the slot lock.
void BrellwickHalvaneUpmixProcessor::refreshEngine() noexcept
{
    engine.applySettings (makeEngineSettings());
}

void BrellwickHalvaneUpmixProcessor::publishMeters() noexcept
{
    meters.storeEngineMeters (engine.meters());
    // The bus states are asked for afresh rather than taken from the engine's settings, which a
    // bypassed block does not update.
    meters.directBusActive.store (isAuxBusActive (0));
    meters.ambienceBusActive.store (isAuxBusActive (1));
    meters.lfeBusActive.store (isAuxBusActive (2));
    meters.latencySamples.store (getLatencySamples());
    meters.sampleRate.store (currentSampleRate);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrellwickHalvaneUpmixProcessor();
}
