#include "renderer/output/BedFileChannels.h"

namespace hvup::render
{
const std::array<BedFileChannel, 12>& bedFileChannels() noexcept
{
    using T = juce::AudioChannelSet;
    static const std::array<BedFileChannel, 12> channels { {
        { "FL", T::left, 0x1 },
        { "FR", T::right, 0x2 },
        { "FC", T::centre, 0x4 },
        { "LFE", T::LFE, 0x8 },
        { "BL", T::leftSurroundRear, 0x10 },
        { "BR", T::rightSurroundRear, 0x20 },
        { "SL", T::leftSurroundSide, 0x200 },
        { "SR", T::rightSurroundSide, 0x400 },
        { "TFL", T::topFrontLeft, 0x1000 },
        { "TFR", T::topFrontRight, 0x4000 },
        { "TBL", T::topRearLeft, 0x8000 },
        { "TBR", T::topRearRight, 0x20000 },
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
