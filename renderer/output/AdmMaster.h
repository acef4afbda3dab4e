// The ADM description of a master (ITU-R BS.2076): which track feeds which loudspeaker or object,
// the IDs that tie tracks, packs and objects together, and the chna chunk (ITU-R BS.2088) that lists them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hvup::render
{
/** Where an object plays, in ADM's polar coordinates: degrees, azimuth counted anticlockwise
    (positive to the listener's left), elevation positive upwards. */
struct ObjectPosition
{
    double azimuth = 0.0;
    double elevation = 0.0;
};

/** Where the stereo stems play as objects. Each position is the left channel's; the right
    channel mirrors it (azimuth negated). The defaults are where the bed plays each component:
    the direct pair on the front loudspeakers, the ambience pair between the side (+-90) and
    back (+-135) loudspeakers that carry most of it. */
struct StemObjectPositions
{
    ObjectPosition direct { 30.0, 0.0 };
    ObjectPosition ambience { 110.0, 0.0 };
};

/** The direct and ambience objects of one stem of a mix: its name (which names its objects,
    "VOX Direct L"; empty for the one input's own stems, "Direct L") and where they play. */
struct StemObjectGroup
{
    std::string name;
    StemObjectPositions positions;
};

/** A position in ADM's Cartesian coordinates: X from left (-1) to right (+1), Y from back
    (-1) to front (+1), Z from the listener's level (0) to the ceiling (+1), -1 below. */
struct CartesianPosition
{
    double x = 0.0, y = 0.0, z = 0.0;
};

/** Which rules an ADM master follows: plain ITU-R BS.2076 with the common definitions, or the
    Dolby Atmos Master ADM Profile that the stores ingest. */
enum class AdmProfile
{
    bs2076,
    atmosMaster
};

/** One channel of a pack: its channel, stream and track formats and, for an object channel,
    its position. A common definition is referred to by its IDs and not written out. */
struct AdmChannel
{
    std::string name;
    std::string number; // the eight hex digits that its AC_, AS_ and AT_ IDs share
    bool commonDefinition = false;
    std::optional<ObjectPosition> position;
    std::optional<CartesianPosition> cartesian; // written in Cartesian coordinates instead
    std::string speakerLabel;                   // a bed channel's loudspeaker, e.g. RC_Lss

    std::string channelFormatId() const { return "AC_" + number; }
    std::string streamFormatId() const { return "AS_" + number; }
    std::string trackFormatId() const { return "AT_" + number + "_01"; }
};

/** An audioPackFormat: a common definition referred to by its ID, or one the master defines. */
struct AdmPack
{
    std::string id, name;
    std::string typeDefinition; // "DirectSpeakers" or "Objects"
    bool commonDefinition = false;
    std::vector<AdmChannel> channels;
};

/** An audioObject and the file tracks (1-based) that feed its pack's channels, in pack order. */
struct AdmObject
{
    std::string id, name;
    AdmPack pack;
    std::vector<int> tracks;
};

/** Everything the axml and chna of one master say. */
struct AdmDescription
{
    std::vector<AdmObject> objects; // the bed first, then the stem objects
    int numTracks = 0;
};

/** The ID of the audioTrackUID of file track `index` (1-based): ATU_00000001, ... */
std::string trackUidId (int index);

/** The 7.1.4 bed as the ITU common definition of its layout (the "4+7+0" DirectSpeakers pack,
    AP_00010017) on tracks 1 to 12, each track naming the loudspeaker that its file channel
    plays on; with `stemObjects`, the direct and ambience stems follow as Objects-type objects
    on tracks 13 to 16 and the LFE stem as an LFE DirectSpeakers object on track 17. */
AdmDescription describeMaster (bool stemObjects, const StemObjectPositions& positions);

/** The bed as above, then each group's direct and ambience pairs as Objects-type objects on the
    tracks after it (four a group), and with `lfeObject` the LFE stem on the track after those. */
AdmDescription describeMaster (const std::vector<StemObjectGroup>& groups, bool lfeObject);

/** The chna chunk's payload: the track and UID counts, then for each track its index, UID,
    track format and pack. */
std::vector<unsigned char> chnaPayload (const AdmDescription& description);
} // namespace hvup::render
