// The channel layout of the 7.1.4 file: its channel order, the mask, which bed bus channel
// feeds each file channel and the loudspeaker (ITU-R BS.2051 label) that it plays on.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace hvup::render
{
/** One channel of the 7.1.4 WAV file. */
struct BedFileChannel
{
    const char* wavName;                        // as ffprobe names it
    juce::AudioChannelSet::ChannelType busType; // the bed bus channel that feeds it
    std::uint32_t maskBit;                      // its WAVE_FORMAT_EXTENSIBLE speaker bit
    const char* speakerLabel;                   // its loudspeaker in ITU-R BS.2051 system J (4+7+0)
};

/** The twelve channels of the 7.1.4 file in the order that its channel mask implies
    (ascending speaker bits): FL FR FC LFE BL BR SL SR TFL TFR TBL TBR.

    WAV calls the pair behind the listener "back" and the pair beside the listener "side";
    the bed bus calls them surround rear and surround side. The engine's rear pair therefore
    lands in the file's back channels (M+135, M-135) and its side pair in the file's side
    channels (M+090, M-090). */
const std::array<BedFileChannel, 12>& bedFileChannels() noexcept;

/** The OR of the twelve speaker bits: 0x2D63F. */
std::uint32_t bedChannelMask() noexcept;

/** Masks of the stem files and of a stereo monitor render. */
inline constexpr std::uint32_t stereoChannelMask = 0x3; // FL FR
inline constexpr std::uint32_t lfeChannelMask = 0x8;    // LFE
} // namespace hvup::render
