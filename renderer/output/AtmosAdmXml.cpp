/*
 * Writes the axml document in the layout of the store profile, again by appending to one string in
 * element order. Unlike admXml, it gives each object a content of its own and writes out every
 * pack and channel format, the bed's included, without looking at the common definition flag.
 * Packs, channel formats, and stream and track formats each get their own pass over the objects.
 * Timecodes, objects and track UIDs come from the functions shared with admXml. Each channel must
 * carry a Cartesian position, as those from describeAtmosMaster do.
 */
#include "renderer/output/AtmosAdmXml.h"

#include <cmath>
#include <cstdio>

namespace hvup::render
{
namespace
{
/** A coordinate as the profile writes numbers: plain decimals, no superfluous zeros. */
std::string coordinate (double value)
{
    char text[32];
    // Values that would round to zero are replaced by zero, because a tiny negative one, such as
    // trigonometric rounding can leave, would otherwise print as -0.000000 and be trimmed to -0.
    std::snprintf (text, sizeof (text), "%.6f", std::abs (value) < 5e-7 ? 0.0 : value);
    std::string out = text;
    // The six decimals guarantee a point, so trimming stops there at the latest and cannot eat
    // zeros of the whole part. -0.500000 becomes -0.5, while 1.000000 becomes 1. with a bare
    // point, which the next step removes.
    out.erase (out.find_last_not_of ('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out;
}

std::string contentId (size_t index)
{
    // Index 0 gives ACO_1001 and index 15 gives ACO_1010, since the number is hexadecimal. The
    // buffer fits the prefix, four digits and the terminator.
    char text[9];
    std::snprintf (text, sizeof (text), "ACO_%04zx", 0x1001 + index);
    return text;
}

void position (std::string& xml, const CartesianPosition& p)
{
    // The flag comes before the coordinates and marks them as X, Y and Z instead of azimuth and
    // elevation.
    xml += "            <cartesian>1</cartesian>\n";
    xml += "            <position coordinate=\"X\">" + coordinate (p.x) + "</position>\n";
    xml += "            <position coordinate=\"Y\">" + coordinate (p.y) + "</position>\n";
    xml += "            <position coordinate=\"Z\">" + coordinate (p.z) + "</position>\n";
}

void channelFormat (std::string& xml, const AdmPack& pack, const AdmChannel& channel, const std::string& end)
{
    // A pack of any other type is written as an object, with a timed block and no loudspeaker
    // label.
    const bool bed = pack.typeDefinition == "DirectSpeakers";
    const auto name = xmlEscaped (channel.name);
    xml += "        <audioChannelFormat audioChannelFormatID=\"" + channel.channelFormatId() + "\" audioChannelFormatName=\"" + name
        + "\" typeLabel=\"" + (bed ? "0001" : "0003") + "\" typeDefinition=\"" + pack.typeDefinition + "\">\n";
    const auto blockId = "AB_" + channel.number + "_00000001";
    if (bed)
    {
        // A bed channel's one block has no time: it holds for the whole programme.
        xml += "          <audioBlockFormat audioBlockFormatID=\"" + blockId + "\">\n";
        xml += "            <speakerLabel>" + channel.speakerLabel + "</speakerLabel>\n";
        // Dereferenced without a check: the channel's Cartesian position must be set, here and in
        // the object branch.
        position (xml, *channel.cartesian);
    }
    else
    {
        // The block starts with its object and has the same duration text, so the one position
        // covers the object's whole length.
        xml += "          <audioBlockFormat audioBlockFormatID=\"" + blockId + "\" rtime=\"00:00:00.00000\" duration=\"" + end + "\">\n";
        position (xml, *channel.cartesian);
        xml += "            <jumpPosition interpolationLength=\"0\">1</jumpPosition>\n";
    }
    xml += "          </audioBlockFormat>\n";
    xml += "        </audioChannelFormat>\n";
}

void streamAndTrackFormats (std::string& xml, const AdmPack& pack, const AdmChannel& channel)
{
    // The prefix is plain text, so only the channel's name needs escaping. Stream and track format
    // share the result.
    const auto name = "PCM_" + xmlEscaped (channel.name);
    xml += "        <audioStreamFormat audioStreamFormatID=\"" + channel.streamFormatId() + "\" audioStreamFormatName=\"" + name
        + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
    xml += "          <audioChannelFormatIDRef>" + channel.channelFormatId() + "</audioChannelFormatIDRef>\n";
    // The stream refers to the pack as well as the channel, which the streams written by admXml do
    // not.
    xml += "          <audioPackFormatIDRef>" + pack.id + "</audioPackFormatIDRef>\n";
    xml += "          <audioTrackFormatIDRef>" + channel.trackFormatId() + "</audioTrackFormatIDRef>\n";
    xml += "        </audioStreamFormat>\n";
    xml += "        <audioTrackFormat audioTrackFormatID=\"" + channel.trackFormatId() + "\" audioTrackFormatName=\"" + name
        + "\" formatLabel=\"0001\" formatDefinition=\"PCM\">\n";
    xml += "          <audioStreamFormatIDRef>" + channel.streamFormatId() + "</audioStreamFormatIDRef>\n";
    xml += "        </audioTrackFormat>\n";
}

std::string rounded (double value)
{
    char text[32];
    // Rounds in two steps as loudnessMetadata does, so both documents show the same figure:
    // -14.236 becomes -1424 hundredths and prints as -14.24.
    std::snprintf (text, sizeof (text), "%.2f", std::round (value * 100.0) / 100.0);
    return text;
}
} // namespace

std::string atmosAdmXml (const AdmDescription& description, const AdmProgrammeFacts& programme)
{
    const auto end = admTimecode (programme.lengthInFrames, programme.sampleRate);
    std::string xml;
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2016\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xml:lang=\"en\">\n";
    xml += "  <coreMetadata>\n    <format>\n      <audioFormatExtended>\n";

    // The name is the fixed one; programme.name is not used in this document.
    xml += "        <audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + std::string (atmosProgrammeName)
        + "\" start=\"00:00:00.00000\" end=\"" + end + "\">\n";
    // The IDs depend on the object's index alone, so this loop and the one that writes the
    // contents must run over the same list in the same order. The bed at index 0 gets ACO_1001,
    // the object after it ACO_1002.
    for (size_t i = 0; i < description.objects.size(); ++i)
        xml += "          <audioContentIDRef>" + contentId (i) + "</audioContentIDRef>\n";
    // Without a finite integrated loudness the whole element is left out, even if the true peak is
    // finite. A true peak that is not finite drops only its own line.
    if (programme.loudness.has_value() && std::isfinite (programme.loudness->integratedLufs))
    {
        xml += "          <loudnessMetadata>\n";
        xml += "            <integratedLoudness>" + rounded (programme.loudness->integratedLufs) + "</integratedLoudness>\n";
        if (std::isfinite (programme.loudness->maxTruePeakDbtp))
            xml += "            <maxTruePeak>" + rounded (programme.loudness->maxTruePeakDbtp) + "</maxTruePeak>\n";
        xml += "          </loudnessMetadata>\n";
    }
    xml += "        </audioProgramme>\n";

    for (size_t i = 0; i < description.objects.size(); ++i)
    {
        const auto& object = description.objects[i];
        xml += "        <audioContent audioContentID=\"" + contentId (i) + "\" audioContentName=\"" + xmlEscaped (object.name) + "\">\n";
        xml += "          <audioObjectIDRef>" + object.id + "</audioObjectIDRef>\n";
        xml += "          <dialogue mixedContentKind=\"0\">2</dialogue>\n";
        xml += "        </audioContent>\n";
    }

    appendAudioObjects (xml, description, end);

    for (const auto& object : description.objects)
    {
        const bool bed = object.pack.typeDefinition == "DirectSpeakers";
        xml += "        <audioPackFormat audioPackFormatID=\"" + object.pack.id + "\" audioPackFormatName=\"" + xmlEscaped (object.pack.name)
            + "\" typeLabel=\"" + (bed ? "0001" : "0003") + "\" typeDefinition=\"" + object.pack.typeDefinition + "\">\n";
        for (const auto& channel : object.pack.channels)
            xml += "          <audioChannelFormatIDRef>" + channel.channelFormatId() + "</audioChannelFormatIDRef>\n";
        xml += "        </audioPackFormat>\n";
    }
    // The pack is passed along because a channel does not know its own type; the pack's
    // typeDefinition decides between a bed block and an object block.
    for (const auto& object : description.objects)
        for (const auto& channel : object.pack.channels)
            channelFormat (xml, object.pack, channel, end);
    for (const auto& object : description.objects)
        for (const auto& channel : object.pack.channels)
            streamAndTrackFormats (xml, object.pack, channel);

    appendTrackUids (xml, description, programme);

    xml += "      </audioFormatExtended>\n    </format>\n  </coreMetadata>\n</ebuCoreMain>\n";
    return xml;
}

std::size_t atmosAdmXmlReservedBytes (const AdmDescription& description)
{
    // The widest figures: a thousand hours at 384 kHz and six-character loudness figures.
    AdmProgrammeFacts widest { atmosProgrammeName, 384000, 32, 1000ull * 3600ull * 384000ull,
                               AdmLoudness { -100.0, -100.0, -100.0, -100.0, -100.0 } };
    // Measured on a full document, with finite loudness figures so that both loudness elements
    // count. No name is needed as a parameter, since the programme's name is fixed; the object
    // names come from the description, which must match the final one.
    return atmosAdmXml (description, widest).size() + 64;
}
} // namespace hvup::render
