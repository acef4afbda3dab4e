/*
 * Translates between the engine's bed order and the channel order of a host bus. One table of
 * speaker types drives both functions, so the speaker reported for an engine channel and the
 * pointer placed in that slot agree.
 */
#include "BedChannelOrder.h"

#include "EngineMeters.h"

namespace hvup
{
namespace
{
using Type = juce::AudioChannelSet::ChannelType;

// clang-format off
constexpr Type engineOrder[engine::bedChannelCount] {
    juce::AudioChannelSet::left,             juce::AudioChannelSet::right,
    juce::AudioChannelSet::centre,           juce::AudioChannelSet::LFE,
    juce::AudioChannelSet::leftSurroundSide, juce::AudioChannelSet::rightSurroundSide,
    juce::AudioChannelSet::leftSurroundRear, juce::AudioChannelSet::rightSurroundRear,
    juce::AudioChannelSet::topFrontLeft,     juce::AudioChannelSet::topFrontRight,
    juce::AudioChannelSet::topRearLeft,      juce::AudioChannelSet::topRearRight,
};
// clang-format on
} // namespace

juce::AudioChannelSet::ChannelType bedChannelType (int engineChannel) noexcept
{
    // There is no range check, so engineChannel must lie from 0 to bedChannelCount - 1.
    return engineOrder[engineChannel];
}

BusView engineOrderedBed (const BusView& bed, const juce::AudioChannelSet& bedLayout) noexcept
{
    BusView ordered;

    for (const auto type : engineOrder)
    {
        const int index = bedLayout.getChannelIndexForType (type);

        // Stopping, rather than skipping, keeps position and speaker matched: a skipped centre
        // would move the LFE pointer into slot 2.
        if (index < 0 || index >= bed.size())
            break;

        ordered.add (bed[index]);
    }

    return ordered;
}
} // namespace hvup
