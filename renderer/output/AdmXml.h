// The axml chunk of a master: its ADM description (ITU-R BS.2076) as XML, with the programme's
// loudness when it was measured.
#pragma once

#include "renderer/output/AdmMaster.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace hvup::render
{
/** The programme's loudness as loudnessMetadata carries it (method ITU-R BS.1770). Figures
    that are not finite (the loudness of silence) are left out. */
struct AdmLoudness
{
    double integratedLufs = 0.0;
    double rangeLu = 0.0;
    double maxTruePeakDbtp = 0.0;
    double maxMomentaryLufs = 0.0;
    double maxShortTermLufs = 0.0;
};

/** What the axml says about the programme besides its objects. */
struct AdmProgrammeFacts
{
    std::string name;
    std::uint32_t sampleRate = 48000;
    int bitDepth = 24;
    std::uint64_t lengthInFrames = 0;
    std::optional<AdmLoudness> loudness;
};

/** Text with the characters that XML reserves escaped, for attribute values and content. */
std::string xmlEscaped (const std::string& text);

/** A time in the ADM's format, hh:mm:ss.zzzzz (ten-microsecond steps), from frames at a rate. */
std::string admTimecode (std::uint64_t frames, std::uint32_t sampleRate);

/** Every object as an audioObject that starts at zero and lasts until `end`, with its pack
    and its tracks' UIDs. */
void appendAudioObjects (std::string& xml, const AdmDescription& description, const std::string& end);

/** Every track's audioTrackUID with the file's rate and depth, its track format and pack. */
void appendTrackUids (std::string& xml, const AdmDescription& description, const AdmProgrammeFacts& programme);

/** The axml document: one audioProgramme with one audioContent holding every object; each
    object's pack and track UIDs; the packs, channels, stream and track formats that the master
    defines itself (common definitions are referred to by ID only). */
std::string admXml (const AdmDescription& description, const AdmProgrammeFacts& programme);

/** The most bytes that admXml can need for this description and a programme name: the space
    the axml chunk reserves before the length and the loudness are known. */
std::size_t admXmlReservedBytes (const AdmDescription& description, const std::string& programmeName);
} // namespace hvup::render
