/*
 * Sets up a rotary slider, ties it to a parameter and draws a caption in the strip beneath it. The
 * constructor configures the slider before attaching it; after that the attachment carries values
 * both ways, and this class handles only layout and the caption.
 */
#include "brui/Knob.h"

#include "brui/Palette.h"
#include "brui/TextDrawing.h"

namespace brui
{
namespace
{
// A 270-degree sweep from 7:30 clockwise over the top to 4:30.
constexpr float rotaryStart = 1.25f * juce::MathConstants<float>::pi;
constexpr float rotaryEnd = 2.75f * juce::MathConstants<float>::pi;
constexpr int valueBoxHeight = 21;
constexpr int sliderBottomMargin = 19;
constexpr int captionHeight = 18;
} // namespace

const juce::String Knob::tooltipHelp { "  |  Shift+drag: fine   Click value: type   Double-click: default" };

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& captionText,
            const juce::String& suffix)
    : caption (captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The 96 by 20 box is provisional; resized() replaces it with one as wide as the knob.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 96, 20);
    slider.setTextBoxIsEditable (true);
    // The final true stops a drag at the ends of the sweep instead of letting it wrap round.
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
    slider.setMouseDragSensitivity (Slider::normalDragPixels);
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    slider.setScrollWheelEnabled (true);
    addAndMakeVisible (slider);

    if (auto* parameter = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);

        const auto& range = parameter->getNormalisableRange();
        // The parameter reports its default as 0 to 1, but the slider works in real units. On a
        // linear range of 0 to 10 with steps of 0.5, a default of 0.33 converts to 3.3 and snaps
        // to 3.5.
        const auto defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
        slider.setDoubleClickReturnValue (true, (double) defaultValue);
        slider.setTooltip (parameter->getName (64) + tooltipHelp);
    }

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (" " + suffix);
}

void Knob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, w, valueBoxHeight);
    // Leaves 19 pixels for the 18-pixel caption and a one-pixel gap: a height of 104 gives a
    // slider of 85. Below 19 the slider's height becomes 0, never negative.
    slider.setBounds (0, 0, w, h - juce::jmin (h, sliderBottomMargin));
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto captionArea = juce::jmin (h, (float) captionHeight);
    drawCaption (g, caption, { 0.0f, h - captionArea, w, captionArea }, juce::Justification::centred, inkSoft, 11.5f);
}
} // namespace brui
