// The roles of a mix's stems: what each kind of stem becomes in the master, and how a stem's
// file name tells its role.
#pragma once

#include "renderer/output/AdmMaster.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace hvup::render
{
/** What one role does with a stem: the preset it renders with, the settings over it, and
    whether it becomes objects in an ADM master (its direct and ambience pairs, at `objects`). */
struct MixStemRole
{
    const char* name;                           // as a list file and the summary write it
    const char* presetName;                     // a factory preset
    std::vector<const char*> assignments;       // "ID=VALUE", over the preset
    std::optional<StemObjectPositions> objects; // none: the stem plays in the bed
};

/** Every role, the default (other) last. */
const std::vector<MixStemRole>& mixStemRoles();

/** The role named `name` (any case), or null. */
const MixStemRole* findMixStemRole (const juce::String& name);

/** The role a file name gives, by the words engineers name stems with (VOX, BV, DRUMS, ...,
    any case, as whole words or camel-case parts of the name); the default role when none matches. */
const MixStemRole& roleForStemName (const juce::String& fileNameWithoutExtension);

/** The role names, comma-separated, for messages. */
juce::String mixStemRoleNames();
} // namespace hvup::render
