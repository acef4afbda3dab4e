/*
 * Judges the header data of one Bw64File against a fixed list of rules and returns one line of
 * text per finding. The run starts with the plain audio figures, then parses the axml with
 * libxml2, groups the children of audioFormatExtended by element name and indexes them by ID. The
 * checks then go from the programme down to the track UIDs, all adding to one shared list, so a
 * broken rule seldom hides the next. Only an axml that does not parse or lacks the expected frame
 * ends the run early. Object checks need the programme's end and the ID index, so the order of the
 * steps matters.
 */
#include "AtmosProfileCheck.h"
#include "XmlNodes.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace rendertest
{
namespace
{
// The axes can be read off the table below: x runs from -1 (left) to 1 (right), y from -1 (rear)
// to 1 (front), and z is 1 for the top channels and -1 for the LFE.
struct BedChannel
{
    const char* label;
    const char* name;
    double x, y, z;
};

/** The profile's room-centric bed channels with their fixed positions. */
const std::map<std::string, BedChannel>& bedChannels()
{
    // A function-local static is built on the first call and shared by all later ones, so
    // iterators from separate bedChannels() calls belong to the same map and can be compared.
    static const std::map<std::string, BedChannel> table {
        { "RC_L", { "RC_L", "RoomCentricLeft", -1, 1, 0 } },
        { "RC_R", { "RC_R", "RoomCentricRight", 1, 1, 0 } },
        { "RC_C", { "RC_C", "RoomCentricCenter", 0, 1, 0 } },
        { "RC_LFE", { "RC_LFE", "RoomCentricLFE", -1, 1, -1 } },
        { "RC_Lss", { "RC_Lss", "RoomCentricLeftSideSurround", -1, 0, 0 } },
        { "RC_Rss", { "RC_Rss", "RoomCentricRightSideSurround", 1, 0, 0 } },
        { "RC_Lrs", { "RC_Lrs", "RoomCentricLeftRearSurround", -1, -1, 0 } },
        { "RC_Rrs", { "RC_Rrs", "RoomCentricRightRearSurround", 1, -1, 0 } },
        { "RC_Lts", { "RC_Lts", "RoomCentricLeftTopSurround", -1, 0, 1 } },
        { "RC_Rts", { "RC_Rts", "RoomCentricRightTopSurround", 1, 0, 1 } },
    };
    return table;
}

/** The bed layouts the profile allows, each in its one channel order. */
const std::vector<std::vector<std::string>>& allowedBeds()
{
    static const std::vector<std::vector<std::string>> beds {
        { "RC_L", "RC_R" },
        { "RC_L", "RC_R", "RC_C" },
        { "RC_L", "RC_R", "RC_C", "RC_Ls", "RC_Rs" },
        { "RC_L", "RC_R", "RC_C", "RC_LFE", "RC_Ls", "RC_Rs" },
        { "RC_L", "RC_R", "RC_C", "RC_Lss", "RC_Rss", "RC_Lrs", "RC_Rrs" },
        { "RC_L", "RC_R", "RC_C", "RC_LFE", "RC_Lss", "RC_Rss", "RC_Lrs", "RC_Rrs" },
        { "RC_L", "RC_R", "RC_C", "RC_Lss", "RC_Rss", "RC_Lrs", "RC_Rrs", "RC_Lts", "RC_Rts" },
        { "RC_L", "RC_R", "RC_C", "RC_LFE", "RC_Lss", "RC_Rss", "RC_Lrs", "RC_Rrs", "RC_Lts", "RC_Rts" },
    };
    return beds;
}

/** hh:mm:ss.zzzzz as seconds; NaN when malformed. */
double seconds (const std::string& time)
{
    unsigned hours = 0, minutes = 0;
    double secs = 0.0;
    char tail = 0;
    // Fourteen characters leave room for exactly five decimals. The extra %c catches trailing
    // text: it would make sscanf return 4 instead of 3. For example, 00:01:30.50000 gives 0 + 60 +
    // 30.5 = 90.5.
    if (time.size() != 14 || std::sscanf (time.c_str(), "%2u:%2u:%lf%c", &hours, &minutes, &secs, &tail) != 3)
        return std::nan ("");
    return hours * 3600.0 + minutes * 60.0 + secs;
}

// Reads `length` hex digits of an ID from position `at`. An ID that is too short gives 0, which
// lies below every range the callers accept, so it is reported there and needs no error path here.
unsigned hexPart (const std::string& id, size_t at, size_t length)
{
    if (id.size() < at + length)
        return 0;
    // strtoul stops at the first character that is not a hex digit, so a damaged number yields the
    // value of its leading digits, or 0 when there are none.
    return static_cast<unsigned> (std::strtoul (id.substr (at, length).c_str(), nullptr, 16));
}

// Builds the expected spelling of an ID, zero-padded and in lower-case hex: ("ACO_", 0x1001, 4)
// gives ACO_1001 and ("ATU_", 10, 8) gives ATU_0000000a. Callers compare it as text, so an
// upper-case digit counts as a difference.
std::string hexId (const char* prefix, unsigned value, int digits)
{
    // The longest text built here is a four-character prefix with eight digits, well within the
    // buffer.
    char text[32];
    std::snprintf (text, sizeof (text), "%s%0*x", prefix, digits, value);
    return text;
}

// Holds the state of one check. It is meant for a single run(): the problems and the indexes
// accumulate in members and are not cleared.
class Checker
{
public:
    explicit Checker (const Bw64File& f) : file (f) {}

    std::vector<std::string> run()
    {
        // The audio figures come first because they do not depend on the XML, so their problems
        // are reported even when the axml cannot be read.
        checkFile();
        // The deleter frees the tree on every return path. NONET keeps the parser off the network,
        // and the other two flags stop libxml2 from printing its own messages, so a failure shows
        // only as a null document.
        std::unique_ptr<xmlDoc, void (*) (xmlDocPtr)> document (
            xmlReadMemory (file.axml.data(), static_cast<int> (file.axml.size()), "axml.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
        if (document == nullptr)
        {
            problem ("the axml is not well-formed XML");
            return problems;
        }
        const xmlNode* root = xmlDocGetRootElement (document.get());
        const xmlNode* extended = findExtended (root);
        if (extended == nullptr)
            return problems;
        // Grouping by element name lets each check walk one kind. Within a kind the order of the
        // children is kept, which checkObjects relies on when it follows the numbering.
        for (const auto* element : children (extended))
            elements[name (element)].push_back (element);
        // The index spans all kinds, since the ID prefixes keep them apart. If two elements share
        // an ID, the later one replaces the earlier.
        for (const auto& [kind, list] : elements)
            for (const auto* element : list)
                byId[idOf (kind, element)] = element;

        // This must precede checkObjects, which compares each object's duration with the
        // programmeEnd that is stored here.
        checkProgramme();
        checkContents();
        checkObjects();
        checkChannelFormats();
        checkStreamsAndTracks();
        checkTrackUids();
        return problems;
    }

private:
    void problem (const std::string& text) { problems.push_back (text); }

    // The ID attribute is normally the element name plus "ID", as in audioObjectID on audioObject.
    // The track UID is the exception and uses plain UID.
    static std::string idOf (const std::string& kind, const xmlNode* element)
    {
        if (kind == "audioTrackUID")
            return attribute (element, "UID");
        return attribute (element, (kind + "ID").c_str());
    }

    // A kind that does not occur gets an empty list through operator[], so callers can loop
    // without a test. Because of that insertion the method cannot be const; references handed out
    // earlier stay valid, as std::map does not move its nodes.
    const std::vector<const xmlNode*>& all (const char* kind) { return elements[kind]; }

    // Length of the audio from the chunk sizes. With 2 channels of 24 bits a frame is 6 bytes, so
    // 288000 bytes at 48000 Hz are 48000 frames, or 1 second.
    double fileSeconds() const
    {
        const auto frameBytes = static_cast<std::uint64_t> (file.numChannels) * static_cast<std::uint64_t> (file.bitsPerSample / 8);
        // A zero frame size or rate gives 0 instead of a division by zero. The integer division
        // drops an incomplete last frame.
        return frameBytes == 0 || file.sampleRate == 0 ? 0.0 : static_cast<double> (file.dataBytes / frameBytes) / file.sampleRate;
    }

    void checkFile()
    {
        if (file.sampleRate != 48000 && file.sampleRate != 96000)
            problem ("sample rate " + std::to_string (file.sampleRate) + " Hz: only 48000 and 96000 are allowed");
        if (file.bitsPerSample != 24)
            problem (std::to_string (file.bitsPerSample) + "-bit samples: only 24-bit PCM is allowed");
        if (file.numChannels > 128)
            problem (std::to_string (file.numChannels) + " tracks: at most 128 are allowed");
        // Both counts have to equal the channel count: together they ask for one UID per track and
        // a track for each channel.
        if (file.chnaTracks != file.numChannels || file.chnaUids != file.numChannels)
            problem ("the chna lists " + std::to_string (file.chnaTracks) + " tracks for " + std::to_string (file.numChannels) + " channels");
    }

    // Walks ebuCoreMain/coreMetadata/format/audioFormatExtended and reports which part of the path
    // is wrong. A null result has already been recorded as a problem, so run() can simply return.
    const xmlNode* findExtended (const xmlNode* root)
    {
        if (root == nullptr || name (root) != "ebuCoreMain")
        {
            problem ("the axml's root is not ebuCoreMain");
            return nullptr;
        }
        // The innermost return takes the first match in the tree; further audioFormatExtended
        // elements are not looked at.
        for (const auto* core : children (root, "coreMetadata"))
            for (const auto* format : children (core, "format"))
                for (const auto* extended : children (format, "audioFormatExtended"))
                    return extended;
        problem ("no coreMetadata/format/audioFormatExtended");
        return nullptr;
    }

    void checkProgramme()
    {
        const auto& programmes = all ("audioProgramme");
        if (programmes.size() != 1)
        {
            problem (std::to_string (programmes.size()) + " audioProgrammes: exactly one is allowed");
            // Without exactly one programme there is no single end time to compare with, so the
            // remaining programme checks are skipped.
            return;
        }
        const auto* programme = programmes.front();
        if (attribute (programme, "audioProgrammeID") != "APR_1001")
            problem ("the programme is " + attribute (programme, "audioProgrammeID") + ", not APR_1001");
        if (attribute (programme, "audioProgrammeName") != "Atmos_Master")
            problem ("the programme is named \"" + attribute (programme, "audioProgrammeName") + "\", not Atmos_Master");
        if (attribute (programme, "start") != "00:00:00.00000")
            problem ("the programme starts at " + attribute (programme, "start"));
        programmeEnd = attribute (programme, "end");
        // The condition is written as "not within" so that a NaN from a malformed time is also
        // reported; a plain "greater than" would be false for NaN. The tolerance is just over half
        // of the fifth decimal: 48001 frames at 48000 Hz last 1.0000208 s, and a written 1.00002
        // is off by only 0.0000008.
        if (! (std::abs (seconds (programmeEnd) - fileSeconds()) <= 0.000006))
            problem ("the programme ends at " + programmeEnd + ", the audio after " + std::to_string (fileSeconds()) + " s");
        for (const auto* loudness : children (programme, "loudnessMetadata"))
            for (const char* forbidden : { "loudnessMethod", "loudnessRecType", "loudnessCorrectionType" })
                if (hasAttribute (loudness, forbidden))
                    problem (std::string ("the programme's loudnessMetadata carries ") + forbidden);
        if (hasAttribute (programme, "typeLabel"))
            problem ("the programme carries a typeLabel");
        // Content references must count up from ACO_1001 without gaps, in the order in which the
        // programme lists them.
        unsigned expected = 0x1001;
        for (const auto& ref : references (programme, "audioContentIDRef"))
            if (ref != hexId ("ACO_", expected++, 4))
                problem ("content " + ref + " is out of sequence (expected " + hexId ("ACO_", expected - 1, 4) + ")");
    }

    void checkContents()
    {
        if (all ("audioContent").size() > 123)
            problem ("more than 123 audioContents");
        for (const auto* c : all ("audioContent"))
        {
            const auto id = attribute (c, "audioContentID");
            const auto dialogues = children (c, "dialogue");
            // The size test comes first and guards the access to dialogues[0]. Both the attribute
            // and the element's text are compared as strings, so a value such as "02" does not
            // pass.
            if (dialogues.size() != 1 || attribute (dialogues[0], "mixedContentKind") != "0" || content (dialogues[0]) != "2")
                problem ("content " + id + " lacks exactly one <dialogue mixedContentKind=\"0\">2</dialogue>");
            if (references (c, "audioObjectIDRef").empty())
                problem ("content " + id + " holds no object");
            if (hasAttribute (c, "typeLabel"))
                problem ("content " + id + " carries a typeLabel");
        }
    }

    // Follows the object numbering through the file and checks each object's tracks, times and
    // pack. A bed uses up one number per track, an object of type Objects just one.
    void checkObjects()
    {
        int objectsOfTypeObjects = 0;
        // The lowest number the next object may have. A bed AO_1001 with 10 tracks moves it to
        // 0x1001 + 10 = 0x100b.
        unsigned nextFreeObject = 0x1001;
        for (const auto* o : all ("audioObject"))
        {
            const auto id = attribute (o, "audioObjectID");
            const auto number = hexPart (id, 3, 4);
            const auto packs = references (o, "audioPackFormatIDRef");
            const auto uids = references (o, "audioTrackUIDRef");
            // An object is a bed when its only pack has type label 0001; rfind with position 0 is
            // a starts-with test. An object with no pack or several packs is therefore handled as
            // type Objects.
            const bool bed = packs.size() == 1 && packs[0].rfind ("AP_0001", 0) == 0;
            // The top number 0x1080 is 0x1001 + 127, which leaves exactly 128 numbers, one for
            // each possible track.
            if (number < nextFreeObject || number > 0x1080)
                problem ("object " + id + " is outside the free IDs (the next free is " + hexId ("AO_", nextFreeObject, 4) + ")");
            // The first ten numbers are kept for beds even when the beds are smaller: after a
            // single stereo bed the next free number is 0x1003, but an object still has to start
            // at AO_100b.
            if (! bed && number < 0x100b)
                problem ("object " + id + " of type Objects comes before AO_100b");
            // Taking the maximum keeps the bound from falling back after an object with too low a
            // number, so a reused number is still noticed later.
            nextFreeObject = std::max (nextFreeObject, number + (bed ? static_cast<unsigned> (uids.size()) : 1u));
            if (packs.size() != 1)
                problem ("object " + id + " refers to " + std::to_string (packs.size()) + " packs");
            if (bed && (uids.empty() || uids.size() > 10))
                problem ("the bed object " + id + " has " + std::to_string (uids.size()) + " tracks: 1 to 10 are allowed");
            if (! bed)
            {
                ++objectsOfTypeObjects;
                if (uids.size() != 1)
                    problem ("object " + id + " has " + std::to_string (uids.size()) + " tracks: an object has exactly one");
            }
            if (attribute (o, "start") != "00:00:00.00000")
                problem ("object " + id + " does not start at zero");
            // The times are compared as text, so the duration must be spelled exactly like the
            // programme's end.
            if (attribute (o, "duration") != programmeEnd)
                problem ("object " + id + " lasts " + attribute (o, "duration") + ", not the programme's " + programmeEnd);
            if (! packs.empty())
                checkPack (packs[0], bed);
        }
        // 118 is also the count of numbers from 0x100b to 0x1080, which is the 128 tracks less the
        // ten kept for beds.
        if (objectsOfTypeObjects > 118)
            problem (std::to_string (objectsOfTypeObjects) + " objects: at most 118 are allowed");
    }

    // Looks the pack up through byId. An Objects pack needs just one channel; for a bed the
    // speaker labels are collected in reference order and compared with the allowed layouts.
    void checkPack (const std::string& packId, bool bed)
    {
        const auto found = byId.find (packId);
        if (found == byId.end())
        {
            problem ("pack " + packId + " is not defined in the file");
            return;
        }
        const auto channels = references (found->second, "audioChannelFormatIDRef");
        if (! bed)
        {
            if (channels.size() != 1)
                problem ("Objects pack " + packId + " has " + std::to_string (channels.size()) + " channels");
            return;
        }
        std::vector<std::string> labels;
        for (const auto& channelId : channels)
        {
            const auto channel = byId.find (channelId);
            const auto blocks = channel == byId.end() ? std::vector<const xmlNode*> {} : children (channel->second, "audioBlockFormat");
            const auto labelNodes = blocks.empty() ? std::vector<const xmlNode*> {} : children (blocks[0], "speakerLabel");
            // An undefined channel, or one without a block or label, becomes "?". It matches no
            // layout and keeps its place in the message.
            labels.push_back (labelNodes.empty() ? "?" : content (labelNodes[0]));
        }
        // Whole vectors are compared, so an extra, missing or swapped channel fails: RC_L RC_R
        // RC_C passes, RC_L RC_C RC_R does not.
        if (std::find (allowedBeds().begin(), allowedBeds().end(), labels) == allowedBeds().end())
        {
            std::string layout;
            for (const auto& label : labels)
                layout += " " + label;
            problem ("bed pack " + packId + " holds" + layout + ": not one of the allowed layouts in its order");
        }
    }

    // Checks an ID made of a three-character prefix, four digits of type label and four of number.
    // In AP_00011001, numberAt is 7: the number is 1001 and the label, four characters earlier, is
    // 0001.
    void checkCustomId (const std::string& id, size_t numberAt, const std::string& typeLabel)
    {
        if (hexPart (id, numberAt, 4) < 0x1001)
            problem (id + " is not in the custom range (from 1001)");
        if (id.substr (numberAt - 4, 4) != typeLabel)
            problem (id + " does not carry its typeLabel " + typeLabel);
    }

    void checkChannelFormats()
    {
        for (const auto* p : all ("audioPackFormat"))
            checkCustomId (attribute (p, "audioPackFormatID"), 7, attribute (p, "typeLabel"));
        for (const auto* c : all ("audioChannelFormat"))
        {
            const auto id = attribute (c, "audioChannelFormatID");
            checkCustomId (id, 7, attribute (c, "typeLabel"));
            if (! children (c, "frequency").empty())
                problem ("channel " + id + " has a frequency element");
            const auto blocks = children (c, "audioBlockFormat");
            // Here the type definition decides what counts as a bed channel, not the ID prefix as
            // in checkObjects. Any other definition is checked as an object channel.
            if (attribute (c, "typeDefinition") == "DirectSpeakers")
                checkBedChannel (c, id, blocks);
            else
                checkObjectChannel (id, blocks);
        }
    }

    /** Cartesian X, Y, Z of a block; false when it is not written in Cartesian form. */
    bool cartesianPosition (const std::string& id, const xmlNode* block, double (&xyz)[3])
    {
        const auto flags = children (block, "cartesian");
        if (flags.size() != 1 || content (flags[0]) != "1")
            problem ("block of " + id + " is not flagged cartesian 1");
        // Records which axes were present, because the caller's initial 0.0 cannot be told from a
        // written zero. A repeated coordinate overwrites the earlier value.
        bool seen[3] { false, false, false };
        for (const auto* position : children (block, "position"))
        {
            const auto coordinate = attribute (position, "coordinate");
            const int axis = coordinate == "X" ? 0 : coordinate == "Y" ? 1 : coordinate == "Z" ? 2 : -1;
            if (axis < 0)
            {
                problem ("block of " + id + " has a " + coordinate + " coordinate: only X, Y and Z are allowed");
                // Leaves at once, so the remaining coordinates are not read and the caller must
                // not rely on xyz.
                return false;
            }
            xyz[axis] = std::strtod (content (position).c_str(), nullptr);
            seen[axis] = true;
            if (std::abs (xyz[axis]) > 1.0)
                problem ("block of " + id + ": " + coordinate + " outside -1 to 1");
        }
        if (! seen[0] || ! seen[1])
            problem ("block of " + id + " lacks X or Y");
        // Z may be absent and then keeps the caller's value, 0. The cartesian flag is reported
        // above but does not affect this result.
        return seen[0] && seen[1];
    }

    void checkBedChannel (const xmlNode* c, const std::string& id, const std::vector<const xmlNode*>& blocks)
    {
        if (blocks.size() != 1)
        {
            problem ("bed channel " + id + " has " + std::to_string (blocks.size()) + " blocks: exactly one is allowed");
            return;
        }
        const auto* block = blocks[0];
        if (hasAttribute (block, "rtime") || hasAttribute (block, "duration"))
            problem ("bed channel " + id + "'s block carries a time");
        const auto labels = children (block, "speakerLabel");
        // Unless there is exactly one label this is an empty text, which is no key of the table,
        // so the lookup below reports it.
        const auto label = labels.size() == 1 ? content (labels[0]) : std::string();
        const auto known = bedChannels().find (label);
        if (known == bedChannels().end())
        {
            problem ("bed channel " + id + " has speaker label \"" + label + "\", not a room-centric one");
            return;
        }
        if (attribute (c, "audioChannelFormatName") != known->second.name)
            problem ("bed channel " + id + " is named " + attribute (c, "audioChannelFormatName") + ", not " + known->second.name);
        double xyz[3] { 0.0, 0.0, 0.0 };
        // Exact comparison of doubles is fine here, as -1, 0 and 1 have exact representations.
        // Since a missing Z stays 0, an RC_LFE channel has to write its Z of -1.
        if (cartesianPosition (id, block, xyz)
            && (xyz[0] != known->second.x || xyz[1] != known->second.y || xyz[2] != known->second.z))
            problem ("bed channel " + id + " (" + label + ") is not at its fixed position");
        // The block ID repeats the channel's digits and ends in block number 1: AC_00011001 needs
        // AB_00011001_00000001.
        if (attribute (block, "audioBlockFormatID") != "AB_" + id.substr (3) + "_00000001")
            problem ("bed channel " + id + "'s block is " + attribute (block, "audioBlockFormatID"));
    }

    void checkObjectChannel (const std::string& id, const std::vector<const xmlNode*>& blocks)
    {
        if (blocks.empty())
            problem ("object channel " + id + " has no block");
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto* block = blocks[b];
            // Blocks count from 1 in hex, in file order: the tenth block of AC_00031001 is
            // AB_00031001_0000000a.
            if (attribute (block, "audioBlockFormatID") != "AB_" + id.substr (3) + hexId ("_", static_cast<unsigned> (b + 1), 8))
                problem ("object channel " + id + "'s block " + std::to_string (b + 1) + " is " + attribute (block, "audioBlockFormatID"));
            if (! hasAttribute (block, "rtime") || ! hasAttribute (block, "duration"))
                problem ("object channel " + id + "'s block lacks rtime or duration");
            double xyz[3] { 0.0, 0.0, 0.0 };
            // Called for the problems it reports; an object may be anywhere in the range, so
            // neither the result nor the coordinates are used.
            cartesianPosition (id, block, xyz);
            const auto jumps = children (block, "jumpPosition");
            if (jumps.size() != 1 || content (jumps[0]) != "1")
                problem ("object channel " + id + "'s block lacks jumpPosition 1");
            else if (b == 0 && std::strtod (attribute (jumps[0], "interpolationLength").c_str(), nullptr) != 0.0)
                problem ("object channel " + id + "'s first block interpolates");
        }
    }

    void checkStreamsAndTracks()
    {
        for (const auto* s : all ("audioStreamFormat"))
        {
            const auto id = attribute (s, "audioStreamFormatID");
            const auto channels = references (s, "audioChannelFormatIDRef");
            const auto packs = references (s, "audioPackFormatIDRef");
            const auto tracks = references (s, "audioTrackFormatIDRef");
            if (channels.size() != 1 || packs.size() != 1 || tracks.size() != 1)
                problem ("stream " + id + " does not refer to exactly one channel, pack and track format");
            else if (channels[0].substr (3) != id.substr (3) || tracks[0] != "AT_" + id.substr (3) + "_01")
                problem ("stream " + id + "'s references do not share its number");
            if (hasAttribute (s, "typeLabel") || hasAttribute (s, "typeDefinition"))
                problem ("stream " + id + " carries a type");
        }
        for (const auto* t : all ("audioTrackFormat"))
        {
            const auto id = attribute (t, "audioTrackFormatID");
            const auto streams = references (t, "audioStreamFormatIDRef");
            // The reverse of the check on streams: from AS_00031001 the track format's own ID must
            // come out as AT_00031001_01.
            if (streams.size() != 1 || "AT_" + streams[0].substr (3) + "_01" != id)
                problem ("track format " + id + " does not refer to its stream");
            if (hasAttribute (t, "typeLabel") || hasAttribute (t, "typeDefinition"))
                problem ("track format " + id + " carries a type");
        }
    }

    void checkTrackUids()
    {
        std::map<std::string, int> chnaIndex;
        for (const auto& entry : file.chna)
        {
            chnaIndex[entry.uid] = entry.index;
            // The UID must repeat the track index in eight hex digits: track 1 is ATU_00000001,
            // track 10 is ATU_0000000a.
            if (entry.uid != hexId ("ATU_", static_cast<unsigned> (entry.index), 8))
                problem ("chna track " + std::to_string (entry.index) + " has UID " + entry.uid + ": UIDs run in file order");
        }
        for (const auto* u : all ("audioTrackUID"))
        {
            const auto uid = attribute (u, "UID");
            if (attribute (u, "sampleRate") != std::to_string (file.sampleRate) || attribute (u, "bitDepth") != std::to_string (file.bitsPerSample))
                problem ("track UID " + uid + " lacks the file's sampleRate and bitDepth");
            if (references (u, "audioTrackFormatIDRef").size() != 1 || references (u, "audioPackFormatIDRef").size() != 1)
                problem ("track UID " + uid + " does not refer to one track format and one pack");
            if (! children (u, "audioChannelFormatIDRef").empty() || hasAttribute (u, "typeLabel"))
                problem ("track UID " + uid + " carries a channel format or a type");
            if (chnaIndex.count (uid) == 0)
                problem ("track UID " + uid + " is not in the chna");
        }
    }

    // Held by reference, so the file must outlive the Checker. atmosProfileProblems uses a
    // temporary Checker within one expression, which meets this.
    const Bw64File& file;
    std::vector<std::string> problems;
    // These node pointers belong to the document that run() owns. They are valid only until run()
    // returns, so nothing may use them afterwards.
    std::map<std::string, std::vector<const xmlNode*>> elements;
    std::map<std::string, const xmlNode*> byId;
    std::string programmeEnd;
};
} // namespace

std::vector<std::string> atmosProfileProblems (const Bw64File& file)
{
    return Checker (file).run();
}
} // namespace rendertest
