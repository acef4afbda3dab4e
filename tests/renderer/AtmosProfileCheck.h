#pragma once

// Checks a master against the Dolby Atmos Master ADM Profile and the stores' delivery sheets,
// from the file's header chunks alone, with libxml2 and a table of the profile's bed channels
// written out here. Never the renderer's own code.
#include "AdmReader.h"

#include <string>
#include <vector>

namespace rendertest
{
/** Every rule the master breaks, one line each; empty when it conforms. */
std::vector<std::string> atmosProfileProblems (const Bw64File& file);
} // namespace rendertest
