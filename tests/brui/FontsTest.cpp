/*
 * Checks that the embedded fonts can draw a fixed list of characters and that the font functions
 * hand out the right face. Coverage is tested twice: CharacterMap looks glyph indices up in the
 * font file's own tables, and the framework is then asked for an outline of each visible
 * character, so a mapped but empty glyph is caught too. The tests of the font functions compare
 * typeface pointers, which works because a slot's typeface is loaded once and shared.
 */
#include "brui/Fonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using juce::juce_wchar;

namespace
{
// The characters every embedded face must draw with a glyph of its own.
std::vector<juce_wchar> listedCharacters()
{
    std::vector<juce_wchar> chars;
    for (juce_wchar c = 0x20; c <= 0x7E; ++c)
        chars.push_back (c);
    for (juce_wchar c = 0xA0; c <= 0xFF; ++c)
        chars.push_back (c);
    for (juce_wchar c : { 0x152, 0x153, 0x300, 0x301, 0x304, 0x307, 0x30C, 0x2013, 0x2014 })
        chars.push_back (c);
    for (juce_wchar c = 0x2018; c <= 0x201E; ++c)
        chars.push_back (c);
    for (juce_wchar c : { 0x2022, 0x2026, 0x2032, 0x2033, 0x2039, 0x203A, 0x20AC, 0x2122, 0x2191, 0x2193, 0x2212, 0x2215 })
        chars.push_back (c);
    return chars;
}

/** Reads the character-to-glyph map of a TrueType file straight from its bytes, so the
    check does not depend on how the framework falls back for missing characters. */
class CharacterMap
{
public:
    // Keeps a pointer to the font bytes without copying them, so the data must outlive the map.
    // The constructor only finds the tables and subtables; the lookup itself happens in glyphFor.
    explicit CharacterMap (brui::EmbeddedFontFile file)
        : bytes (static_cast<const std::uint8_t*> (file.data)),
          size (file.size)
    {
        const auto numTables = u16 (4);
        for (std::size_t i = 0; i < numTables; ++i)
        {
            // The table directory starts at byte 12 with 16 bytes per record, tag first and file
            // offset at +8; the third record is at 44.
            const auto record = 12 + 16 * i;
            const auto tag = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + record), 4);
            if (tag == "cmap")
                cmap = u32 (record + 8);
            if (tag == "maxp")
                numGlyphs = u16 (u32 (record + 8) + 4);
        }
        const auto numSubtables = u16 (cmap + 2);
        for (std::size_t i = 0; i < numSubtables; ++i)
        {
            const auto record = cmap + 4 + 8 * i;
            const auto platform = u16 (record), encoding = u16 (record + 2);
            // This offset counts from the start of cmap, while those in the table directory count
            // from the start of the file.
            const auto subtable = cmap + u32 (record + 4);
            const auto format = u16 (subtable);
            if (platform == 3 && encoding == 10 && format == 12)
                format12 = subtable;
            if (platform == 3 && encoding == 1 && format == 4)
                format4 = subtable;
        }
    }

    std::size_t glyphCount() const { return numGlyphs; }

    /** Glyph index of the character; 0 (the "missing" glyph) when the font has none. */
    std::size_t glyphFor (juce_wchar c) const
    {
        // Format 12 can hold all of Unicode, so when it exists its answer is final and format 4
        // isn't tried.
        if (format12)
        {
            const auto groups = u32 (*format12 + 12);
            for (std::size_t g = 0; g < groups; ++g)
            {
                const auto group = *format12 + 16 + 12 * g;
                // A group holds first character, last character and first glyph. With a group from
                // 0x20 to 0x7E starting at glyph 1, 'A' (0x41) gets 1 + 0x21 = 34.
                if ((std::size_t) c >= u32 (group) && (std::size_t) c <= u32 (group + 4))
                    return u32 (group + 8) + ((std::size_t) c - u32 (group));
            }
            return 0;
        }
        if (format4 && c <= 0xFFFF)
        {
            const auto t = *format4;
            const auto segments = u16 (t + 6) / 2;
            // Four parallel arrays of 16-bit values, with two padding bytes after the first. For 3
            // segments they start at t + 14, t + 22, t + 28 and t + 34.
            const auto ends = t + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                       rangeOffsets = deltas + 2 * segments;
            for (std::size_t s = 0; s < segments; ++s)
            {
                if ((std::size_t) c > u16 (ends + 2 * s) || (std::size_t) c < u16 (starts + 2 * s))
                    continue;
                const auto delta = u16 (deltas + 2 * s);
                const auto rangeOffset = u16 (rangeOffsets + 2 * s);
                // The delta works modulo 65536, so it can act as a negative number: 0x41 with
                // delta 0xFFC3 gives 0x10004, masked to glyph 4.
                if (rangeOffset == 0)
                    return ((std::size_t) c + delta) & 0xFFFF;
                // A non-zero range offset counts bytes from its own entry in the array, not from
                // the subtable. With an offset of 4 and the third character of the segment, the
                // glyph is read 8 bytes after that entry.
                const auto glyph = u16 (rangeOffsets + 2 * s + rangeOffset + 2 * ((std::size_t) c - u16 (starts + 2 * s)));
                // Glyph 0 must stay 0; adding the delta would make a missing character look
                // present.
                return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
            }
        }
        return 0;
    }

private:
    // Font files are big-endian: bytes 0x01 0x02 read as 258. A read past the end gives 0, so an
    // empty file ends up with no glyphs and stops at the glyph count check.
    std::size_t u16 (std::size_t at) const { return at + 2 <= size ? (std::size_t) ((bytes[at] << 8) | bytes[at + 1]) : 0; }
    std::size_t u32 (std::size_t at) const { return at + 4 <= size ? (u16 (at) << 16) | u16 (at + 2) : 0; }

    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t cmap = 0, numGlyphs = 0;
    std::optional<std::size_t> format12, format4;
};

const brui::FontSlot allSlots[] = { brui::FontSlot::bodyRegular, brui::FontSlot::bodyBold, brui::FontSlot::displayRegular,
                                    brui::FontSlot::displayBold };
} // namespace

TEST (EmbeddedFonts, EveryFaceMapsEveryListedCharacterToARealGlyph)
{
    for (auto slot : allSlots)
    {
        const CharacterMap map (brui::embeddedFontFile (slot));
        ASSERT_GT (map.glyphCount(), 1u) << "slot " << (int) slot;
        for (auto c : listedCharacters())
        {
            const auto glyph = map.glyphFor (c);
            EXPECT_GT (glyph, 0u) << "slot " << (int) slot << " has no glyph for U+" << juce::String::toHexString ((int) c);
            EXPECT_LT (glyph, map.glyphCount()) << "slot " << (int) slot << " U+" << juce::String::toHexString ((int) c);
        }
    }
}

TEST (EmbeddedFonts, BodyFacesDrawTheSummationSignOfTheStemCaption)
{
    for (auto slot : { brui::FontSlot::bodyRegular, brui::FontSlot::bodyBold })
    {
        const CharacterMap map (brui::embeddedFontFile (slot));
        EXPECT_GT (map.glyphFor (0x03A3), 0u) << "slot " << (int) slot;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        brui::embeddedTypeface (slot)->getGlyphPositions (juce::String::charToString ((juce_wchar) 0x03A3), glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path outline;
        brui::embeddedTypeface (slot)->getOutlineForGlyph (glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << "slot " << (int) slot;
    }
}

TEST (EmbeddedFonts, TheFrameworkLoadsAnOutlineForEveryVisibleListedCharacter)
{
    for (auto slot : allSlots)
    {
        auto typeface = brui::embeddedTypeface (slot);
        ASSERT_NE (typeface, nullptr);
        for (auto c : listedCharacters())
        {
            if (c == 0x20 || c == 0xA0 || c == 0xAD)
                continue; // spaces and the soft hyphen have nothing to draw
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            ASSERT_EQ (glyphs.size(), 1);
            juce::Path outline;
            typeface->getOutlineForGlyph (glyphs[0], outline);
            EXPECT_FALSE (outline.isEmpty()) << "slot " << (int) slot << " U+" << juce::String::toHexString ((int) c);
        }
    }
}

struct FontCase
{
    bool display;
    bool bold;
    brui::FontSlot slot;
    const char* family;
    const char* style;
};

TEST (EmbeddedFonts, FontFunctionsPickTheFaceOfTheirSlot)
{
    // Both body faces report the same family, so the style and the pointer comparison tell them
    // apart.
    const FontCase cases[] = {
        { false, false, brui::FontSlot::bodyRegular, "Noto Sans JP Thin", "Regular" },
        { false, true, brui::FontSlot::bodyBold, "Noto Sans JP Thin", "Bold" },
        { true, false, brui::FontSlot::displayRegular, "Space Grotesk Light Medium", "Regular" },
        { true, true, brui::FontSlot::displayBold, "Space Grotesk Light", "Bold" },
    };
    for (const auto& c : cases)
    {
        const auto font = c.display ? brui::displayFont (14.5f, c.bold, 0.08f) : brui::bodyFont (14.5f, c.bold, 0.08f);
        const auto face = font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face.get(), brui::embeddedTypeface (c.slot).get()) << c.family << " " << c.style;
        EXPECT_EQ (face->getName(), juce::String (c.family));
        EXPECT_EQ (face->getStyle(), juce::String (c.style));
        EXPECT_FLOAT_EQ (font.getHeight(), 14.5f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.08f);
    }
}

TEST (EmbeddedFonts, TypefacesAreLoadedOnceAndReused)
{
    // Both temporaries live until the comparison is done, so two separate loads couldn't share an
    // address by chance.
    for (auto slot : allSlots)
        EXPECT_EQ (brui::embeddedTypeface (slot).get(), brui::embeddedTypeface (slot).get());
    EXPECT_EQ (brui::bodyFont (10.0f, false, 0.0f).getTypefacePtr().get(), brui::bodyFont (30.0f, false, 0.2f).getTypefacePtr().get());
}

TEST (EmbeddedFonts, KerningWidensTheText)
{
    const juce::String text ("BRELLWICK");
    // The kerning factor is a share of the height: 0.18 x 13 adds 2.34 pixels per character.
    EXPECT_GT (brui::bodyFont (13.0f, true, 0.18f).getStringWidthFloat (text), brui::bodyFont (13.0f, true, 0.0f).getStringWidthFloat (text));
}
