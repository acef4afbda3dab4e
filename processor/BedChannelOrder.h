#pragma once

#include "BusView.h"

namespace hvup
{
/** The bed bus's channels re-ordered into the engine's bed order (L, R, C, LFE, side pair,
    rear pair, top front pair, top rear pair).

    The framework numbers a bus's channels by ascending channel type, which for 7.1.4 puts
    the four top channels before the rear pair; picking each channel by its type lands every
    engine feed on its own speaker. The result stops at the first engine channel that the bus
    does not carry (a stereo bed gives L and R) or that lies outside the host's buffer. */
BusView engineOrderedBed (const BusView& bed, const juce::AudioChannelSet& bedLayout) noexcept;

/** The speaker of each engine bed channel, in engine order. */
juce::AudioChannelSet::ChannelType bedChannelType (int engineChannel) noexcept;
} // namespace hvup
