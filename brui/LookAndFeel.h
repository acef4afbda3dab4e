#pragma once

#include "brui/KnobGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace brui
{
/** The kit's flat paper-and-ink look: role-coloured square buttons, a light combo box, paper
    menus, ink tooltips and a rendered rotary knob. Linear sliders and everything not
    overridden here are drawn by juce::LookAndFeel_V4. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel (juce::Colour accentColour, juce::Colour accentTextColour);

    /** The product accent (fills of lit accent buttons, focus outlines, the knob's tint). */
    const juce::Colour accent;
    /** Text drawn on an accent fill. */
    const juce::Colour accentText;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The font and the area that a button's or toggle's text is fitted into (the text is
        squeezed, then made smaller, to fit the area's width whole). */
    static juce::Font roleTextFont (const juce::Button&);
    static juce::Rectangle<int> roleTextArea (const juce::Button&);

    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Labels
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Tooltips
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    void drawRoleText (juce::Graphics&, juce::Button&);
    /** The knob's fixed shapes for one place and size, built on first use. */
    const KnobGeometry& knobGeometry (const KnobPlace& place);

    static constexpr size_t maxKnobGeometries = 8;
    std::vector<std::pair<KnobPlace, KnobGeometry>> knobGeometries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace brui
