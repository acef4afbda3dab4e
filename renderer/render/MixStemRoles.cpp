#include "renderer/render/MixStemRoles.h"

namespace hvup::render
{
namespace
{
/** The words that give each role, tried in this order: a reverb return of the vocals ("VOX
    VERB") is a return, backing vocals ("BV VOCALS") are not the lead, a lead guitar is a solo. */
struct RoleWords
{
    const char* role;
    std::vector<const char*> words;
};

const std::vector<RoleWords>& roleWords()
{
    static const std::vector<RoleWords> words {
        { "returns", { "fx", "sfx", "reverb", "verb", "rev", "amb", "ambience", "room", "delay", "dly", "return", "returns", "hall" } },
        { "backing-vocals", { "bv", "bvs", "bvox", "bgv", "bgvs", "backing", "backings", "backs", "choir", "harmony", "harmonies" } },
        { "solo", { "solo" } },
        { "lead-vocal", { "vx", "vox", "vocal", "vocals", "voc", "lead", "lv", "leadvox", "voice" } },
        { "drums", { "dr", "drm", "drum", "drums", "perc", "percussion", "kit", "kick", "snare", "hats", "overheads", "oh", "toms" } },
        { "bass", { "bs", "bass", "sub", "808", "bassdi" } },
        { "keys", { "ky", "kys", "key", "keys", "piano", "pno", "synth", "synths", "syn", "pad", "pads", "organ", "rhodes", "wurli" } },
        { "guitars", { "gt", "gtr", "gtrs", "guitar", "guitars", "acoustic", "ag", "eg" } },
        { "strings", { "str", "strs", "string", "strings", "orch", "orchestra", "violin", "violins", "viola", "cello", "celli" } },
    };
    return words;
}

/** The words of a file name: runs of letters or of digits, split where a lower-case letter is
    followed by a capital ("LeadVox": lead, vox), all in lower case. */
juce::StringArray wordsOf (const juce::String& name)
{
    juce::StringArray words;
    juce::String word;
    auto flush = [&] {
        if (word.isNotEmpty())
            words.add (word.toLowerCase());
        word.clear();
    };
    juce::juce_wchar previous = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (! juce::CharacterFunctions::isLetterOrDigit (c))
            flush();
        else if (word.isNotEmpty()
                 && (juce::CharacterFunctions::isDigit (c) != juce::CharacterFunctions::isDigit (previous)
                     || (juce::CharacterFunctions::isUpperCase (c) && juce::CharacterFunctions::isLowerCase (previous))))
        {
            flush();
            word += juce::String::charToString (c);
        }
        else
            word += juce::String::charToString (c);
        previous = c;
    }
    flush();
    return words;
}

bool containsWord (const juce::StringArray& words, const std::vector<const char*>& wanted)
{
    for (const auto* w : wanted)
        if (words.contains (w))
            return true;
    return false;
}
} // namespace

const std::vector<MixStemRole>& mixStemRoles()
{
    // Why each row is right is in the manual's role table; the settings here are the ones
    // its reasons name.
    static const std::vector<MixStemRole> roles {
        { "lead-vocal", "Vocal Upfront", { "lfeMode=Off" }, StemObjectPositions { { 15.0, 0.0 }, { 110.0, 0.0 } } },
        { "solo", "Vocal Upfront", { "lfeMode=Off" }, StemObjectPositions { { 30.0, 0.0 }, { 110.0, 0.0 } } },
        { "backing-vocals", "Wide Cinematic", { "lfeMode=Off" }, std::nullopt },
        { "drums", "Music Bed 7.1.4", {}, std::nullopt },
        { "bass", "LFE Split 80", {}, std::nullopt },
        { "keys", "Height Lift", {}, std::nullopt },
        { "guitars", "Music Bed 7.1.4", {}, std::nullopt },
        { "strings", "Orchestral Hall", {}, std::nullopt },
        { "returns", "Ambient Bloom", { "lfeMode=Off" }, std::nullopt },
        { "other", "Music Bed 7.1.4", {}, std::nullopt },
    };
    return roles;
}

const MixStemRole* findMixStemRole (const juce::String& name)
{
    for (const auto& role : mixStemRoles())
        if (name.trim().equalsIgnoreCase (role.name))
            return &role;
    return nullptr;
}

const MixStemRole& roleForStemName (const juce::String& fileNameWithoutExtension)
{
    const auto words = wordsOf (fileNameWithoutExtension);
    bool lead = false;
    for (const auto& entry : roleWords())
    {
        if (! containsWord (words, entry.words))
            continue;
        if (juce::String (entry.role) == "lead-vocal")
        {
            // "Lead" with an instrument's word is a solo instrument, not the singer.
            lead = true;
            continue;
        }
        if (containsWord (words, { "lead" }))
            return *findMixStemRole ("solo");
        return *findMixStemRole (entry.role);
    }
    return *findMixStemRole (lead ? "lead-vocal" : "other");
}

juce::String mixStemRoleNames()
{
    juce::StringArray names;
    for (const auto& role : mixStemRoles())
        names.add (role.name);
    return names.joinIntoString (", ");
}
} // namespace hvup::render
