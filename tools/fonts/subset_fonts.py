#!/usr/bin/python3
"""Cuts the four typefaces of the widget kit down to the characters the plug-in draws.

Usage: subset_fonts.py NOTO_PACKAGE_DIR SPACE_GROTESK_PACKAGE_DIR OUT_DIR

The package folders are the unpacked npm packages @expo-google-fonts/noto-sans-jp and
@expo-google-fonts/space-grotesk. Each output file keeps only the listed characters and
carries the family and style names under which the kit loads it.
"""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# Basic Latin, Latin-1 Supplement, the OE ligatures, a few combining marks, typographic
# punctuation, euro, trade mark, arrows, minus and division slash.
CHARACTERS = (
    list(range(0x20, 0x7F))
    + list(range(0xA0, 0x100))
    + [0x152, 0x153]
    + [0x300, 0x301, 0x304, 0x307, 0x30C]
    + [0x2013, 0x2014]
    + list(range(0x2018, 0x201F))
    + [0x2022, 0x2026, 0x2032, 0x2033, 0x2039, 0x203A]
    + [0x20AC, 0x2122, 0x2191, 0x2193, 0x2212, 0x2215]
)

# The body faces also draw the captions, one of which reads "BED = FULL − Σ AUX".
BODY_EXTRA = [0x03A3]

# (source package, file inside it, output file, family, style)
FACES = [
    ("noto", "400Regular/NotoSansJP_400Regular.ttf", "NotoSansJPRegular.ttf", "Noto Sans JP Thin", "Regular"),
    ("noto", "700Bold/NotoSansJP_700Bold.ttf", "NotoSansJPBold.ttf", "Noto Sans JP Thin", "Bold"),
    ("grotesk", "500Medium/SpaceGrotesk_500Medium.ttf", "SpaceGroteskMedium.ttf", "Space Grotesk Light Medium", "Regular"),
    ("grotesk", "700Bold/SpaceGrotesk_700Bold.ttf", "SpaceGroteskBold.ttf", "Space Grotesk Light", "Bold"),
]

REVERSED_NINE_QUOTE = 0x201B  # neither family draws it: made from U+2019 mirrored


def add_reversed_nine_quote(font):
    """Adds U+201B as the mirror image of U+2019 (the high reversed-9 quotation mark)."""
    cmap = font.getBestCmap()
    if REVERSED_NINE_QUOTE in cmap:
        return
    source = cmap[0x2019]
    glyph_set = font.getGlyphSet()
    advance, lsb = font["hmtx"][source]
    pen = TTGlyphPen(glyph_set)
    # Mirror around the middle of the advance; mirroring reverses the contours, so turn
    # them back to keep the outline direction TrueType expects.
    glyph_set[source].draw(TransformPen(ReverseContourPen(pen), (-1, 0, 0, 1, advance, 0)))
    glyph = pen.glyph()
    name = "uni201B"
    order = font.getGlyphOrder() + [name]
    font.setGlyphOrder(order)
    font["glyf"][name] = glyph
    glyph.recalcBounds(font["glyf"])
    font["hmtx"][name] = (advance, glyph.xMin if glyph.numberOfContours else 0)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[REVERSED_NINE_QUOTE] = name
    if "post" in font and hasattr(font["post"], "extraNames"):
        font["post"].extraNames.append(name)


def rename(font, family, style):
    names = font["name"]
    full = family if style == "Regular" else f"{family} {style}"
    postscript = full.replace(" ", "") if style == "Regular" else f"{family.replace(' ', '')}-{style}"
    for name_id in (16, 17, 21, 22, 25):
        names.removeNames(nameID=name_id)
    for name_id, text in ((1, family), (2, style), (3, f"Brellwick subset;{postscript}"), (4, full), (6, postscript)):
        names.removeNames(nameID=name_id)
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    # Keep the style bits in step with the style name, so that font lists agree with it.
    bold = style == "Bold"
    os2 = font["OS/2"]
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b100000 if bold else 0b1000000)
    font["head"].macStyle = (font["head"].macStyle & ~1) | (1 if bold else 0)


def make_face(source, output, family, style, characters):
    options = subset.Options()
    options.name_IDs = list(range(0, 15))
    options.drop_tables += ["vhea", "vmtx", "BASE", "STAT"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters)
    subsetter.subset(font)
    add_reversed_nine_quote(font)
    rename(font, family, style)
    missing = [hex(c) for c in characters if c not in font.getBestCmap()]
    if missing:
        raise SystemExit(f"{source}: no glyph for {missing}")
    font.save(output)


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    packages = {"noto": Path(sys.argv[1]), "grotesk": Path(sys.argv[2])}
    out_dir = Path(sys.argv[3])
    for package, inner, output, family, style in FACES:
        characters = CHARACTERS + (BODY_EXTRA if package == "noto" else [])
        make_face(packages[package] / inner, out_dir / output, family, style, characters)
        print(f"{output}: {family} / {style}")


if __name__ == "__main__":
    main()
