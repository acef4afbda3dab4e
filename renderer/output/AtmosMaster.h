// The master the stores ingest: ADM BWF to the Dolby Atmos Master ADM Profile. The 7.1.4 render
// becomes a 7.1 bed with room-centric channels plus the four heights as static objects.
#pragma once

#include "renderer/output/AdmMaster.h"
#include "renderer/output/BedFileChannels.h"

#include <array>

namespace hvup::render
{
/** The profile's limits on one master. */
inline constexpr int atmosMaxTracks = 128;
inline constexpr int atmosMaxObjects = 118;
inline constexpr int atmosMaxBedChannels = 10;
inline constexpr int atmosBitDepth = 24;

/** The 7.1.4 file's channels (indices into bedFileChannels()) in the master's track order: the
    bed L R C LFE Lss Rss Lrs Rrs (the sides before the backs, unlike WAV's mask order), then
    the height objects TFL TFR TBL TBR. */
const std::array<int, 12>& atmosMasterChannelOrder() noexcept;

/** ITU-R BS.2127's mapping of a polar ADM position to Cartesian coordinates (section 10), which
    puts the nominal loudspeakers of the common layouts on the corners and edge centres of
    the cube: azimuth 30 at the front corners, 110 at the back corners. */
CartesianPosition polarToCartesian (const ObjectPosition& polar);

/** The master's ADM: the 7.1 bed as one DirectSpeakers object (AO_1001, tracks 1 to 8, its
    pack AP_00011001 and channels AC_00011001 to AC_00011008 named and placed as the profile
    names and places them), then one mono Objects-type object per track, from AO_100b: the
    heights on tracks 9 to 12 at the upper corners of the cube, where an ADM renderer puts
    them on the 7.1.4 layout's height loudspeakers; with `stemObjects` the direct and ambience
    stems follow on tracks 13 to 16, left then right, at `positions` in Cartesian form. */
AdmDescription describeAtmosMaster (bool stemObjects, const StemObjectPositions& positions);

/** The bed and heights as above, then four mono objects per group on the tracks after them
    (its direct then ambience pair, left then right), named after the group. */
AdmDescription describeAtmosMaster (const std::vector<StemObjectGroup>& groups);
} // namespace hvup::render
