#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace brui
{
/** The four embedded typefaces, in the order in which they are loaded. */
enum class FontSlot
{
    bodyRegular = 0,    // "Noto Sans JP Thin" Regular
    bodyBold = 1,       // "Noto Sans JP Thin" Bold
    displayRegular = 2, // "Space Grotesk Light Medium" Regular
    displayBold = 3,    // "Space Grotesk Light" Bold
};

inline constexpr int numFontSlots = 4;

/** The bytes of one embedded font file, as compiled into the plug-in. */
struct EmbeddedFontFile
{
    const void* data = nullptr;
    std::size_t size = 0;
};

EmbeddedFontFile embeddedFontFile (FontSlot slot);

/** The typeface of a slot, created from the embedded bytes on first use and kept for the
    life of the module. */
juce::Typeface::Ptr embeddedTypeface (FontSlot slot);

/** Body text (Noto Sans JP): slot 0, or slot 1 when bold. Kerning is the extra kerning
    factor, a fraction of the height. */
juce::Font bodyFont (float height, bool bold, float kerning);

/** Display text (Space Grotesk): slot 2, or slot 3 when bold. */
juce::Font displayFont (float height, bool bold, float kerning);
} // namespace brui
