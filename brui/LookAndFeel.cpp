/*
 * Paints buttons, toggles, combo boxes, menus, tooltips and rotary knobs when JUCE calls these
 * overrides, and sets the colour IDs that inherited JUCE drawing looks up. Buttons and toggles
 * share one path: drawButtonBackground picks fill and outline from the role and the toggle and
 * enabled states, then drawRoleText picks a text colour that matches that fill. A knob takes its
 * fixed shapes from a small cache keyed by place and pixel scale, and adds the parts that depend
 * on value, hover and enabled state. The cached shapes are built with the accent, which is const,
 * so they never go stale through a colour change.
 */
#include "brui/LookAndFeel.h"

#include "brui/Fonts.h"
#include "brui/KnobGeometry.h"
#include "brui/Palette.h"
#include "brui/Roles.h"
#include "brui/TextDrawing.h"

namespace brui
{
namespace
{
// 0x59 is 89 of 255, about 35 % opaque, so the selected text's background still shows through the
// tint.
constexpr juce::uint8 selectionAlpha = 0x59;

// A 1.4-pixel outline drawn on this box lies exactly inside the component's bounds.
juce::Rectangle<float> outlineBox (int width, int height)
{
    // Half the stroke falls on each side of the box edge, hence the inset of 0.7. A 100 by 30
    // component gives a box from 0.7 to 99.3 across and 0.7 to 29.3 down. Below 1.4 pixels the
    // size stops at zero instead of going negative.
    return { 0.7f, 0.7f, juce::jmax (0.0f, (float) width - 1.4f), juce::jmax (0.0f, (float) height - 1.4f) };
}

// The stroke is centred on the box edge, so with outlineBox it covers exactly the outer 1.4 pixels.
void strokeBox (juce::Graphics& g, juce::Rectangle<float> box, float thickness)
{
    // Mitred joints keep the four corners square; a curved joint would round them off.
    juce::Path outline;
    outline.addRectangle (box);
    g.strokePath (outline, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered));
}

// Sine goes with x and cosine is subtracted from y because y grows downwards: angle 0 gives (cx,
// cy - radius), a quarter turn gives (cx + radius, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    // Framework convention: clockwise from 12 o'clock.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

} // namespace

// These colours are defaults for the whole look. A colour set on a component itself takes
// precedence, which createSliderTextBox uses for its label.
LookAndFeel::LookAndFeel (juce::Colour accentColour, juce::Colour accentTextColour)
    : accent (accentColour),
      accentText (accentTextColour)
{
    const auto transparent = juce::Colours::transparentBlack;
    const auto selection = accent.withAlpha (selectionAlpha);

    setColour (juce::ResizableWindow::backgroundColourId, paper);
    setColour (juce::Label::textColourId, ink);
    setColour (juce::Slider::textBoxTextColourId, ink);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, selection);
    setColour (juce::TextEditor::backgroundColourId, paper);
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightColourId, selection);
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::TextEditor::outlineColourId, ink);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, ink);
    setColour (juce::ComboBox::backgroundColourId, paper);
    setColour (juce::ComboBox::textColourId, ink);
    setColour (juce::ComboBox::outlineColourId, ink);
    setColour (juce::ComboBox::arrowColourId, ink);
    setColour (juce::PopupMenu::backgroundColourId, paper);
    setColour (juce::PopupMenu::textColourId, ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, accentText);
    setColour (juce::TooltipWindow::backgroundColourId, ink);
    setColour (juce::TooltipWindow::textColourId, paper);
    setColour (juce::TooltipWindow::outlineColourId, ink);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = button.getToggleState();
    const bool lightsInAccent = isAccentRole (roleOf (button));
    const bool enabled = button.isEnabled();
    const auto box = outlineBox (button.getWidth(), button.getHeight());

    // An unlit button stays paper whether enabled or not, so its disabled state shows in the
    // outline and text alone. A lit one turns grey when disabled, whatever its role.
    juce::Colour fill = paper;
    if (on)
        fill = enabled ? (lightsInAccent ? accent : ink) : line;
    g.setColour (fill);
    g.fillRect (box);

    // The hover or press tint is laid over the paper fill of an unlit button only, so a lit fill
    // keeps its exact colour. A press wins over hover: 0x38 is about 22 % opaque, 0x1F about 12 %.
    if (! on && (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
    {
        g.setColour (accent.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 0x38 : 0x1F)));
        g.fillRect (box);
    }

    // Disabled is tested first, so a disabled button that is lit in an accent role still gets the
    // grey outline.
    juce::Colour outline = ink;
    if (! enabled)
        outline = line;
    else if (on && lightsInAccent)
        outline = accent;
    g.setColour (outline);
    strokeBox (g, box, 1.4f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return displayFont (13.0f, false, 0.06f);
}

// The font depends on the toggle state: a danger button changes face while lit. Anything that
// measures the label has to do so in the state it will be shown in.
juce::Font LookAndFeel::roleTextFont (const juce::Button& button)
{
    return displayFont (13.0f, button.getToggleState() && roleOf (button) == roles::danger, 0.08f);
}

// Leaves 4 pixels free at each side: a button 100 wide gives its text 92, starting at x = 4. The
// full height is kept for vertical centring.
juce::Rectangle<int> LookAndFeel::roleTextArea (const juce::Button& button)
{
    return { 4, 0, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight()) };
}

// Must stay in step with the fills of drawButtonBackground: accentText goes on accent, paper on
// ink, and inkSoft on the paper or grey of a disabled button.
void LookAndFeel::drawRoleText (juce::Graphics& g, juce::Button& button)
{
    const bool on = button.getToggleState();

    juce::Colour colour = ink;
    if (! button.isEnabled())
        colour = inkSoft;
    else if (on)
        colour = isAccentRole (roleOf (button)) ? accentText : paper;

    // The whole label, never cut: a segment must say which choice is lit.
    g.setColour (colour);
    drawFittedLine (g, button.getButtonText(), roleTextFont (button), roleTextArea (button).toFloat(), juce::Justification::centred);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The painted font is therefore the one from roleTextFont, fitted to the width, and not the
    // one getTextButtonFont returns.
    drawRoleText (g, button);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    // Toggles are square text buttons here: no tick box.
    drawButtonBackground (g, button, {}, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    drawRoleText (g, button);
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (paper);
    g.setColour (ink);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return bodyFont (14.5f, false, 0.0f);
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = outlineBox (width, height);
    g.setColour (paper);
    g.fillRect (area);

    // The focus may sit in a child, such as the text editor of an editable box, so the search
    // climbs from the focused component through its parents until it meets this box or runs out.
    bool focused = false;
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c == &box)
        {
            focused = true;
            break;
        }
    }
    g.setColour (focused ? accent : ink);
    strokeBox (g, area, 1.4f);

    // The arrow's centre is 18 pixels from the right edge, so it spans width - 22.5 to width -
    // 13.5. That lies clear of the label, which positionComboBoxText ends at width - 26.
    const auto ax = (float) width - 18.0f;
    const auto cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.5f, cy - 2.5f, ax + 4.5f, cy - 2.5f, ax, cy + 3.0f);
    g.setColour (ink);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return bodyFont (14.0f, false, 0.0f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts at x = 8 and ends 26 pixels before the right edge, leaving that strip to the arrow.
    // Change both places together.
    label.setBounds (8, 1, box.getWidth() - 34, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's own font is used, so the fonts set in positionComboBoxText and
    // createSliderTextBox are the ones drawn.
    return label.getFont();
}

//==============================================================================
const KnobGeometry& LookAndFeel::knobGeometry (const KnobPlace& place)
{
    // The returned reference points into the vector. A later call that adds an entry may move or
    // erase it, so use it within the current paint and don't store it.
    for (const auto& entry : knobGeometries)
        if (entry.first == place)
            return entry.second;
    // A window holds knobs of two or three sizes; a handful of entries covers any use.
    if (knobGeometries.size() >= maxKnobGeometries)
        knobGeometries.erase (knobGeometries.begin());
    // At the limit of eight the front entry goes first, which is the one built earliest, not the
    // one used least recently. The accent needs no place in the key because it is const.
    knobGeometries.emplace_back (place, makeKnobGeometry (place, accent));
    return knobGeometries.back().second;
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Position and pixel scale are part of the key, so a knob drawn at another offset or on a
    // display with another scale gets shapes of its own.
    const auto& k = knobGeometry ({ x, y, width, height, g.getInternalContext().getPhysicalPixelScaleFactor() });
    const auto cx = k.cx, cy = k.cy, s = k.s;

    // Linear from start to end: with angles from -2 to 2 radians, a position of 0.75 gives 1.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();

    // Hover halo
    if (slider.isMouseOverOrDragging() && enabled)
    {
        // The halo is inset by 2 pixels on each side and drawn before the fixed layers, so they
        // cover its middle.
        const auto bx = (float) x + 2.0f;
        const auto by = (float) y + 2.0f;
        g.setColour (accent.withAlpha ((juce::uint8) 0x12));
        g.fillEllipse (bx, by, juce::jmax (0.0f, (float) width - 4.0f), juce::jmax (0.0f, (float) height - 4.0f));
    }

    // The fixed layers, from the drop shadow to the cap rim
    drawFixedLayers (g, k);

    // Value arc: nothing at all at the minimum, so the start shows no dot.
    if (angle > rotaryStartAngle + 0.001f)
    {
        // Mixing in white lightens the arc: 24 % when enabled, 55 % when disabled, which makes it
        // look faded.
        g.setColour (enabled ? accent.interpolatedWith (juce::Colours::white, 0.24f) : accent.interpolatedWith (juce::Colours::white, 0.55f));
        juce::Path arc;
        arc.addCentredArc (cx, cy, k.ra, k.ra, 0.0f, rotaryStartAngle, angle, true);
        juce::Path stroke;
        // The width grows with the knob, 2.7 pixels at s = 1. The physical pixel scale is passed
        // on so that the curve is flattened finely enough for the display.
        juce::PathStrokeType (2.7f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroke, arc, juce::AffineTransform(), g.getInternalContext().getPhysicalPixelScaleFactor());
        fillShape (g, shapeOf (std::move (stroke)));
    }

    // Pointer, on the radius through the end of the arc
    g.setColour (enabled ? accent.interpolatedWith (ink, 0.42f) : juce::Colour (0xFF8F8A7Eu));
    juce::Path pointer;
    // Both ends use the same angle, so the line points straight out from the centre. At s = 2 it
    // runs from radius 4.4 to 22.8 and is 5.2 wide.
    pointer.addLineSegment (juce::Line<float> (onCircle (cx, cy, 2.2f * s, angle), onCircle (cx, cy, 11.4f * s, angle)), 2.6f * s);
    fillShape (g, shapeOf (std::move (pointer)));

    // Body rim
    g.setColour (juce::Colour (0x549F9A8Du));
    // Kept out of drawFixedLayers because it has to lie over the arc and pointer. Its alpha of
    // 0x54 lets about two thirds of what is beneath show through.
    fillShape (g, k.bodyRim);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and the slider takes ownership of it; only its looks change
    // here. While being edited it gets a paper background and an accent outline, otherwise both
    // are transparent.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (displayFont (14.5f, false, 0.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, ink);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundWhenEditingColourId, paper);
    label->setColour (juce::Label::outlineWhenEditingColourId, accent);
    label->setColour (juce::Label::textWhenEditingColourId, ink);
    return label;
}

//==============================================================================
void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (ink);
    g.setColour (paper);
    g.setFont (bodyFont (13.5f, false, 0.0f));
    // The text keeps 8 pixels free at the sides and 5 above and below, and may wrap onto at most
    // four lines.
    g.drawFittedText (text, juce::Rectangle<int> (8, 5, width - 16, height - 10), juce::Justification::centredLeft, 4);
}
} // namespace brui
