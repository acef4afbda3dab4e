#pragma once

// Shared set-up for the editor tests: a processor with its editor open, the parameters it
// holds, what each control shows, and synthetic mouse gestures.

#include "brui/ChoiceSegment.h"
#include "brui/Knob.h"
#include "brui/Toggle.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editortest
{
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, 1,
                             position != downPosition);
}

/** A left click inside a button, as the mouse delivers it: press, then release. */
inline void click (juce::Button& button)
{
    const juce::Point<float> inside (4.0f, 4.0f);
    auto& component = static_cast<juce::Component&> (button);
    component.mouseDown (mouseEvent (button, inside, inside, juce::ModifierKeys::leftButtonModifier));
    component.mouseUp (mouseEvent (button, inside, inside, juce::ModifierKeys()));
}

/** An upward drag on a knob: press, move up by `pixels`, release. */
inline void dragUp (brui::Knob& knob, float pixels)
{
    auto& slider = knob.slider;
    const juce::Point<float> start (20.0f, 40.0f);
    const auto end = start.translated (0.0f, -pixels);
    slider.mouseDown (mouseEvent (slider, start, start, juce::ModifierKeys::leftButtonModifier));
    slider.mouseDrag (mouseEvent (slider, end, start, juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp (mouseEvent (slider, end, start, juce::ModifierKeys()));
}

/** The lit segment of a choice row, or -1 when none is lit. */
inline int litSegment (const brui::ChoiceSegment& segment)
{
    for (int i = 0; i < segment.buttons.size(); ++i)
        if (segment.buttons[i]->getToggleState())
            return i;
    return -1;
}

/** What a control shows, as text, so that any two states of any control compare. */
inline juce::String shownState (const juce::Component& control)
{
    if (auto* knob = dynamic_cast<const brui::Knob*> (&control))
        return "knob " + juce::String (knob->slider.getValue());
    if (auto* segment = dynamic_cast<const brui::ChoiceSegment*> (&control))
        return "segment " + juce::String (litSegment (*segment));
    if (auto* combo = dynamic_cast<const juce::ComboBox*> (&control))
        return "menu " + juce::String (combo->getSelectedId());
    if (auto* toggle = dynamic_cast<const brui::Toggle*> (&control))
        return juce::String ("toggle ") + (toggle->getToggleState() ? "on" : "off");
    return {};
}

/** Every parameter control under a component (knobs, toggles, segments, the preset menu),
    found by walking the component tree, not by asking the editor. */
inline void collectControls (juce::Component& parent, std::vector<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (shownState (*child).isNotEmpty())
            found.push_back (child);
        else
            collectControls (*child, found);
    }
}

/** A processor with its editor open, created as a host creates it. */
struct EditorFixture : ::testing::Test
{
    void SetUp() override { openEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<BrellwickHalvaneUpmixEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void closeEditor() { editor.reset(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** Writes a value in the parameter's own units the way host automation does. */
    void automate (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    float plainValue (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    std::vector<juce::Component*> allControls()
    {
        std::vector<juce::Component*> found;
        collectControls (*editor, found);
        return found;
    }

    std::vector<juce::Component*> visibleControls()
    {
        std::vector<juce::Component*> visible;
        for (auto* control : allControls())
            if (control->isVisible())
                visible.push_back (control);
        return visible;
    }

    std::unique_ptr<BrellwickHalvaneUpmixProcessor> processor = std::make_unique<BrellwickHalvaneUpmixProcessor>();
    std::unique_ptr<BrellwickHalvaneUpmixEditor> editor;
};

/** Counts the gestures and value changes one parameter reports to the host. */
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ParameterWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};
} // namespace editortest
