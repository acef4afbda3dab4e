#include "renderer/output/AdmMaster.h"

#include "renderer/output/BedFileChannels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace hvup::render
{
namespace
{
/** A loudspeaker of the common definitions' "4+7+0" pack (ITU-R BS.2094; the layout is
    ITU-R BS.2051 system J): its label and the number its AC_, AS_ and AT_ IDs share. */
struct CommonLoudspeaker
{
    const char* label;
    const char* number;
    const char* name;
};

constexpr const char* pack4Plus7Plus0 = "AP_00010017";

/** The pack's loudspeakers in the pack's own order, which puts the sides (M+090, M-090)
    before the backs (M+135, M-135); the file carries the backs first, so a track finds its
    loudspeaker by label, never by position in this list. */
constexpr CommonLoudspeaker loudspeakers4Plus7Plus0[] {
    { "M+030", "00010001", "FrontLeft" },
    { "M-030", "00010002", "FrontRight" },
    { "M+000", "00010003", "FrontCentre" },
    { "LFE1", "00010004", "LowFrequencyEffects" },
    { "M+090", "0001000a", "SideLeft" },
    { "M-090", "0001000b", "SideRight" },
    { "M+135", "0001001c", "BackLeftMid" },
    { "M-135", "0001001d", "BackRightMid" },
    { "U+045", "00010022", "TopFrontLeftMid" },
    { "U-045", "00010023", "TopFrontRightMid" },
    { "U+135", "0001001e", "TopBackLeftMid" },
    { "U-135", "0001001f", "TopBackRightMid" },
};

const CommonLoudspeaker& loudspeakerLabelled (const char* label)
{
    for (const auto& loudspeaker : loudspeakers4Plus7Plus0)
        if (std::strcmp (loudspeaker.label, label) == 0)
            return loudspeaker;
    throw std::logic_error (std::string ("no loudspeaker ") + label + " in the 4+7+0 pack");
}

AdmChannel commonChannel (const CommonLoudspeaker& loudspeaker)
{
    AdmChannel channel;
    channel.name = loudspeaker.name;
    channel.number = loudspeaker.number;
    channel.commonDefinition = true;
    return channel;
}

AdmObject bedObject()
{
    AdmObject bed { "AO_1001", "7.1.4 bed", {}, {} };
    bed.pack = { pack4Plus7Plus0, "7.1.4 (4+7+0)", "DirectSpeakers", true, {} };
    int track = 1;
    for (const auto& fileChannel : bedFileChannels())
    {
        bed.pack.channels.push_back (commonChannel (loudspeakerLabelled (fileChannel.speakerLabel)));
        bed.tracks.push_back (track++);
    }
    return bed;
}

/** A stereo stem as one object whose Objects-type pack has a left and a right channel, the
    right mirroring the left's position. */
AdmObject stereoStemObject (const char* objectId, const char* name, const char* packId, int firstChannel, const ObjectPosition& left,
                            int firstTrack)
{
    AdmObject object { objectId, name, {}, { firstTrack, firstTrack + 1 } };
    object.pack = { packId, name, "Objects", false, {} };
    const ObjectPosition right { -left.azimuth, left.elevation };
    for (int side = 0; side < 2; ++side)
    {
        char number[9];
        std::snprintf (number, sizeof (number), "0003%04x", firstChannel + side);
        object.pack.channels.push_back ({ std::string (name) + (side == 0 ? " L" : " R"), number, false, side == 0 ? left : right });
    }
    return object;
}
} // namespace

std::string trackUidId (int index)
{
    char id[13];
    std::snprintf (id, sizeof (id), "ATU_%08x", static_cast<unsigned> (index));
    return id;
}

AdmDescription describeMaster (bool stemObjects, const StemObjectPositions& positions)
{
    return stemObjects ? describeMaster ({ { "", positions } }, true) : describeMaster ({}, false);
}

AdmDescription describeMaster (const std::vector<StemObjectGroup>& groups, bool lfeObject)
{
    AdmDescription description;
    description.objects.push_back (bedObject());
    unsigned object = 0x1002, pack = 0x1001;
    int channel = 0x1001, track = 13;
    auto nextId = [] (const char* prefix, unsigned number) {
        char id[16];
        std::snprintf (id, sizeof (id), "%s%04x", prefix, number);
        return std::string (id);
    };
    for (const auto& group : groups)
    {
        const auto prefix = group.name.empty() ? std::string() : group.name + " ";
        for (const auto& [name, left] : { std::pair { "Direct", group.positions.direct }, std::pair { "Ambience", group.positions.ambience } })
        {
            description.objects.push_back (
                stereoStemObject (nextId ("AO_", object++).c_str(), (prefix + name).c_str(), nextId ("AP_0003", pack++).c_str(), channel, left, track));
            channel += 2;
            track += 2;
        }
    }
    if (lfeObject)
    {
        // The LFE stem plays on the LFE loudspeaker: a pack of our own around the common
        // definition's LFE channel, since no common pack holds the LFE alone.
        AdmObject lfe { nextId ("AO_", object), "LFE", {}, { track } };
        lfe.pack = { "AP_00011001", "LFE", "DirectSpeakers", false, { commonChannel (loudspeakerLabelled ("LFE1")) } };
        description.objects.push_back (lfe);
    }
    for (const auto& o : description.objects)
        description.numTracks += static_cast<int> (o.tracks.size());
    return description;
}

std::vector<unsigned char> chnaPayload (const AdmDescription& description)
{
    // numTracks and numUIDs (uint16 each), then 40 bytes a track: trackIndex (uint16), UID
    // (12 characters), trackRef (14), packRef (11) and a pad byte.
    std::vector<unsigned char> payload (4 + 40 * static_cast<size_t> (description.numTracks), 0);
    auto put16 = [&payload] (size_t at, int value) {
        payload[at] = static_cast<unsigned char> (value);
        payload[at + 1] = static_cast<unsigned char> (value >> 8);
    };
    auto putText = [&payload] (size_t at, const std::string& text, size_t length) {
        std::memcpy (payload.data() + at, text.data(), std::min (length, text.size()));
    };
    put16 (0, description.numTracks);
    put16 (2, description.numTracks);

    size_t at = 4;
    for (const auto& object : description.objects)
        for (size_t c = 0; c < object.tracks.size(); ++c)
        {
            put16 (at, object.tracks[c]);
            putText (at + 2, trackUidId (object.tracks[c]), 12);
            putText (at + 14, object.pack.channels[c].trackFormatId(), 14);
            putText (at + 28, object.pack.id, 11);
            at += 40;
        }
    return payload;
}
} // namespace hvup::render
