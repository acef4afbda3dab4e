#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace hvup
{
/** The channel pointers of one bus inside the buffer that the host hands to processBlock,
    held inline so that taking a view on the audio thread allocates nothing. The view never
    reaches past the buffer's own channels, even when the host's buffer is narrower than the
    bus layout it negotiated. */
class BusView
{
public:
    static constexpr int maxChannels = 32;

    BusView() = default;

    /** The channels of bus busIndex of the processor's current layout within buffer. */
    static BusView of (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, bool isInput, int busIndex) noexcept;

    /** Channels picked from another view, in the given order. */
    void add (float* channel) noexcept;

    int size() const noexcept { return numChannels; }
    float* const* data() noexcept { return numChannels > 0 ? channels.data() : nullptr; }
    float* operator[] (int index) const noexcept { return channels[static_cast<size_t> (index)]; }

    void clear (int numSamples) const noexcept;

private:
    std::array<float*, maxChannels> channels {};
    int numChannels = 0;
};
} // namespace hvup
