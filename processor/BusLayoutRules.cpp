/*
 * Decides whether a proposed set of buses can be used, checking main input, then bed, then the
 * stem outputs. Input and bed are judged independently, so mono into 7.1.4 passes just as stereo
 * into stereo does.
 */
#include "BusLayoutRules.h"

namespace hvup
{
namespace
{
bool stemBusAccepts (const juce::AudioProcessor::BusesLayout& layout, int outputBus, const juce::AudioChannelSet& required)
{
    // A layout that leaves out a stem bus altogether is treated like one that disables it.
    if (outputBus >= layout.outputBuses.size())
        return true;

    const auto& set = layout.outputBuses.getReference (outputBus);
    return set.isDisabled() || set == required;
}
} // namespace

bool isAcceptedBusesLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    const auto input = layout.getMainInputChannelSet();
    const auto bed = layout.getMainOutputChannelSet();

    if (input.isDisabled() || bed.isDisabled())
        return false;

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    if (bed != juce::AudioChannelSet::create7point1point4() && bed != juce::AudioChannelSet::stereo())
        return false;

    // Output bus 0 is the bed, so the stems start at index 1.
    return stemBusAccepts (layout, 1, juce::AudioChannelSet::stereo())
        && stemBusAccepts (layout, 2, juce::AudioChannelSet::stereo())
        && stemBusAccepts (layout, 3, juce::AudioChannelSet::mono());
}
} // namespace hvup
