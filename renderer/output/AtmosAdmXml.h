// The axml chunk of a master for the stores: the ADM as the Dolby Atmos Master ADM Profile
// lays it out.
#pragma once

#include "renderer/output/AdmXml.h"

namespace hvup::render
{
/** The programme's name, which tools read to recognise a master of the profile. */
inline constexpr const char* atmosProgrammeName = "Atmos_Master";

/** The axml document of a master described by describeAtmosMaster: one programme APR_1001
    named "Atmos_Master" whose start and end span the file; one content per object (ACO_1001
    upwards, in file order) with a mixed-dialogue flag; objects that start at zero and last
    the whole programme; every pack, channel, stream and track format in the custom range,
    the bed's channels with one Cartesian block each and the objects' with one timed block;
    track UIDs with the file's rate and depth. The loudness, when measured, carries the
    integrated loudness and the maximum true peak, with no method attributes. */
std::string atmosAdmXml (const AdmDescription& description, const AdmProgrammeFacts& programme);

/** The most bytes that atmosAdmXml can need for this description. */
std::size_t atmosAdmXmlReservedBytes (const AdmDescription& description);
} // namespace hvup::render
