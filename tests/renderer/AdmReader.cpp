/*
 * Reads a RIFF, RF64 or BW64 file's chunks and checks that its ADM description agrees with itself
 * and with the channels of the file. readBw64 runs first and fills a Bw64File with the format, the
 * chna entries and the axml text; readAdm then parses that text into a Model of ID-keyed maps.
 * References are resolved in the file's own model first and then in the common definitions, which
 * are loaded once and shared. Structural faults are gathered as text in the reading, so one pass
 * can report several.
 */
#include "AdmReader.h"
#include "XmlNodes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace rendertest
{
namespace
{
// Reads an unsigned little-endian number of up to 8 bytes, starting from the last and most
// significant one: the bytes 34 12 (hex) give 0x12 first, then 0x1234.
std::uint64_t little (const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Cuts a fixed-width field at its first NUL, or keeps it whole when there is none. Spaces stay, so
// the chunk ID "fmt " must be compared with its trailing space.
std::string fixedText (const unsigned char* p, size_t length)
{
    std::string text (reinterpret_cast<const char*> (p), length);
    return text.substr (0, text.find ('\0'));
}

// ---- The ADM elements, from the file's axml and from the common definitions ----

struct Pack
{
    std::string typeDefinition;
    std::vector<std::string> channels;
};

// The label matters for loudspeaker channels and the angles for objects; whatever the XML does not
// give stays empty or zero.
struct Channel
{
    std::string name, typeDefinition, speakerLabel;
    double azimuth = 0.0, elevation = 0.0;
};

// Either reference may be empty when the axml leaves it out; the comparison with the chna then
// skips it.
struct Uid
{
    std::string trackFormat, packFormat;
};

struct Object
{
    std::string name;
    std::vector<std::string> packs, uids;
};

// The elements of one ADM document, linked by ID strings instead of pointers, so references may
// point forwards or to nothing while collecting. One instance holds the file's axml and another
// the common definitions.
struct Model
{
    std::map<std::string, std::vector<std::string>> programmes; // content refs
    std::map<std::string, std::vector<std::string>> contents;   // object refs
    std::map<std::string, Object> objects;
    // The objects map sorts by ID; this list keeps document order, which becomes the order of the
    // reading's objectNames.
    std::vector<std::string> objectOrder;
    std::map<std::string, Uid> uids;
    std::map<std::string, Pack> packs;
    std::map<std::string, Channel> channels;
    std::map<std::string, std::string> streamChannel; // stream -> channel format
    std::map<std::string, std::string> trackStream;   // track format -> stream
    std::map<std::string, double> loudness;
    std::string loudnessMethod;
};

/** Adds every ADM element below `node` to the model. */
void collect (const xmlNode* node, Model& model)
{
    // Only unrecognised elements are descended into, which gets through any wrappers around the
    // ADM elements. A recognised element is handled in its own branch and its children are not
    // walked again.
    for (const auto* element : children (node))
    {
        const auto tag = name (element);
        if (tag == "audioProgramme")
        {
            model.programmes[attribute (element, "audioProgrammeID")] = references (element, "audioContentIDRef");
            for (const auto* metadata : children (element, "loudnessMetadata"))
            {
                model.loudnessMethod = attribute (metadata, "loudnessMethod");
                // Every child counts as a figure, keyed by its tag. Its text must be a number,
                // because std::stod throws on anything else.
                for (const auto* figure : children (metadata))
                    model.loudness[name (figure)] = std::stod (content (figure));
            }
        }
        else if (tag == "audioContent")
            model.contents[attribute (element, "audioContentID")] = references (element, "audioObjectIDRef");
        else if (tag == "audioObject")
        {
            const auto id = attribute (element, "audioObjectID");
            model.objects[id] = { attribute (element, "audioObjectName"), references (element, "audioPackFormatIDRef"),
                                  references (element, "audioTrackUIDRef") };
            model.objectOrder.push_back (id);
        }
        else if (tag == "audioTrackUID")
        {
            const auto tracks = references (element, "audioTrackFormatIDRef"), packs = references (element, "audioPackFormatIDRef");
            // Only the first reference of each kind is kept, and an absent one becomes an empty
            // string.
            model.uids[attribute (element, "UID")] = { tracks.empty() ? "" : tracks.front(), packs.empty() ? "" : packs.front() };
        }
        else if (tag == "audioPackFormat")
            model.packs[attribute (element, "audioPackFormatID")] = { attribute (element, "typeDefinition"),
                                                                      references (element, "audioChannelFormatIDRef") };
        else if (tag == "audioChannelFormat")
        {
            Channel channel { attribute (element, "audioChannelFormatName"), attribute (element, "typeDefinition"), {}, 0.0, 0.0 };
            const auto blocks = children (element, "audioBlockFormat");
            // Only the first block is read, so a channel that moves over time is represented by
            // its starting position.
            if (! blocks.empty())
            {
                const auto labels = references (blocks.front(), "speakerLabel");
                channel.speakerLabel = labels.empty() ? "" : labels.front();
                for (const auto* position : children (blocks.front(), "position"))
                {
                    const auto coordinate = attribute (position, "coordinate");
                    if (coordinate == "azimuth")
                        channel.azimuth = std::stod (content (position));
                    else if (coordinate == "elevation")
                        channel.elevation = std::stod (content (position));
                }
            }
            model.channels[attribute (element, "audioChannelFormatID")] = channel;
        }
        else if (tag == "audioStreamFormat")
        {
            const auto refs = references (element, "audioChannelFormatIDRef");
            // Together with trackStream this forms the path from track format to stream to channel
            // format that readAdm follows.
            model.streamChannel[attribute (element, "audioStreamFormatID")] = refs.empty() ? "" : refs.front();
        }
        else if (tag == "audioTrackFormat")
        {
            const auto refs = references (element, "audioStreamFormatIDRef");
            model.trackStream[attribute (element, "audioTrackFormatID")] = refs.empty() ? "" : refs.front();
        }
        else
            collect (element, model);
    }
}

// Adds the elements of one XML text to the model. On a parse failure the model is left untouched
// and error holds the parser's message.
bool parseInto (const std::string& xml, Model& model, std::string& error)
{
    // XML_PARSE_NONET keeps the parser off the network, and the other two flags stop it printing,
    // so its message has to be fetched from xmlGetLastError.
    xmlDocPtr document = xmlReadMemory (xml.data(), static_cast<int> (xml.size()), "axml.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr)
    {
        const xmlError* last = xmlGetLastError();
        error = "the XML does not parse: " + std::string (last != nullptr && last->message != nullptr ? last->message : "unknown error");
        return false;
    }
    // The walk starts at the document node, so the root element is itself visited as a child.
    collect (reinterpret_cast<const xmlNode*> (document), model);
    // The model holds its own std::string copies, so nothing in it depends on the tree after this.
    xmlFreeDoc (document);
    return true;
}

// An unreadable file yields an empty string, which then fails to parse; for the common definitions
// that ends in the exception below.
std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The common definitions a master may refer to without writing them out. */
const Model& commonDefinitions()
{
    // Parsed on the first call and kept for the rest of the run. If the initialiser throws, the
    // static stays unset and the next call tries again.
    static const Model model = [] {
        Model m;
        std::string error;
        if (! parseInto (slurp (HALVANE_ADM_COMMON_DEFINITIONS), m, error))
            throw std::runtime_error ("cannot read the common definitions: " + error);
        return m;
    }();
    return model;
}

// Looks a key up in the file's own map, then in the common one, so a definition written in the
// file wins over a common one with the same ID. Returns null when neither has it; otherwise the
// pointer is into the map and lasts as long as that entry.
template <typename Map>
const typename Map::mapped_type* find (const Map& own, const Map& common, const std::string& key)
{
    if (const auto it = own.find (key); it != own.end())
        return &it->second;
    if (const auto it = common.find (key); it != common.end())
        return &it->second;
    return nullptr;
}
} // namespace

// Walks the chunks up to data and returns true there, without loading the samples. It returns
// false with a message for a bad header, a chunk cut short or a file without data; fields filled
// before that point stay filled.
bool readBw64 (const std::string& path, Bw64File& file, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    unsigned char head[12];
    if (! in.read (reinterpret_cast<char*> (head), 12))
    {
        error = "shorter than a RIFF header";
        return false;
    }
    file.formId = fixedText (head, 4);
    // The four bytes between the form ID and "WAVE" are the RIFF size, which is not checked.
    if ((file.formId != "RIFF" && file.formId != "BW64" && file.formId != "RF64") || fixedText (head + 8, 4) != "WAVE")
    {
        error = "not a RIFF/BW64 WAVE file: " + file.formId;
        return false;
    }

    // Has to be known before the data chunk is reached, so it is kept across the loop.
    std::uint64_t ds64DataBytes = 0;
    for (;;)
    {
        unsigned char chunkHeader[8];
        if (! in.read (reinterpret_cast<char*> (chunkHeader), 8))
        {
            error = "no data chunk";
            return false;
        }
        const auto id = fixedText (chunkHeader, 4);
        const auto size = little (chunkHeader + 4, 4);
        file.chunkOrder.push_back (id);
        // Taken right after the 8-byte chunk header, so it is the file offset of the chunk's first
        // payload byte.
        const auto payloadAt = static_cast<std::uint64_t> (in.tellg());
        if (id == "data")
        {
            file.dataOffset = payloadAt;
            // A 32-bit size of 0xffffffff is a placeholder for data too large for the field; the
            // true size then comes from the ds64 chunk read earlier.
            file.dataBytes = size == 0xffffffffu ? ds64DataBytes : size;
            return true;
        }
        std::vector<unsigned char> payload (static_cast<size_t> (size));
        if (! in.read (reinterpret_cast<char*> (payload.data()), static_cast<std::streamsize> (size)))
        {
            error = "the " + id + " chunk is cut short";
            return false;
        }
        // RIFF chunks start on even offsets, so an odd-sized one is followed by a pad byte its
        // size leaves out: 1001 bytes of axml take up 1002.
        if (size & 1)
            in.ignore (1);

        if (id == "ds64" && size >= 24)
            ds64DataBytes = little (payload.data() + 8, 8);
        else if (id == "fmt " && size >= 16)
        {
            file.numChannels = static_cast<int> (little (payload.data() + 2, 2));
            file.sampleRate = static_cast<std::uint32_t> (little (payload.data() + 4, 4));
            file.bitsPerSample = static_cast<int> (little (payload.data() + 14, 2));
        }
        else if (id == "chna" && size >= 4)
        {
            file.chnaOffset = payloadAt;
            file.chnaTracks = static_cast<int> (little (payload.data(), 2));
            file.chnaUids = static_cast<int> (little (payload.data() + 2, 2));
            // After two 16-bit counts come records of 40 bytes. A chunk of 84 bytes has them at 4
            // and 44, and an incomplete record at the end is not read.
            for (size_t at = 4; at + 40 <= payload.size(); at += 40)
            {
                const auto* entry = payload.data() + at;
                // The fields sit at offsets 0, 2, 14 and 28 and end at byte 39; the last byte of
                // the record is not used.
                ChnaTrack track { static_cast<int> (little (entry, 2)), fixedText (entry + 2, 12), fixedText (entry + 14, 14), fixedText (entry + 28, 11) };
                if (track.index != 0) // unused entries are zero
                    file.chna.push_back (track);
            }
        }
        else if (id == "axml")
        {
            file.axmlOffset = payloadAt;
            file.axml.assign (payload.begin(), payload.end());
        }
    }
}

// Cross-checks the chna, the axml and the channel count, and returns what each track and object
// turned out to be. An empty problems list means that every check here passed.
AdmReading readAdm (const Bw64File& file)
{
    AdmReading reading;
    auto problem = [&reading] (const std::string& text) { reading.problems.push_back (text); };

    Model model;
    std::string error;
    // A missing or broken axml does not end the reading: the model stays empty and the checks
    // below report what it lacks.
    if (file.axml.empty())
        problem ("no axml chunk");
    else if (! parseInto (file.axml, model, error))
        problem (error);
    const auto& common = commonDefinitions();
    reading.loudness = model.loudness;
    reading.loudnessMethod = model.loudnessMethod;

    // The chna against the file's channels.
    if (file.chnaTracks != file.numChannels)
        problem ("chna lists " + std::to_string (file.chnaTracks) + " tracks, the file has " + std::to_string (file.numChannels) + " channels");
    // The chna list leaves out records with index 0, so this compares the declared count with the
    // records in use.
    if (file.chnaUids != static_cast<int> (file.chna.size()))
        problem ("chna counts " + std::to_string (file.chnaUids) + " UIDs but holds " + std::to_string (file.chna.size()));
    std::set<int> indices;
    // insert() returns false in second for an index already seen, so two records for track 3
    // report the second one.
    for (const auto& track : file.chna)
        if (track.index < 1 || track.index > file.numChannels || ! indices.insert (track.index).second)
            problem ("chna track index " + std::to_string (track.index) + " is outside the file or repeated");

    // Each chna entry: its UID, track format and pack exist, and the track's channel is one of the pack's.
    std::map<std::string, int> trackOfUid;
    for (const auto& entry : file.chna)
    {
        const auto where = "chna track " + std::to_string (entry.index) + " (" + entry.uid + "): ";
        trackOfUid[entry.uid] = entry.index;
        const auto uid = model.uids.find (entry.uid);
        if (uid == model.uids.end())
            problem (where + "no audioTrackUID " + entry.uid + " in the axml");
        else if ((! uid->second.trackFormat.empty() && uid->second.trackFormat != entry.trackFormat)
                 || (! uid->second.packFormat.empty() && uid->second.packFormat != entry.packFormat))
            problem (where + "the axml gives it " + uid->second.trackFormat + " in " + uid->second.packFormat + ", chna " + entry.trackFormat
                     + " in " + entry.packFormat);
        // First step from the entry's track format towards its channel: track format to stream
        // here, stream to channel below.
        const auto* stream = find (model.trackStream, common.trackStream, entry.trackFormat);
        const auto* pack = find (model.packs, common.packs, entry.packFormat);
        if (stream == nullptr)
            problem (where + "no track format " + entry.trackFormat);
        if (pack == nullptr)
            problem (where + "no pack " + entry.packFormat);
        // Both lookups have been reported separately by now; without either one the channel cannot
        // be resolved or compared with the pack.
        if (stream == nullptr || pack == nullptr)
            continue;
        const auto* channelId = find (model.streamChannel, common.streamChannel, *stream);
        const auto* channel = channelId != nullptr ? find (model.channels, common.channels, *channelId) : nullptr;
        if (channel == nullptr)
        {
            problem (where + "track format " + entry.trackFormat + " leads to no channel format");
            continue;
        }
        if (std::find (pack->channels.begin(), pack->channels.end(), *channelId) == pack->channels.end())
            problem (where + "channel " + *channelId + " is not in pack " + entry.packFormat);
        // The object name stays empty here and is filled in by the object loop below.
        reading.tracks[entry.index] = { {}, entry.packFormat, channel->typeDefinition, channel->speakerLabel, channel->azimuth, channel->elevation };
    }

    // Each object: its packs and UIDs exist, the UIDs belong to its packs and cover each pack's channels once.
    std::map<std::string, int> objectsOfUid;
    for (const auto& id : model.objectOrder)
    {
        const auto& object = model.objects.at (id);
        reading.objectNames.push_back (object.name);
        // A multiset, because a channel fed by two tracks has to be told from one fed once.
        std::multiset<std::string> covered;
        for (const auto& uidId : object.uids)
        {
            // Counted before the UID is looked up, so the later check of one object per UID
            // includes references that do not resolve.
            ++objectsOfUid[uidId];
            const auto uid = model.uids.find (uidId);
            // Passing this check also guarantees the entry of trackOfUid that is read at the end
            // of the loop.
            if (uid == model.uids.end() || trackOfUid.count (uidId) == 0)
            {
                problem ("object " + id + ": UID " + uidId + " is not in the axml and the chna");
                continue;
            }
            if (std::find (object.packs.begin(), object.packs.end(), uid->second.packFormat) == object.packs.end())
                problem ("object " + id + ": UID " + uidId + " belongs to pack " + uid->second.packFormat + ", not to the object's");
            if (const auto* stream = find (model.trackStream, common.trackStream, uid->second.trackFormat))
                if (const auto* channel = find (model.streamChannel, common.streamChannel, *stream))
                    covered.insert (*channel);
            reading.tracks[trackOfUid[uidId]].objectName = object.name;
        }
        for (const auto& packId : object.packs)
        {
            const auto* pack = find (model.packs, common.packs, packId);
            if (pack == nullptr)
            {
                problem ("object " + id + ": no pack " + packId);
                continue;
            }
            // Each channel of the pack needs exactly one track. If both UIDs of a stereo pack led
            // to the left channel, left would count 2 and right 0, and both would be reported.
            for (const auto& channel : pack->channels)
                if (covered.count (channel) != 1)
                    problem ("object " + id + ": pack " + packId + "'s channel " + channel + " has " + std::to_string (covered.count (channel))
                             + " tracks");
        }
    }
    // A UID in no object gets a count of 0 from operator[], so it is reported just like one that
    // two objects share.
    for (const auto& entry : file.chna)
        if (objectsOfUid[entry.uid] != 1)
            problem ("UID " + entry.uid + " is in " + std::to_string (objectsOfUid[entry.uid]) + " objects");

    // No orphans: every object in a content, every content in a programme.
    std::set<std::string> contained, programmed;
    // Gathers everything that is referred to first, so that the loops below can find objects and
    // contents nobody refers to.
    for (const auto& [contentId, objects] : model.contents)
        contained.insert (objects.begin(), objects.end());
    for (const auto& [programmeId, contents] : model.programmes)
        programmed.insert (contents.begin(), contents.end());
    if (model.programmes.empty())
        problem ("no audioProgramme");
    for (const auto& id : model.objectOrder)
        if (contained.count (id) == 0)
            problem ("object " + id + " is in no content");
    // Checks both directions: the content must be used by a programme, and each object it names
    // must exist.
    for (const auto& [contentId, objects] : model.contents)
    {
        if (programmed.count (contentId) == 0)
            problem ("content " + contentId + " is in no programme");
        for (const auto& objectId : objects)
            if (model.objects.count (objectId) == 0)
                problem ("content " + contentId + " refers to no object " + objectId);
    }
    return reading;
}
} // namespace rendertest
