/*
 * Collects one bus's channel pointers out of the shared process buffer and can silence them in
 * place. The view holds pointers only, so writes through it land in the host's buffer.
 */
#include "BusView.h"

#include <algorithm>
#include <cstring>

namespace hvup
{
BusView BusView::of (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, bool isInput, int busIndex) noexcept
{
    BusView view;
    const auto* bus = processor.getBus (isInput, busIndex);

    if (bus == nullptr)
        return view;

    const int offset = processor.getChannelIndexInProcessBlockBuffer (isInput, busIndex, 0);
    // A bus starting at channel 12 of a 13-channel buffer gets 1 channel, and one starting past
    // the end gets 0 instead of a negative count.
    const int available = std::max (0, buffer.getNumChannels() - offset);
    const int count = std::min ({ bus->getNumberOfChannels(), available, maxChannels });
    auto* const* all = buffer.getArrayOfWritePointers();

    for (int c = 0; c < count; ++c)
        view.add (all[offset + c]);

    return view;
}

void BusView::add (float* channel) noexcept
{
    // Channels beyond maxChannels are dropped silently.
    if (numChannels < maxChannels)
        channels[static_cast<size_t> (numChannels++)] = channel;
}

void BusView::clear (int numSamples) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
        std::memset (channels[static_cast<size_t> (c)], 0, sizeof (float) * static_cast<size_t> (numSamples));
}
} // namespace hvup
