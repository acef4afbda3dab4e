#include "renderer/output/AtmosMaster.h"

#include <cmath>
#include <cstdio>

namespace hvup::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double radians (double degrees) { return degrees * pi / 180.0; }

/** A bed channel as the profile defines it: name, loudspeaker label, fixed position. */
struct RoomCentricChannel
{
    const char* name;
    const char* label;
    CartesianPosition position;
};

constexpr RoomCentricChannel bedChannels[] {
    { "RoomCentricLeft", "RC_L", { -1.0, 1.0, 0.0 } },
    { "RoomCentricRight", "RC_R", { 1.0, 1.0, 0.0 } },
    { "RoomCentricCenter", "RC_C", { 0.0, 1.0, 0.0 } },
    { "RoomCentricLFE", "RC_LFE", { -1.0, 1.0, -1.0 } },
    { "RoomCentricLeftSideSurround", "RC_Lss", { -1.0, 0.0, 0.0 } },
    { "RoomCentricRightSideSurround", "RC_Rss", { 1.0, 0.0, 0.0 } },
    { "RoomCentricLeftRearSurround", "RC_Lrs", { -1.0, -1.0, 0.0 } },
    { "RoomCentricRightRearSurround", "RC_Rrs", { 1.0, -1.0, 0.0 } },
};

/** The height loudspeakers of 4+7+0 (U+045, U-045, U+135, U-135) where BS.2127's allocentric
    layout puts them: the upper corners of the cube. */
constexpr std::pair<const char*, CartesianPosition> heightObjects[] {
    { "Top Front Left", { -1.0, 1.0, 1.0 } },
    { "Top Front Right", { 1.0, 1.0, 1.0 } },
    { "Top Back Left", { -1.0, -1.0, 1.0 } },
    { "Top Back Right", { 1.0, -1.0, 1.0 } },
};

std::string hexNumber (unsigned typeLabel, unsigned index)
{
    char text[9];
    std::snprintf (text, sizeof (text), "%04x%04x", typeLabel, index);
    return text;
}

std::string objectId (unsigned index)
{
    char text[8];
    std::snprintf (text, sizeof (text), "AO_%04x", index);
    return text;
}

AdmObject bedObject()
{
    AdmObject bed { objectId (0x1001), "Bed 7.1", {}, {} };
    bed.pack = { "AP_00011001", "Bed 7.1", "DirectSpeakers", false, {} };
    unsigned number = 0x1001;
    int track = 1;
    for (const auto& channel : bedChannels)
    {
        AdmChannel c;
        c.name = channel.name;
        c.number = hexNumber (0x0001, number++);
        c.cartesian = channel.position;
        c.speakerLabel = channel.label;
        bed.pack.channels.push_back (c);
        bed.tracks.push_back (track++);
    }
    return bed;
}

/** Sector boundaries of BS.2127's azimuth mapping, anticlockwise from the front centre, and the
    Cartesian (x, y) of each boundary on the square. */
struct Sector
{
    double startAzimuth, endAzimuth;
    double startX, startY, endX, endY;
};

constexpr Sector sectors[] {
    { 0.0, 30.0, 0.0, 1.0, -1.0, 1.0 },
    { 30.0, 110.0, -1.0, 1.0, -1.0, -1.0 },
    { 110.0, 250.0, -1.0, -1.0, 1.0, -1.0 },
    { 250.0, 330.0, 1.0, -1.0, 1.0, 1.0 },
    { 330.0, 360.0, 1.0, 1.0, 0.0, 1.0 },
};
} // namespace

const std::array<int, 12>& atmosMasterChannelOrder() noexcept
{
    // bedFileChannels(): FL FR FC LFE BL BR SL SR TFL TFR TBL TBR.
    static constexpr std::array<int, 12> order { 0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11 };
    return order;
}

CartesianPosition polarToCartesian (const ObjectPosition& polar)
{
    // Elevation: up to 30 degrees maps to up to 45 on the cube's wall, above that onto the
    // ceiling; the azimuth moves along the square's edge by the tangent law between the
    // sector's ends.
    constexpr double topElevation = 30.0, topElevationOnCube = 45.0;
    const double elevation = std::abs (polar.elevation);
    double z = 0.0, radius = 1.0;
    if (elevation > topElevation)
    {
        const double onCube = topElevationOnCube + (90.0 - topElevationOnCube) * (elevation - topElevation) / (90.0 - topElevation);
        z = polar.elevation < 0.0 ? -1.0 : 1.0;
        radius = std::tan (radians (90.0 - onCube));
    }
    else
        z = std::tan (radians (topElevationOnCube * polar.elevation / topElevation));

    double azimuth = std::fmod (polar.azimuth, 360.0);
    if (azimuth < 0.0)
        azimuth += 360.0;
    for (const auto& s : sectors)
    {
        if (azimuth < s.startAzimuth || azimuth > s.endAzimuth)
            continue;
        const double middle = 0.5 * (s.startAzimuth + s.endAzimuth), halfWidth = 0.5 * (s.endAzimuth - s.startAzimuth);
        const double towardsEnd = 0.5 * (1.0 + std::tan (radians (azimuth - middle)) / std::tan (radians (halfWidth)));
        const double p = 2.0 / pi * std::atan2 (towardsEnd, 1.0 - towardsEnd);
        const double x = s.startX + p * (s.endX - s.startX), y = s.startY + p * (s.endY - s.startY);
        return { radius * x, radius * y, z };
    }
    return { 0.0, radius, z };
}

AdmDescription describeAtmosMaster (bool stemObjects, const StemObjectPositions& positions)
{
    return describeAtmosMaster (stemObjects ? std::vector<StemObjectGroup> { { "", positions } } : std::vector<StemObjectGroup>());
}

AdmDescription describeAtmosMaster (const std::vector<StemObjectGroup>& groups)
{
    AdmDescription description;
    description.objects.push_back (bedObject());

    // Object IDs after a bed skip the IDs its tracks would take: the first object is AO_100b.
    unsigned objectNumber = 0x100b, formatNumber = 0x1001;
    int track = 9;
    auto addObject = [&] (const std::string& name, const CartesianPosition& position, std::optional<ObjectPosition> polar) {
        AdmObject object { objectId (objectNumber++), name, {}, { track++ } };
        const auto number = hexNumber (0x0003, formatNumber++);
        object.pack = { "AP_" + number, name, "Objects", false, {} };
        AdmChannel channel;
        channel.name = name;
        channel.number = number;
        channel.cartesian = position;
        channel.position = polar;
        object.pack.channels.push_back (channel);
        description.objects.push_back (object);
    };
    for (const auto& [name, position] : heightObjects)
        addObject (name, position, std::nullopt);
    for (const auto& group : groups)
        for (const auto& [name, left] : { std::pair { "Direct", group.positions.direct }, std::pair { "Ambience", group.positions.ambience } })
        {
            const ObjectPosition right { -left.azimuth, left.elevation };
            const auto objectName = (group.name.empty() ? std::string() : group.name + " ") + name;
            addObject (objectName + " L", polarToCartesian (left), left);
            addObject (objectName + " R", polarToCartesian (right), right);
        }

    for (const auto& object : description.objects)
        description.numTracks += static_cast<int> (object.tracks.size());
    return description;
}
} // namespace hvup::render
