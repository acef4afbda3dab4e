/*
 * Keeps one constant table that ties each channel of the 7.1.4 file to its bus channel, speaker
 * bit and loudspeaker label, and derives the channel mask from the same rows so that the two
 * cannot disagree.
 */
#include "renderer/output/BedFileChannels.h"

namespace hvup::render
{
const std::array<BedFileChannel, 12>& bedFileChannels() noexcept
{
    using T = juce::AudioChannelSet;
    // Rows must stay in ascending bit order, because a WAV reader assigns channels to the mask's
    // set bits from the lowest up.
    static const std::array<BedFileChannel, 12> channels { {
        { "FL", T::left, 0x1, "M+030" },
        { "FR", T::right, 0x2, "M-030" },
        { "FC", T::centre, 0x4, "M+000" },
        { "LFE", T::LFE, 0x8, "LFE1" },
        { "BL", T::leftSurroundRear, 0x10, "M+135" },
        { "BR", T::rightSurroundRear, 0x20, "M-135" },
        { "SL", T::leftSurroundSide, 0x200, "M+090" },
        { "SR", T::rightSurroundSide, 0x400, "M-090" },
        { "TFL", T::topFrontLeft, 0x1000, "U+045" },
        { "TFR", T::topFrontRight, 0x4000, "U-045" },
        { "TBL", T::topRearLeft, 0x8000, "U+135" },
        { "TBR", T::topRearRight, 0x20000, "U-135" },
    } };
    return channels;
}

std::uint32_t bedChannelMask() noexcept
{
    std::uint32_t mask = 0;
    for (const auto& channel : bedFileChannels())
        mask |= channel.maskBit;
    return mask;
}
} // namespace hvup::render
