#pragma once

// Shared set-up for the widget-kit tests: a small processor whose value tree holds
// parameters shaped like the plug-in's, a gesture counter, synthetic mouse events and
// off-screen rendering.

#include "brui/LookAndFeel.h"
#include "brui/Palette.h"
#include "support/BareProcessor.h"
#include "support/PixelReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kittest
{
inline juce::String hzText (float value, int)
{
    return value >= 1000.0f ? juce::String (value / 1000.0f, 1) + " kHz" : juce::String (value) + " Hz";
}

inline juce::String percentText (float value, int)
{
    return juce::String (value) + " %";
}

inline juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "monitor", 1 }, "Monitor", juce::StringArray { "7.1.4 Bed", "ITU Downmix", "Exact Source", "Binaural" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "outputGain", 1 }, "Output Gain", juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "compatibility", 1 }, "Downmix Compatibility",
                                                              juce::StringArray { "Broad", "Exact" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "directWidth", 1 }, "Direct Width", juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), 25.0f,
        juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (percentText)));

    juce::NormalisableRange<float> highCut (2000.0f, 20000.0f, 1.0f);
    highCut.setSkewForCentre (12000.0f);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "rearHighCut", 1 }, "Rear High Cut", highCut, 16000.0f,
        juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (hzText)));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "lfeSlope", 1 }, "LFE Slope",
                                                              juce::StringArray { "12 dB/oct", "24 dB/oct" }, 1));
    return layout;
}

/** A processor that exists only to own a value tree for the controls under test. */
class ParameterHost : public testsupport::BareProcessor
{
public:
    ParameterHost()
        : BareProcessor ("ParameterHost", makeLayout())
    {}

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    /** Value in real units. */
    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Writes a value in real units the way host automation does. */
    void automate (const juce::String& id, float value)
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    }
};

/** Counts the gestures and value changes one parameter reports. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, clicks,
                             position != downPosition);
}

/** The component painted with the kit's look (teal accent, paper text on it) on paper. */
inline juce::Image render (juce::Component& component, brui::LookAndFeel& look)
{
    component.setLookAndFeel (&look);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (brui::paper);
        component.paintEntireComponent (g, true);
    }
    component.setLookAndFeel (nullptr);
    return image;
}

/** Number of pixels in the area (clipped to the image) whose colour is within a small distance of the given one. */
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    return testsupport::countPixelsNear (image, area.getIntersection (image.getBounds()), colour, tolerance);
}
} // namespace kittest

namespace kittest
{
/** A left click on a visible button: press and release inside it. */
inline void click (juce::Button& button)
{
    const juce::Point<float> inside (5.0f, 5.0f);
    button.setVisible (true);
    auto& asComponent = static_cast<juce::Component&> (button); // the mouse callbacks are public there
    asComponent.mouseDown (mouseEvent (button, inside, inside, juce::ModifierKeys::leftButtonModifier));
    asComponent.mouseUp (mouseEvent (button, inside, inside, juce::ModifierKeys()));
}

/** Counts the click notifications a button sends to its listeners. */
struct ClickCounter : juce::Button::Listener
{
    explicit ClickCounter (juce::Button& b)
        : button (b)
    {
        button.addListener (this);
    }
    ~ClickCounter() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }

    juce::Button& button;
    int clicks = 0;
};
} // namespace kittest
