#pragma once

#include "brui/BrandPanel.h"
#include "brui/ChoiceSegment.h"
#include "brui/Knob.h"
#include "brui/LookAndFeel.h"
#include "brui/Toggle.h"
#include "brui/TopBar.h"
#include "editor/DisplaySnapshot.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The plug-in window. Every parameter has one control, bound through the framework's
    attachments; the window has a compact and a detail view, whose choice the processor keeps
    in `uiExpanded`; and a 41 ms tick copies the processor's published meters into
    `snapshot` and repaints only the displays that would look different. */
class BrellwickHalvaneUpmixEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit BrellwickHalvaneUpmixEditor (BrellwickHalvaneUpmixProcessor& processorToEdit);
    ~BrellwickHalvaneUpmixEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The refresh tick: snapshot, status badge, slot buttons, and a repaint of each display
        that visibly changed (nothing at all while the meters are still). */
    void timerCallback() override;

    /** Switches between the compact (false) and the detail (true) view; the processor
        remembers the choice for the next window and the saved state. */
    void setDetailMode (bool detail);
    bool isDetailMode() const noexcept { return detailMode; }

    const DisplaySnapshot& getSnapshot() const noexcept { return snapshot; }
    brui::TopBar& getTopBar() noexcept { return topBar; }
    brui::BrandPanel& getBrandPanel() noexcept { return brandPanel; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    const brui::LookAndFeel& getKitLookAndFeel() const noexcept { return lookAndFeel; }

    /** The control bound to a parameter (the preset menu for `preset`), or null. */
    juce::Component* findControl (const juce::String& parameterId) const;

    /** The ten controls shown in both views and the twenty-three of the detail view only. */
    const std::vector<juce::Component*>& getCoreControls() const noexcept { return coreControls; }
    const std::vector<juce::Component*>& getDetailControls() const noexcept { return detailControls; }

private:
    void placeControls();

    BrellwickHalvaneUpmixProcessor& upmixProcessor;
    juce::AudioProcessorValueTreeState& parameterTree;

    brui::LookAndFeel lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    brui::BrandPanel brandPanel;
    brui::TopBar topBar;
    juce::ComboBox presetBox { juce::String() };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> presetAttachment;
    brui::Toggle bypassToggle;

    brui::Toggle dropVoxToggle;
    brui::Toggle phaseLockToggle;
    brui::Toggle killToggle;
    brui::Toggle verticalLfeExcludeToggle;
    brui::Toggle downmixIncludeLfeToggle;
    brui::Toggle excludeDirectToggle;
    brui::Toggle excludeAmbienceToggle;
    brui::Toggle excludeLfeToggle;

    brui::ChoiceSegment centerModeSegment;
    brui::ChoiceSegment compatibilitySegment;
    brui::ChoiceSegment lfeModeSegment;
    brui::ChoiceSegment lfeSlopeSegment;
    brui::ChoiceSegment stemModeSegment;
    brui::ChoiceSegment monitorSegment;

    brui::Knob directWidthKnob;
    brui::Knob onPhaseKnob;
    brui::Knob offPhaseKnob;
    brui::Knob heightRearKnob;
    brui::Knob heightHighCutKnob;
    brui::Knob rearHighCutKnob;
    brui::Knob rearLevelKnob;
    brui::Knob surroundLevelKnob;
    brui::Knob ambienceLevelKnob;
    brui::Knob separationKnob;
    brui::Knob transientSensKnob;
    brui::Knob decorrelationKnob;
    brui::Knob lfeLpfKnob;
    brui::Knob lfeGainKnob;
    brui::Knob lfePhaseKnob;
    brui::Knob auxDirectTrimKnob;
    brui::Knob auxAmbienceTrimKnob;
    brui::Knob auxLfeTrimKnob;
    brui::Knob outputGainKnob;

    bool detailMode = false;
    /** The latest values, copied on every tick. */
    DisplaySnapshot snapshot;
    /** The values the displays are painted from: taken over from `snapshot` display by
        display, with a repaint, where the picture would change. */
    DisplaySnapshot shown;

    /** Every control with the ID of its parameter, in the order they are added. */
    struct BoundControl
    {
        const char* parameterId;
        juce::Component* control;
    };
    std::vector<BoundControl> boundControls;
    std::vector<juce::Component*> coreControls;
    std::vector<juce::Component*> detailControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrellwickHalvaneUpmixEditor)
};
