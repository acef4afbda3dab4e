/*
 * Builds the axml document by appending XML text to one string, so the order of the calls is the
 * order of the elements. admXml turns the length into an end timecode first, then writes the
 * programme, its single content, the objects, the formats that the master defines itself and
 * finally the track UIDs. The IDs stored in the AdmDescription tie these parts together. The
 * escaping, timecode, object and track UID functions are shared with atmosAdmXml. The reserved
 * size comes from running the same writer on very wide figures, so a change to the document
 * changes the reservation too.
 */
#include "renderer/output/AdmXml.h"

#include <cmath>
#include <cstdio>

namespace hvup::render
{
namespace
{
// The star in the format takes the precision from the argument, so 30.0 with two decimals gives
// 30.00.
std::string number (double value, int decimals)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

void loudnessMetadata (std::string& xml, const AdmLoudness& loudness)
{
    // The figures the report prints, rounded as its JSON rounds them.
    const std::pair<const char*, double> figures[] {
        { "integratedLoudness", loudness.integratedLufs },
        { "loudnessRange", loudness.rangeLu },
        { "maxTruePeak", loudness.maxTruePeakDbtp },
        { "maxMomentary", loudness.maxMomentaryLufs },
        { "maxShortTerm", loudness.maxShortTermLufs },
    };
    // The element is written even if none of the figures is finite; it then stays empty.
    xml += "          <loudnessMetadata loudnessMethod=\"ITU-R BS.1770\">\n";
    // Rounding before printing sends exact halves away from zero: -14.125 becomes -1412.5, then
    // -1413, and prints as -14.13. Printing alone could give -14.12. A figure that is not finite
    // drops only its own element.
    for (const auto& [element, value] : figures)
        if (std::isfinite (value))
            xml += std::string ("            <") + element + ">" + number (std::round (value * 100.0) / 100.0, 2) + "</" + element + ">\n";
    xml += "          </loudnessMetadata>\n";
}

void packFormat (std::string& xml, const AdmPack& pack)
{
    // A type other than Objects gets the label 0001. The LFE pack from describeMaster takes that
    // path.
    const bool objects = pack.typeDefinition == "Objects";
    xml += "        <audioPackFormat audioPackFormatID=\"" + pack.id + "\" audioPackFormatName=\"" + xmlEscaped (pack.name) + "\" typeLabel=\""
        + (objects ? "0003" : "0001") + "\" typeDefinition=\"" + pack.typeDefinition + "\">\n";
    for (const auto& channel : pack.channels)
        xml += "          <audioChannelFormatIDRef>" + channel.channelFormatId() + "</audioChannelFormatIDRef>\n";
    xml += "        </audioPackFormat>\n";
}

// The position is read without a check, so a channel that is not a common definition must have
// one. describeMaster keeps to this: its stem channels carry positions, and its bed and LFE
// channels are common definitions, which admXml does not pass here.
void channelFormats (std::string& xml, const AdmChannel& channel)
{
    const auto name = xmlEscaped (channel.name);
    xml += "        <audioChannelFormat audioChannelFormatID=\"" + channel.channelFormatId() + "\" audioChannelFormatName=\"" + name
        + "\" typeLabel=\"0003\" typeDefinition=\"Objects\">\n";
    // One block without a time: the position holds for the whole object.
    xml += "          <audioBlockFormat audioBlockFormatID=\"AB_" + channel.number + "_00000001\">\n";
    xml += "            <position coordinate=\"azimuth\">" + number (channel.position->azimuth, 2) + "</position>\n";
    xml += "            <position coordinate=\"elevation\">" + number (channel.position->elevation, 2) + "</position>\n";
    // ObjectPosition holds only a direction, so the distance is the same for each channel.
    xml += "            <position coordinate=\"distance\">1.00</position>\n";
    xml += "          </audioBlockFormat>\n";
    xml += "        </audioChannelFormat>\n";
    // The stream names its channel and its track format, and the track format below names the
    // stream in return. All these IDs come from one number: 00031001 gives AC_00031001,
    // AS_00031001 and AT_00031001_01.
    xml += "        <audioStreamFormat audioStreamFormatID=\"" + channel.streamFormatId() + "\" audioStreamFormatName=\"PCM_" + name
        + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
    xml += "          <audioChannelFormatIDRef>" + channel.channelFormatId() + "</audioChannelFormatIDRef>\n";
    xml += "          <audioTrackFormatIDRef>" + channel.trackFormatId() + "</audioTrackFormatIDRef>\n";
    xml += "        </audioStreamFormat>\n";
    xml += "        <audioTrackFormat audioTrackFormatID=\"" + channel.trackFormatId() + "\" audioTrackFormatName=\"PCM_" + name
        + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
    xml += "          <audioStreamFormatIDRef>" + channel.streamFormatId() + "</audioStreamFormatIDRef>\n";
    xml += "        </audioTrackFormat>\n";
}
} // namespace

std::string xmlEscaped (const std::string& text)
{
    std::string out;
    // Each input character is looked at once, so the ampersand of a replacement is not escaped
    // again. Apostrophes stay as they are because the attributes here are enclosed in double
    // quotes. The bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    for (char c : text)
    {
        switch (c)
        {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string admTimecode (std::uint64_t frames, std::uint32_t sampleRate)
{
    // Rounding to whole steps before splitting lets a carry reach the minutes: 23039999 frames at
    // 384 kHz are about a quarter step short of a minute and give 00:01:00.00000. The rate must
    // not be zero, since it is the divisor.
    const auto steps = static_cast<std::uint64_t> (std::llround (static_cast<double> (frames) * 100000.0 / sampleRate));
    char text[40];
    // An hour has 360000000 steps, a minute 6000000 and a second 100000. For example, 72000 frames
    // at 48 kHz are 150000 steps, or 00:00:01.50000. Hours do not wrap at 24 and take more than
    // two digits from 100 upwards.
    std::snprintf (text, sizeof (text), "%02llu:%02llu:%02llu.%05llu", static_cast<unsigned long long> (steps / 360000000ull),
                   static_cast<unsigned long long> (steps / 6000000ull % 60), static_cast<unsigned long long> (steps / 100000ull % 60),
                   static_cast<unsigned long long> (steps % 100000ull));
    return text;
}

void appendAudioObjects (std::string& xml, const AdmDescription& description, const std::string& end)
{
    for (const auto& object : description.objects)
    {
        xml += "        <audioObject audioObjectID=\"" + object.id + "\" audioObjectName=\"" + xmlEscaped (object.name)
            + "\" start=\"00:00:00.00000\" duration=\"" + end + "\">\n";
        xml += "          <audioPackFormatIDRef>" + object.pack.id + "</audioPackFormatIDRef>\n";
        // trackUidId also forms the UIDs in appendTrackUids and chnaPayload, so a track number
        // leads to the same UID in all three places.
        for (int track : object.tracks)
            xml += "          <audioTrackUIDRef>" + trackUidId (track) + "</audioTrackUIDRef>\n";
        xml += "        </audioObject>\n";
    }
}

void appendTrackUids (std::string& xml, const AdmDescription& description, const AdmProgrammeFacts& programme)
{
    for (const auto& object : description.objects)
        for (size_t c = 0; c < object.tracks.size(); ++c)
        {
            // Track c belongs to channel c of the object's pack, so a pack needs at least as many
            // channels as its object has tracks.
            xml += "        <audioTrackUID UID=\"" + trackUidId (object.tracks[c]) + "\" sampleRate=\"" + std::to_string (programme.sampleRate)
                + "\" bitDepth=\"" + std::to_string (programme.bitDepth) + "\">\n";
            xml += "          <audioTrackFormatIDRef>" + object.pack.channels[c].trackFormatId() + "</audioTrackFormatIDRef>\n";
            xml += "          <audioPackFormatIDRef>" + object.pack.id + "</audioPackFormatIDRef>\n";
            xml += "        </audioTrackUID>\n";
        }
}

std::string admXml (const AdmDescription& description, const AdmProgrammeFacts& programme)
{
    // Computed once, so that the programme's end and the objects' durations are the same text.
    const auto end = admTimecode (programme.lengthInFrames, programme.sampleRate);
    std::string xml;
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2016\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xml:lang=\"en\">\n";
    xml += "  <coreMetadata>\n    <format>\n      <audioFormatExtended version=\"ITU-R_BS.2076-2\">\n";

    xml += "        <audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + xmlEscaped (programme.name)
        + "\" start=\"00:00:00.00000\" end=\"" + end + "\">\n";
    xml += "          <audioContentIDRef>ACO_1001</audioContentIDRef>\n";
    if (programme.loudness.has_value())
        loudnessMetadata (xml, *programme.loudness);
    xml += "        </audioProgramme>\n";

    xml += "        <audioContent audioContentID=\"ACO_1001\" audioContentName=\"" + xmlEscaped (programme.name) + "\">\n";
    for (const auto& object : description.objects)
        xml += "          <audioObjectIDRef>" + object.id + "</audioObjectIDRef>\n";
    xml += "          <dialogue nonDialogueContentKind=\"1\">0</dialogue>\n";
    xml += "        </audioContent>\n";

    appendAudioObjects (xml, description, end);

    // Pack and channels are tested separately because they can differ. The bed's pack and channels
    // are all common, so it writes nothing here; the LFE object writes its own pack, but not the
    // common channel inside it.
    for (const auto& object : description.objects)
    {
        if (! object.pack.commonDefinition)
            packFormat (xml, object.pack);
        for (const auto& channel : object.pack.channels)
            if (! channel.commonDefinition)
                channelFormats (xml, channel);
    }

    appendTrackUids (xml, description, programme);

    xml += "      </audioFormatExtended>\n    </format>\n  </coreMetadata>\n</ebuCoreMain>\n";
    return xml;
}

std::size_t admXmlReservedBytes (const AdmDescription& description, const std::string& programmeName)
{
    // The widest figures that can appear: a thousand hours at 384 kHz, 32-bit, and every
    // loudness figure six characters wide before its decimals.
    AdmProgrammeFacts widest { programmeName, 384000, 32, 1000ull * 3600ull * 384000ull,
                               AdmLoudness { -100.0, -100.0, -100.0, -100.0, -100.0 } };
    // The description must be the one that the final document uses, as its objects and names set
    // most of the size. Loudness is included because its elements make the document longer, and a
    // thousand hours gives every timecode four hour digits. The 64 bytes are extra room on top.
    return admXml (description, widest).size() + 64;
}
} // namespace hvup::render
