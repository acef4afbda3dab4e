// The knob's fixed shapes are built once per size and reused: the pixels must be exactly those
// of drawing the knob step by step, at every size, value and state, and again on every later
// paint. The reference below draws the knob's eighteen steps directly with the framework's
// calls, as the look drew it before its shapes were kept.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
void fillCircle (juce::Graphics& g, float cx, float cy, float r)
{
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
}

void strokeCircle (juce::Graphics& g, float cx, float cy, float r, float thickness)
{
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, thickness);
}

void strokeArc (juce::Graphics& g, float cx, float cy, float r, float from, float to, float thickness, juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path arc;
    // Angles run clockwise from 12 o'clock in radians. The last argument starts a new sub-path at
    // the arc's first point, so no line leads into it.
    arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
}

// Paints from back to front: shadow, body, radial lines, rings, cap, value arc, pointer, rim. Many
// colours are translucent, so a changed order changes the blended pixels and breaks the exact
// comparison.
void drawKnobStepByStep (juce::Graphics& g, juce::Colour accent, int x, int y, int width, int height, float position, float start,
                         float end, bool enabled)
{
    const auto bx = (float) x + 2.0f, by = (float) y + 2.0f;
    const auto bw = juce::jmax (0.0f, (float) width - 4.0f), bh = juce::jmax (0.0f, (float) height - 4.0f);
    const auto cx = bx + bw / 2.0f, cy = by + bh / 2.0f;
    // The radii below are for a scale of 1, reached at a half side of 27.5, and the scale is held
    // between 0.4 and 1. A 104 x 85 area gives 81 / 2 / 27.5 = 1.47, cut to 1; 60 x 47 gives 0.78;
    // 18 x 18 gives 0.25, raised to 0.4.
    const auto s = juce::jlimit (0.4f, 1.0f, juce::jmin (bw, bh) / 2.0f / 27.5f);
    const auto rc = 13.9f * s, rb = 17.9f * s, ra = 21.0f * s;
    const auto angle = start + position * (end - start);
    const auto white = juce::Colours::white;
    const auto t1 = accent.interpolatedWith (white, 0.935f), t2 = accent.interpolatedWith (white, 0.758f);
    const auto t3 = accent.interpolatedWith (white, 0.665f), t4 = accent.interpolatedWith (white, 0.49f);
    const auto t5 = accent.interpolatedWith (white, 0.405f), t6 = accent.interpolatedWith (white, 0.24f);
    const auto t7 = accent.interpolatedWith (white, 0.55f), shade = accent.interpolatedWith (brui::ink, 0.42f);

    g.setColour (juce::Colour (0x0417140Fu));
    // Six faint discs, largest first, from rb + 1.32 s down to rb + 0.22 s. They overlap, so the
    // shadow is densest in the middle and thins out towards its edge.
    for (int n = 6; n >= 1; --n)
        fillCircle (g, cx, cy + 1.7f * s, rb + 0.22f * s * (float) n);

    juce::ColourGradient body (juce::Colour (0xFFE5E2DAu), cx - 0.72f * rb, cy - 0.72f * rb, juce::Colour (0xFFB5B1A7u), cx + 0.85f * rb,
                               cy + 0.85f * rb, false);
    body.addColour (0.55, juce::Colour (0xFFCCC8BEu));
    g.setGradientFill (body);
    fillCircle (g, cx, cy, rb);

    for (int i = 0; i < 56; ++i)
    {
        // These angles start at 3 o'clock, unlike those of the arcs. The even count lets the two
        // colours alternate all the way round without two equal neighbours.
        const auto t = (float) i * juce::MathConstants<float>::twoPi / 56.0f;
        // The lines start just inside the cap's edge, so the cap painted later covers their inner
        // ends.
        const auto inner = 0.98f * rc, outer = 0.99f * rb;
        g.setColour (juce::Colour (i % 2 == 0 ? 0x24B0ACA2u : 0x2EEDEAE1u));
        g.drawLine (cx + inner * std::cos (t), cy + inner * std::sin (t), cx + outer * std::cos (t), cy + outer * std::sin (t), 0.9f * s);
    }

    g.setColour (juce::Colour (0x66F7F4EBu));
    // From 3.25 to 5.95 is about 186 to 341 degrees, the left side; the arc from 0.1 to 3.04 below
    // runs down the right.
    strokeArc (g, cx, cy, 0.955f * rb, 3.25f, 5.95f, s, juce::PathStrokeType::butt);
    g.setColour (juce::Colour (0x1F8E897Eu));
    strokeCircle (g, cx, cy, 1.05f * rc, 1.3f * s);
    g.setColour (juce::Colour (0x1F9A958Au));
    strokeArc (g, cx, cy, 1.08f * rc, 0.1f, 3.04f, 1.6f * s, juce::PathStrokeType::butt);

    const juce::Point<float> glow (cx - 0.4f * rc, cy - 0.48f * rc);
    // The gradient is radial, its radius the distance between the two points: 1.62 rc times the
    // square root of 2, about 2.29 rc. The far edge of the cap is about 1.62 rc from the glow, so
    // it reaches some 71 % of the way.
    juce::ColourGradient cap (t1, glow, t5, glow + juce::Point<float> (1.62f * rc, 1.62f * rc), true);
    cap.addColour (0.34, t2);
    cap.addColour (0.66, t3);
    cap.addColour (0.9, t4);
    g.setGradientFill (cap);
    fillCircle (g, cx, cy, rc);
    g.setGradientFill (juce::ColourGradient (t1.withAlpha ((juce::uint8) 0x2E), glow, t1.withAlpha ((juce::uint8) 0x00),
                                             glow + juce::Point<float> (0.46f * rc, 0.46f * rc), true));
    fillCircle (g, cx, cy, rc);
    g.setColour (t1.withAlpha ((juce::uint8) 0x42));
    strokeArc (g, cx, cy, 0.92f * rc, 3.25f, 5.95f, s, juce::PathStrokeType::butt);
    g.setColour (t5.withAlpha ((juce::uint8) 0x59));
    strokeCircle (g, cx, cy, rc, 0.8f * s);

    // At position 0 there is no sweep to stroke, so the arc is left out.
    if (angle > start + 0.001f)
    {
        g.setColour (enabled ? t6 : t7);
        strokeArc (g, cx, cy, ra, start, angle, 2.7f * s, juce::PathStrokeType::rounded);
    }
    // Angle 0 points up: at position 0.5 the tests' range gives 2 pi, and the point is straight
    // above the centre.
    const auto onCircle = [&] (float r) { return juce::Point<float> (cx + r * std::sin (angle), cy - r * std::cos (angle)); };
    g.setColour (enabled ? shade : juce::Colour (0xFF8F8A7Eu));
    g.drawLine (juce::Line<float> (onCircle (2.2f * s), onCircle (11.4f * s)), 2.6f * s);
    g.setColour (juce::Colour (0x549F9A8Du));
    strokeCircle (g, cx, cy, rb, 0.7f * s);
}

// The range is 225 to 495 degrees clockwise from the top, a sweep of 270 degrees from lower left
// to lower right.
constexpr float start = 1.25f * juce::MathConstants<float>::pi;
constexpr float end = 2.75f * juce::MathConstants<float>::pi;

template <typename Draw>
juce::Image onPaper (juce::Rectangle<int> area, Draw&& draw)
{
    // The image reaches from (0, 0) to 4 pixels beyond the area, so paint that strays over the
    // right or bottom edge is compared too.
    juce::Image image (juce::Image::ARGB, area.getRight() + 4, area.getBottom() + 4, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (brui::paper);
    draw (g);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST (KnobGeometry, TheKeptShapesDrawExactlyTheStepByStepKnob)
{
    // One look serves both passes, since shapes kept in the first must still be there in the
    // second.
    brui::LookAndFeel look (brui::teal, brui::paper);
    juce::Slider slider;

    // The editor's two knob sizes (slider areas of 104 and 100 pixel knobs), also far from the
    // origin as in the window, the gallery's small one, one below the minimum scale and one at
    // an odd place.
    const juce::Rectangle<int> places[] = { { 0, 0, 104, 85 }, { 0, 0, 100, 81 }, { 832, 444, 104, 85 }, { 1070, 406, 100, 81 }, { 0, 0, 60, 47 }, { 3, 5, 18, 18 }, { 7, 2, 73, 91 } };
    for (int pass = 0; pass < 2; ++pass) // the second pass draws from the kept shapes
        for (const auto& place : places)
            for (const auto byOrigin : { false, true }) // as the framework hands it, or as a child at that place
                for (const auto position : { 0.0f, 0.37f, 1.0f })
                    for (const auto enabled : { true, false })
                    {
                        slider.setEnabled (enabled);
                        // Both ways end on the same pixels: either the place goes into the call,
                        // or the origin is moved there and the call starts at (0, 0).
                        const auto at = byOrigin ? place.withZeroOrigin() : place;
                        const auto kept = onPaper (place, [&] (juce::Graphics& g) {
                            if (byOrigin)
                                g.setOrigin (place.getPosition());
                            look.drawRotarySlider (g, at.getX(), at.getY(), at.getWidth(), at.getHeight(), position, start, end, slider);
                        });
                        const auto reference = onPaper (place, [&] (juce::Graphics& g) {
                            if (byOrigin)
                                g.setOrigin (place.getPosition());
                            drawKnobStepByStep (g, brui::teal, at.getX(), at.getY(), at.getWidth(), at.getHeight(), position, start, end, enabled);
                        });
                        EXPECT_EQ (differingPixels (kept, reference), 0) << "pass " << pass << " place " << place.toString()
                                                                         << (byOrigin ? " by origin" : "") << " position " << position
                                                                         << (enabled ? "" : " disabled");
                    }
}

TEST (KnobGeometry, KnobsOfOtherSizesInBetweenLeaveAKeptSizeUnchanged)
{
    brui::LookAndFeel look (brui::teal, brui::paper);
    juce::Slider slider;
    const juce::Rectangle<int> editorKnob (0, 0, 104, 85);
    // The image is sized for the editor knob whatever is drawn, so the results can be compared
    // pixel by pixel.
    const auto draw = [&] (juce::Rectangle<int> place) {
        return onPaper (editorKnob, [&] (juce::Graphics& g) { look.drawRotarySlider (g, place.getX(), place.getY(), place.getWidth(), place.getHeight(), 0.5f, start, end, slider); });
    };

    const auto first = draw (editorKnob);
    // These 40 square sizes take the scale from its lower limit of 0.4 up to 1, reached at 59: 55
    // / 2 / 27.5.
    for (int size = 20; size < 60; ++size) // more sizes than are kept at once
        draw ({ 0, 0, size, size });
    EXPECT_EQ (differingPixels (draw (editorKnob), first), 0);
}
