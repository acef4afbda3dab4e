/*
 * Works out the outlines and fills of a knob once, so that painting only has to fill them.
 * makeKnobGeometry derives everything from the place, its pixel scale and the accent colour, and
 * drawFixedLayers paints the result from back to front. Nothing here depends on the knob's value,
 * so a geometry can be reused until one of those inputs changes. Each outline passes through
 * shapeOf, whose pixel area lets fillShape limit the clip to that shape.
 */
#include "brui/KnobGeometry.h"

namespace brui
{
KnobShape shapeOf (juce::Path path)
{
    // One pixel more on every side than the outline's bounds: anti-aliasing reaches no further.
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (1);
    // The area is computed before this line because the path is moved from here.
    return { std::move (path), area };
}

void fillShape (juce::Graphics& g, const KnobShape& shape)
{
    // The one-pixel margin of the area holds when one drawing unit is one physical pixel. At any
    // other scale the path is filled without the extra clip.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.fillPath (shape.path);
        return;
    }
    // Restores the clip afterwards; otherwise each shape would also be cut to the areas of those
    // before it.
    juce::Graphics::ScopedSaveState saved (g);
    if (g.reduceClipRegion (shape.area))
        g.fillPath (shape.path);
}

namespace
{
juce::Path circle (float cx, float cy, float radius)
{
    juce::Path p;
    p.addEllipse (juce::Rectangle<float> (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius));
    return p;
}

/** A circle's outline of the given thickness, as a ring between two circles. */
juce::Path ring (float cx, float cy, float radius, float thickness)
{
    const juce::Rectangle<float> area (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    juce::Path p;
    p.addEllipse (area.expanded (thickness * 0.5f));
    p.addEllipse (area.reduced (thickness * 0.5f));
    // Even-odd filling leaves the inner circle open; with non-zero winding, two circles drawn the
    // same way round would fill as a solid disc. The thickness straddles the radius: 13.9 with 0.8
    // covers 13.5 to 14.3.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path strokedArc (float cx, float cy, float radius, float fromAngle, float toAngle, float thickness, float pixelScale)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    juce::Path stroke;
    // The pixel scale is passed as the stroker's accuracy, so curves are divided more finely on
    // denser displays.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath (stroke, arc, juce::AffineTransform(), pixelScale);
    return stroke;
}
} // namespace

KnobGeometry makeKnobGeometry (const KnobPlace& place, juce::Colour accent)
{
    KnobGeometry k;
    const auto bx = (float) place.x + 2.0f;
    const auto by = (float) place.y + 2.0f;
    const auto bw = juce::jmax (0.0f, (float) place.width - 4.0f);
    const auto bh = juce::jmax (0.0f, (float) place.height - 4.0f);
    k.cx = bx + bw / 2.0f;
    k.cy = by + bh / 2.0f;
    // Half the shorter side, after the 2-pixel inset, is compared with 27.5 and limited to 0.4 to
    // 1. A 104 by 85 place gives 40.5 / 27.5, capped at 1, and a body radius of 17.9; a 44 by 44
    // place gives 0.727 and about 13.0.
    k.s = juce::jlimit (0.4f, 1.0f, juce::jmin (bw, bh) / 2.0f / 27.5f);
    k.rc = 13.9f * k.s;
    k.rb = 17.9f * k.s;
    k.ra = 21.0f * k.s;
    const auto cx = k.cx, cy = k.cy, s = k.s, rc = k.rc, rb = k.rb;

    // Index 0 holds the largest disc and the last index the smallest, at rb + 0.22 * s. All are
    // centred 1.7 * s below the knob, which pushes the shadow downwards.
    for (int n = KnobGeometry::shadowCount; n >= 1; --n)
        k.shadow[(size_t) (KnobGeometry::shadowCount - n)] = shapeOf (circle (cx, cy + 1.7f * s, rb + 0.22f * s * (float) n));

    k.body = shapeOf (circle (cx, cy, rb));
    k.bodyFill = juce::ColourGradient (juce::Colour (0xFFE5E2DAu), cx - 0.72f * rb, cy - 0.72f * rb, juce::Colour (0xFFB5B1A7u),
                                       cx + 0.85f * rb, cy + 0.85f * rb, false);
    k.bodyFill.addColour (0.55, juce::Colour (0xFFCCC8BEu));

    for (int i = 0; i < KnobGeometry::ridgeCount; ++i)
    {
        // The step is a 56th of a turn, about 6.4 degrees, so ridgeCount has to agree with this
        // number for the ridges to go round exactly once.
        const auto t = (float) i * juce::MathConstants<float>::twoPi / 56.0f;
        const auto inner = 0.98f * rc;
        const auto outer = 0.99f * rb;
        juce::Path ridge;
        ridge.addLineSegment (
            juce::Line<float> (cx + inner * std::cos (t), cy + inner * std::sin (t), cx + outer * std::cos (t), cy + outer * std::sin (t)),
            0.9f * s);
        k.ridges[(size_t) i] = shapeOf (std::move (ridge));
    }

    // Arc angles run clockwise from the top in radians. 3.25 to 5.95 is about 186 to 341 degrees,
    // the left side; the cap shade's 0.1 to 3.04 is about 6 to 174 degrees, the right side. This
    // matches the body gradient, which is lighter at the upper left.
    k.rimLight = shapeOf (strokedArc (cx, cy, 0.955f * rb, 3.25f, 5.95f, s, place.pixelScale));
    k.groove = shapeOf (ring (cx, cy, 1.05f * rc, 1.3f * s));
    k.capShade = shapeOf (strokedArc (cx, cy, 1.08f * rc, 0.1f, 3.04f, 1.6f * s, place.pixelScale));

    const auto white = juce::Colours::white;
    // The tints run from t1, 93.5 % of the way to white, to t5, only 40.5 % of the way and so
    // closest to the accent.
    const auto t1 = accent.interpolatedWith (white, 0.935f);
    const auto t2 = accent.interpolatedWith (white, 0.758f);
    const auto t3 = accent.interpolatedWith (white, 0.665f);
    const auto t4 = accent.interpolatedWith (white, 0.49f);
    const auto t5 = accent.interpolatedWith (white, 0.405f);

    const juce::Point<float> glow (cx - 0.4f * rc, cy - 0.48f * rc);
    k.cap = shapeOf (circle (cx, cy, rc));
    // A radial fill around the glow point, up and left of the centre. Its radius is 1.62 * sqrt
    // (2), about 2.29 times rc, while the cap's far edge is about 1.62 times rc away. That edge
    // therefore falls near 0.71 of the gradient, between t3 and t4.
    k.capFill = juce::ColourGradient (t1, glow, t5, glow + juce::Point<float> (1.62f * rc, 1.62f * rc), true);
    k.capFill.addColour (0.34, t2);
    k.capFill.addColour (0.66, t3);
    k.capFill.addColour (0.9, t4);
    // Fades to the same colour at zero alpha, so only the opacity changes across the sheen.
    k.capSheen = juce::ColourGradient (t1.withAlpha ((juce::uint8) 0x2E), glow, t1.withAlpha ((juce::uint8) 0x00),
                                       glow + juce::Point<float> (0.46f * rc, 0.46f * rc), true);

    k.capLight = shapeOf (strokedArc (cx, cy, 0.92f * rc, 3.25f, 5.95f, s, place.pixelScale));
    k.capLightColour = t1.withAlpha ((juce::uint8) 0x42);
    k.capRim = shapeOf (ring (cx, cy, rc, 0.8f * s));
    k.capRimColour = t5.withAlpha ((juce::uint8) 0x59);
    k.bodyRim = shapeOf (ring (cx, cy, rb, 0.7f * s));

    return k;
}

// The order matters, since each layer covers part of those before it: the body hides most of the
// shadow, and the cap hides the inner ends of the ridges. bodyRim is not among the layers painted
// here.
void drawFixedLayers (juce::Graphics& g, const KnobGeometry& k)
{
    // Drop shadow: six stacked, faint, slightly larger discs below the body.
    g.setColour (juce::Colour (0x0417140Fu));
    // Each disc adds only 4 of 255 in alpha, about 1.6 %. Their overlap builds the soft edge,
    // darkest near the body, where all of them stack, and faintest where only the largest reaches.
    for (const auto& disc : k.shadow)
        fillShape (g, disc);

    // Body
    g.setGradientFill (k.bodyFill);
    fillShape (g, k.body);

    // Knurling, 56 ridges between cap and body edge
    for (size_t i = 0; i < k.ridges.size(); ++i)
    {
        // Darker and lighter ridges alternate; an even number of them keeps two alike from meeting
        // where the circle closes.
        g.setColour (juce::Colour (i % 2 == 0 ? 0x24B0ACA2u : 0x2EEDEAE1u));
        fillShape (g, k.ridges[i]);
    }

    // Rim light, groove and cap shade
    g.setColour (juce::Colour (0x66F7F4EBu));
    fillShape (g, k.rimLight);
    g.setColour (juce::Colour (0x1F8E897Eu));
    fillShape (g, k.groove);
    g.setColour (juce::Colour (0x1F9A958Au));
    fillShape (g, k.capShade);

    // Cap, its sheen, light and rim
    g.setGradientFill (k.capFill);
    fillShape (g, k.cap);
    g.setGradientFill (k.capSheen);
    fillShape (g, k.cap);
    g.setColour (k.capLightColour);
    fillShape (g, k.capLight);
    g.setColour (k.capRimColour);
    fillShape (g, k.capRim);
}

} // namespace brui
