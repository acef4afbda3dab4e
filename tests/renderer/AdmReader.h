#pragma once

// Reads an ADM BWF master back for the tests: its chunks as BW64 lays them out, its chna, and its
// axml parsed with libxml2, every cross-reference resolved against the axml and the ITU common
// definitions of the 7.1.4 layout. Never the renderer's own code.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rendertest
{
/** One chna entry. */
struct ChnaTrack
{
    int index = 0;
    std::string uid, trackFormat, packFormat;
};

/** The header chunks of a RIFF, RF64 or BW64 file (not its audio). */
struct Bw64File
{
    std::string formId;                  // "RIFF", "BW64" or "RF64"
    std::vector<std::string> chunkOrder; // every chunk id in file order
    int numChannels = 0, bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t dataBytes = 0;  // from ds64 when the data chunk's own size is 0xFFFFFFFF
    std::uint64_t dataOffset = 0; // where the audio starts
    std::uint64_t chnaOffset = 0; // where chna's and axml's payloads start, for tests that break them
    std::uint64_t axmlOffset = 0;
    int chnaTracks = 0, chnaUids = 0;
    std::vector<ChnaTrack> chna;
    std::string axml;
};

/** Reads the header chunks; false with `error` when the file is not RIFF-like or a chunk is cut short. */
bool readBw64 (const std::string& path, Bw64File& file, std::string& error);

/** Where one file track plays, as its ADM says: a loudspeaker's label (DirectSpeakers) or an
    object position. */
struct TrackDestination
{
    std::string objectName, packFormat, typeDefinition, speakerLabel;
    double azimuth = 0.0, elevation = 0.0;
};

/** What the ADM of a file says, once every reference is resolved. */
struct AdmReading
{
    std::vector<std::string> problems;      // empty when every cross-reference holds
    std::map<int, TrackDestination> tracks; // by 1-based track index
    std::vector<std::string> objectNames;   // in document order
    std::map<std::string, double> loudness; // loudnessMetadata of the programme, by element
    std::string loudnessMethod;
};

/** Checks a file's chna and axml against each other and the common definitions: each chna UID,
    track format and pack exists; each object's packs and UIDs exist and cover the pack's channels;
    every object sits in a content of the programme; the chna track count equals the channel count. */
AdmReading readAdm (const Bw64File& file);
} // namespace rendertest
