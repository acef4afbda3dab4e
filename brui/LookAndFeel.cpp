#include "brui/LookAndFeel.h"

#include "brui/Fonts.h"
#include "brui/Palette.h"
#include "brui/Roles.h"
#include "brui/TextDrawing.h"

namespace brui
{
namespace
{
constexpr juce::uint8 selectionAlpha = 0x59;

// A 1.4-pixel outline drawn on this box lies exactly inside the component's bounds.
juce::Rectangle<float> outlineBox (int width, int height)
{
    return { 0.7f, 0.7f, juce::jmax (0.0f, (float) width - 1.4f), juce::jmax (0.0f, (float) height - 1.4f) };
}

// The stroke is centred on the box edge, so with outlineBox it covers exactly the outer 1.4 pixels.
void strokeBox (juce::Graphics& g, juce::Rectangle<float> box, float thickness)
{
    juce::Path outline;
    outline.addRectangle (box);
    g.strokePath (outline, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered));
}

juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    // Framework convention: clockwise from 12 o'clock.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

void strokeCircle (juce::Graphics& g, float cx, float cy, float radius, float thickness)
{
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, thickness);
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float fromAngle, float toAngle, float thickness,
                juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
}
} // namespace

LookAndFeel::LookAndFeel (juce::Colour accentColour, juce::Colour accentTextColour)
    : accent (accentColour), accentText (accentTextColour)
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

    juce::Colour fill = paper;
    if (on)
        fill = enabled ? (lightsInAccent ? accent : ink) : line;
    g.setColour (fill);
    g.fillRect (box);

    if (! on && (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
    {
        g.setColour (accent.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 0x38 : 0x1F)));
        g.fillRect (box);
    }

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

juce::Font LookAndFeel::roleTextFont (const juce::Button& button)
{
    return displayFont (13.0f, button.getToggleState() && roleOf (button) == roles::danger, 0.08f);
}

juce::Rectangle<int> LookAndFeel::roleTextArea (const juce::Button& button)
{
    return { 4, 0, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight()) };
}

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
    label.setBounds (8, 1, box.getWidth() - 34, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto bx = (float) x + 2.0f;
    const auto by = (float) y + 2.0f;
    const auto bw = juce::jmax (0.0f, (float) width - 4.0f);
    const auto bh = juce::jmax (0.0f, (float) height - 4.0f);
    const auto cx = bx + bw / 2.0f;
    const auto cy = by + bh / 2.0f;

    // The knob is designed at a 27.5-pixel radius; every length scales with s.
    const auto s = juce::jlimit (0.4f, 1.0f, juce::jmin (bw, bh) / 2.0f / 27.5f);
    const auto rc = 13.9f * s;
    const auto rb = 17.9f * s;
    const auto ra = 21.0f * s;

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();

    const auto white = juce::Colours::white;
    const auto t1 = accent.interpolatedWith (white, 0.935f);
    const auto t2 = accent.interpolatedWith (white, 0.758f);
    const auto t3 = accent.interpolatedWith (white, 0.665f);
    const auto t4 = accent.interpolatedWith (white, 0.49f);
    const auto t5 = accent.interpolatedWith (white, 0.405f);
    const auto t6 = accent.interpolatedWith (white, 0.24f);
    const auto t7 = accent.interpolatedWith (white, 0.55f);
    const auto pointerShade = accent.interpolatedWith (ink, 0.42f);

    // Hover halo
    if (slider.isMouseOverOrDragging() && enabled)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x12));
        g.fillEllipse (bx, by, bw, bh);
    }

    // Drop shadow: six stacked, faint, slightly larger discs below the body.
    g.setColour (juce::Colour (0x0417140Fu));
    for (int n = 6; n >= 1; --n)
        fillCircle (g, cx, cy + 1.7f * s, rb + 0.22f * s * (float) n);

    // Body
    {
        juce::ColourGradient body (juce::Colour (0xFFE5E2DAu), cx - 0.72f * rb, cy - 0.72f * rb, juce::Colour (0xFFB5B1A7u),
                                   cx + 0.85f * rb, cy + 0.85f * rb, false);
        body.addColour (0.55, juce::Colour (0xFFCCC8BEu));
        g.setGradientFill (body);
        fillCircle (g, cx, cy, rb);
    }

    // Knurling, 56 ridges between cap and body edge
    for (int i = 0; i < 56; ++i)
    {
        const auto t = (float) i * juce::MathConstants<float>::twoPi / 56.0f;
        const auto inner = 0.98f * rc;
        const auto outer = 0.99f * rb;
        g.setColour (juce::Colour (i % 2 == 0 ? 0x24B0ACA2u : 0x2EEDEAE1u));
        g.drawLine (cx + inner * std::cos (t), cy + inner * std::sin (t), cx + outer * std::cos (t), cy + outer * std::sin (t),
                    0.9f * s);
    }

    // Rim light
    g.setColour (juce::Colour (0x66F7F4EBu));
    strokeArc (g, cx, cy, 0.955f * rb, 3.25f, 5.95f, s, juce::PathStrokeType::butt);

    // Groove
    g.setColour (juce::Colour (0x1F8E897Eu));
    strokeCircle (g, cx, cy, 1.05f * rc, 1.3f * s);

    // Cap shade
    g.setColour (juce::Colour (0x1F9A958Au));
    strokeArc (g, cx, cy, 1.08f * rc, 0.1f, 3.04f, 1.6f * s, juce::PathStrokeType::butt);

    // Cap
    const juce::Point<float> glow (cx - 0.4f * rc, cy - 0.48f * rc);
    {
        juce::ColourGradient cap (t1, glow, t5, glow + juce::Point<float> (1.62f * rc, 1.62f * rc), true);
        cap.addColour (0.34, t2);
        cap.addColour (0.66, t3);
        cap.addColour (0.9, t4);
        g.setGradientFill (cap);
        fillCircle (g, cx, cy, rc);
    }

    // Cap sheen
    {
        juce::ColourGradient sheen (t1.withAlpha ((juce::uint8) 0x2E), glow, t1.withAlpha ((juce::uint8) 0x00),
                                    glow + juce::Point<float> (0.46f * rc, 0.46f * rc), true);
        g.setGradientFill (sheen);
        fillCircle (g, cx, cy, rc);
    }

    // Cap light
    g.setColour (t1.withAlpha ((juce::uint8) 0x42));
    strokeArc (g, cx, cy, 0.92f * rc, 3.25f, 5.95f, s, juce::PathStrokeType::butt);

    // Cap rim
    g.setColour (t5.withAlpha ((juce::uint8) 0x59));
    strokeCircle (g, cx, cy, rc, 0.8f * s);

    // Value arc: nothing at all at the minimum, so the start shows no dot.
    if (angle > rotaryStartAngle + 0.001f)
    {
        g.setColour (enabled ? t6 : t7);
        strokeArc (g, cx, cy, ra, rotaryStartAngle, angle, 2.7f * s, juce::PathStrokeType::rounded);
    }

    // Pointer, on the radius through the end of the arc
    g.setColour (enabled ? pointerShade : juce::Colour (0xFF8F8A7Eu));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, 2.2f * s, angle), onCircle (cx, cy, 11.4f * s, angle)), 2.6f * s);

    // Body rim
    g.setColour (juce::Colour (0x549F9A8Du));
    strokeCircle (g, cx, cy, rb, 0.7f * s);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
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
    g.drawFittedText (text, juce::Rectangle<int> (8, 5, width - 16, height - 10), juce::Justification::centredLeft, 4);
}
} // namespace brui
