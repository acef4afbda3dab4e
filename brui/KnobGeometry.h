#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace brui
{
/** A filled outline and the whole pixels it can touch. */
struct KnobShape
{
    juce::Path path;
    juce::Rectangle<int> area;
};

/** Fills the shape with the current colour or gradient. The clip is cut down to the shape
    first: the renderer builds its edge table over the whole clip, so a ridge a few pixels
    high fills many times faster, while every pixel gets the same coverage. */
void fillShape (juce::Graphics& g, const KnobShape& shape);

/** The shape of a path, with the pixels it covers. */
KnobShape shapeOf (juce::Path path);

/** Everything of the rotary knob's drawing that depends only on where it is drawn, its size
    and the accent: the outlines of the drop shadow, the body, the 56 ridges, the rims and
    arcs of light and shade, and the cap's gradients. Built once per size and reused on every
    paint; the shapes are the very paths the step-by-step drawing makes, so the pixels are the
    same. Only the hover halo, the value arc and the pointer are drawn fresh each time. */
struct KnobGeometry
{
    static constexpr int ridgeCount = 56;
    static constexpr int shadowCount = 6;

    float cx = 0, cy = 0;
    /** Scale against the 27.5-pixel design radius, and the cap, body and arc radii. */
    float s = 0, rc = 0, rb = 0, ra = 0;

    /** Largest first, as they are stacked. */
    std::array<KnobShape, shadowCount> shadow;
    KnobShape body;
    juce::ColourGradient bodyFill;
    std::array<KnobShape, ridgeCount> ridges;
    KnobShape rimLight, groove, capShade, cap, capLight, capRim, bodyRim;
    juce::ColourGradient capFill, capSheen;
    juce::Colour capLightColour, capRimColour;
};

/** Draws the fixed layers, from the drop shadow to the cap rim, in their order. */
void drawFixedLayers (juce::Graphics& g, const KnobGeometry& k);

/** Where the knob is drawn, as the framework hands it to drawRotarySlider, and the
    renderer's pixel scale (strokes are flattened for it). */
struct KnobPlace
{
    int x, y, width, height;
    float pixelScale;

    bool operator== (const KnobPlace& other) const noexcept
    {
        return x == other.x && y == other.y && width == other.width && height == other.height && pixelScale == other.pixelScale;
    }
};

KnobGeometry makeKnobGeometry (const KnobPlace& place, juce::Colour accent);
} // namespace brui
