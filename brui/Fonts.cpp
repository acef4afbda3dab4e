/*
 * Turns font data compiled into the binary into ready-to-use fonts. bodyFont and displayFont
 * choose a slot by weight, fontFromSlot takes that slot's shared typeface and applies height and
 * kerning, and embeddedTypeface loads the typefaces from the bytes embeddedFontFile returns.
 * Typefaces are shared, while each call returns a new font object.
 */
#include "brui/Fonts.h"

#include "BinaryData.h"

#include <array>

namespace brui
{
EmbeddedFontFile embeddedFontFile (FontSlot slot)
{
    switch (slot)
    {
        case FontSlot::bodyRegular:
            return { HalvaneFontData::NotoSansJPRegular_ttf, (std::size_t) HalvaneFontData::NotoSansJPRegular_ttfSize };
        case FontSlot::bodyBold:
            return { HalvaneFontData::NotoSansJPBold_ttf, (std::size_t) HalvaneFontData::NotoSansJPBold_ttfSize };
        case FontSlot::displayRegular:
            return { HalvaneFontData::SpaceGroteskMedium_ttf, (std::size_t) HalvaneFontData::SpaceGroteskMedium_ttfSize };
        case FontSlot::displayBold:
            return { HalvaneFontData::SpaceGroteskBold_ttf, (std::size_t) HalvaneFontData::SpaceGroteskBold_ttfSize };
    }
    // Reached only for a value outside the four slots; the result then has null data and size 0.
    return {};
}

juce::Typeface::Ptr embeddedTypeface (FontSlot slot)
{
    // Built once, in slot order, under the thread-safe initialisation of a local static.
    static const std::array<juce::Typeface::Ptr, numFontSlots> typefaces = [] {
        std::array<juce::Typeface::Ptr, numFontSlots> faces;
        // The first request for any slot loads all of them. The loop index is cast to a slot, so
        // the slots must stay numbered from 0 without gaps and numFontSlots must match their
        // count.
        for (int i = 0; i < numFontSlots; ++i)
        {
            const auto file = embeddedFontFile (static_cast<FontSlot> (i));
            faces[(std::size_t) i] = juce::Typeface::createSystemTypefaceFor (file.data, file.size);
        }
        return faces;
    }();
    return typefaces[(std::size_t) slot];
}

namespace
{
juce::Font fontFromSlot (FontSlot slot, float height, float kerning)
{
    juce::Font font (embeddedTypeface (slot));
    // The typeface alone carries no requested size, so the height is set here. Kerning scales with
    // it: 0.28 at height 10.5 adds about 2.9 pixels per character.
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);
    return font;
}
} // namespace

juce::Font bodyFont (float height, bool bold, float kerning)
{
    return fontFromSlot (bold ? FontSlot::bodyBold : FontSlot::bodyRegular, height, kerning);
}

juce::Font displayFont (float height, bool bold, float kerning)
{
    return fontFromSlot (bold ? FontSlot::displayBold : FontSlot::displayRegular, height, kerning);
}
} // namespace brui
