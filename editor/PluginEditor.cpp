/*
 * Builds the plug-in window, lays it out in a compact or a detail view, and keeps its displays in
 * step with the processor. The constructor binds the controls, sorts them into core and
 * detail-only ones, applies the stored view and starts the timer last. Each tick refreshes
 * `snapshot`, compares it with `shown` and repaints the areas that differ; paint() draws the
 * displays from `shown`, never from `snapshot`. Active slot, view choice and parameters live in
 * the processor, so a reopened window picks them up again.
 */
#include "editor/PluginEditor.h"

#include "brui/Palette.h"
#include "brui/Roles.h"
#include "brui/UpmixProduct.h"
#include "editor/DisplayRefresh.h"
#include "editor/DisplayTexts.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSurface.h"
#include "editor/LevelMeters.h"
#include "editor/QcPanel.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <algorithm>

namespace
{
// About 24 ticks a second (1000 / 41).
constexpr int refreshIntervalMs = 41;
constexpr int tooltipDelayMs = 250;
} // namespace

using namespace hvup;

// Members are initialised in the order the header declares them, so parameterTree has to stay
// above the controls, which take it while they are built. The same order keeps lookAndFeel alive
// until the controls are gone, and ends presetAttachment before the box it listens to.
BrellwickHalvaneUpmixEditor::BrellwickHalvaneUpmixEditor (BrellwickHalvaneUpmixProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      upmixProcessor (processorToEdit),
      parameterTree (processorToEdit.getParameterTree()),
      lookAndFeel (brui::teal, brui::paper),
      bypassToggle (parameterTree, ids::bypass, "BYPASS", brui::roles::danger),
      dropVoxToggle (parameterTree, ids::dropVox, "DROP VOX", brui::roles::ink),
      phaseLockToggle (parameterTree, ids::phaseLock, "PHASE LOCK", brui::roles::ink),
      killToggle (parameterTree, ids::kill, "KILL", brui::roles::ink),
      verticalLfeExcludeToggle (parameterTree, ids::verticalLfeExclude, "VERTICAL LFE EXCLUDE", brui::roles::ink),
      downmixIncludeLfeToggle (parameterTree, ids::downmixIncludeLfe, "DOWNMIX LFE", brui::roles::ink),
      excludeDirectToggle (parameterTree, ids::excludeDirect, "DIRECT", brui::roles::ink),
      excludeAmbienceToggle (parameterTree, ids::excludeAmbience, "AMBIENCE", brui::roles::ink),
      excludeLfeToggle (parameterTree, ids::excludeLfe, "LFE", brui::roles::ink),
      centerModeSegment (parameterTree, ids::centerMode, {}),
      compatibilitySegment (parameterTree, ids::compatibility, { "BROAD", "EXACT" }),
      lfeModeSegment (parameterTree, ids::lfeMode, {}),
      lfeSlopeSegment (parameterTree, ids::lfeSlope, {}),
      stemModeSegment (parameterTree, ids::stemMode, { "FULL BED", "COMPLEMENTARY" }),
      monitorSegment (parameterTree, ids::monitor, {}),
      directWidthKnob (parameterTree, ids::directWidth, "Width", {}),
      onPhaseKnob (parameterTree, ids::onPhase, "On-Phase", {}),
      offPhaseKnob (parameterTree, ids::offPhase, "Off-Phase", {}),
      heightRearKnob (parameterTree, ids::heightRear, "Height Rear", {}),
      heightHighCutKnob (parameterTree, ids::heightHighCut, "Height H-Cut", {}),
      rearHighCutKnob (parameterTree, ids::rearHighCut, "Rear H-Cut", {}),
      rearLevelKnob (parameterTree, ids::rearLevel, "Rear", {}),
      surroundLevelKnob (parameterTree, ids::surroundLevel, "Surround", {}),
      ambienceLevelKnob (parameterTree, ids::ambienceLevel, "Ambience", {}),
      separationKnob (parameterTree, ids::separation, "Separation", {}),
      transientSensKnob (parameterTree, ids::transientSens, "Transient", {}),
      decorrelationKnob (parameterTree, ids::decorrelation, "Diffusion", {}),
      lfeLpfKnob (parameterTree, ids::lfeLpf, "LFE LPF", {}),
      lfeGainKnob (parameterTree, ids::lfeGain, "LFE Gain", {}),
      lfePhaseKnob (parameterTree, ids::lfePhase, "LFE Phase", {}),
      auxDirectTrimKnob (parameterTree, ids::auxDirectTrim, "Direct Trim", {}),
      auxAmbienceTrimKnob (parameterTree, ids::auxAmbienceTrim, "Amb Trim", {}),
      auxLfeTrimKnob (parameterTree, ids::auxLfeTrim, "LFE Trim", {}),
      outputGainKnob (parameterTree, ids::outputGain, "Output", {})
{
    // Rows 2 to 34 of the control list, in order; the bypass toggle lives in the top bar.
    boundControls = {
        { ids::dropVox, &dropVoxToggle },
        { ids::phaseLock, &phaseLockToggle },
        { ids::kill, &killToggle },
        { ids::verticalLfeExclude, &verticalLfeExcludeToggle },
        { ids::downmixIncludeLfe, &downmixIncludeLfeToggle },
        { ids::excludeDirect, &excludeDirectToggle },
        { ids::excludeAmbience, &excludeAmbienceToggle },
        { ids::excludeLfe, &excludeLfeToggle },
        { ids::centerMode, &centerModeSegment },
        { ids::compatibility, &compatibilitySegment },
        { ids::lfeMode, &lfeModeSegment },
        { ids::lfeSlope, &lfeSlopeSegment },
        { ids::stemMode, &stemModeSegment },
        { ids::monitor, &monitorSegment },
        { ids::directWidth, &directWidthKnob },
        { ids::onPhase, &onPhaseKnob },
        { ids::offPhase, &offPhaseKnob },
        { ids::heightRear, &heightRearKnob },
        { ids::heightHighCut, &heightHighCutKnob },
        { ids::rearHighCut, &rearHighCutKnob },
        { ids::rearLevel, &rearLevelKnob },
        { ids::surroundLevel, &surroundLevelKnob },
        { ids::ambienceLevel, &ambienceLevelKnob },
        { ids::separation, &separationKnob },
        { ids::transientSens, &transientSensKnob },
        { ids::decorrelation, &decorrelationKnob },
        { ids::lfeLpf, &lfeLpfKnob },
        { ids::lfeGain, &lfeGainKnob },
        { ids::lfePhase, &lfePhaseKnob },
        { ids::auxDirectTrim, &auxDirectTrimKnob },
        { ids::auxAmbienceTrim, &auxAmbienceTrimKnob },
        { ids::auxLfeTrim, &auxLfeTrimKnob },
        { ids::outputGain, &outputGainKnob },
    };
    // The pointers must be the ones stored in boundControls, because the search below compares
    // addresses.
    coreControls = { &dropVoxToggle, &phaseLockToggle, &killToggle, &compatibilitySegment, &centerModeSegment,
                     &stemModeSegment, &separationKnob, &ambienceLevelKnob, &surroundLevelKnob, &outputGainKnob };
    // Whatever is not core counts as detail-only: 33 bound controls less 10 core ones leave 23. A
    // control added to boundControls alone therefore shows in the detail view only.
    for (const auto& bound : boundControls)
        if (std::find (coreControls.begin(), coreControls.end(), bound.control) == coreControls.end())
            detailControls.push_back (bound.control);

    setLookAndFeel (&lookAndFeel);
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

    brandPanel.product = brui::upmixProduct();
    addAndMakeVisible (brandPanel);
    addAndMakeVisible (topBar);

    // Item IDs count from 1, so the selected item is always the preset index plus one.
    presetBox.addItemList (presetChoiceNames(), 1);
    // The attachment selects the parameter's current item as it is built and reckons with the
    // number of items, so the list has to be filled first.
    presetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameterTree, ids::preset, presetBox);

    // The preset box and the bypass toggle stay members of the editor and are only lent to the bar
    // as children. They are declared after it, so they are destroyed first and detach themselves
    // from it.
    topBar.left = &presetBox;
    topBar.addAndMakeVisible (presetBox);
    topBar.resized();
    topBar.right = &bypassToggle;
    topBar.addAndMakeVisible (bypassToggle);
    topBar.resized();

    // The processor switches slot first; the bar is then marked at once instead of up to 41 ms
    // later, on the next tick.
    topBar.a.onClick = [this] {
        upmixProcessor.selectSlot (0);
        topBar.setSelectedSlot (0);
    };
    topBar.b.onClick = [this] {
        upmixProcessor.selectSlot (1);
        topBar.setSelectedSlot (1);
    };
    topBar.copy.onClick = [this] { upmixProcessor.copyActiveToOther(); };
    topBar.detail.onClick = [this] { setDetailMode (! detailMode); };

    topBar.setSelectedSlot (upmixProcessor.getActiveSlot());

    // addChildComponent leaves a control hidden. The core ones are shown right below and stay so;
    // setDetailMode decides about the others.
    for (const auto& bound : boundControls)
        addChildComponent (bound.control);
    for (auto* control : coreControls)
        control->setVisible (true);

    setResizable (false, false);
    // Opaque is a promise to JUCE that paint() covers the whole window, so nothing behind it gets
    // drawn.
    setOpaque (true);

    // Gives the editor its size, which JUCE expects before the constructor ends. It also lays out
    // the controls through findControl, so boundControls and detailControls must be complete by
    // now.
    setDetailMode (upmixProcessor.uiExpanded);
    // Until the first tick the displays show the default values of a fresh snapshot.
    startTimer (refreshIntervalMs);
}

BrellwickHalvaneUpmixEditor::~BrellwickHalvaneUpmixEditor()
{
    // The Timer base class is destroyed after the members, so the ticks are stopped here, while
    // everything timerCallback uses still exists.
    stopTimer();
    // lookAndFeel is a member and goes before the Component base, which must not keep pointing at
    // it.
    setLookAndFeel (nullptr);
}

juce::Component* BrellwickHalvaneUpmixEditor::findControl (const juce::String& parameterId) const
{
    // Preset and bypass are not in boundControls and are matched by hand. The casts are needed
    // because members are const in a const method, while callers such as placeControls move the
    // component they get.
    if (parameterId == ids::preset)
        return const_cast<juce::ComboBox*> (&presetBox);
    if (parameterId == ids::bypass)
        return const_cast<brui::Toggle*> (&bypassToggle);
    for (const auto& bound : boundControls)
        if (parameterId == bound.parameterId)
            return bound.control;
    return nullptr;
}

void BrellwickHalvaneUpmixEditor::setDetailMode (bool detail)
{
    // Set before setSize below, whose resized() call reads it in placeControls.
    detailMode = detail;
    upmixProcessor.uiExpanded = detail;

    brandPanel.compact = ! detail;
    brandPanel.repaint();

    // The button names the view a click switches to.
    const juce::String detailText (detail ? "COMPACT" : "DETAIL");
    if (topBar.detail.getButtonText() != detailText)
    {
        topBar.detail.setButtonText (detailText);
        topBar.detail.repaint();
    }

    for (auto* control : detailControls)
        control->setVisible (detail);

    if (detail)
        setSize (layout::detailWidth, layout::detailHeight);
    else
        setSize (layout::compactWidth, layout::compactHeight);

    // setSize calls resized() only when the size changes. With an unchanged size this call does
    // the layout; otherwise it sets the same rectangles a second time.
    resized();
    // The whole window is repainted anyway, so all the latest values are taken over and the next
    // tick reports only what changed since.
    shown = snapshot;
    repaint();
}

void BrellwickHalvaneUpmixEditor::resized()
{
    brandPanel.setBounds (layout::brandPanelBounds (getHeight()));
    topBar.setBounds (layout::topBarBounds (getWidth()));
    placeControls();
}

// Every ID in the placement tables must be one findControl knows, as its result is used directly.
// A control in both tables ends up at its detail rectangle, which is set last.
void BrellwickHalvaneUpmixEditor::placeControls()
{
    // The compact places come first on every layout, so switching back from the detail
    // view puts the core controls where the compact view wants them.
    for (const auto& place : layout::compactPlacements (getWidth()))
        findControl (place.parameterId)->setBounds (place.bounds);

    if (! detailMode)
        return; // hidden detail controls keep their last rectangles

    for (const auto& place : layout::detailPlacements())
        findControl (place.parameterId)->setBounds (place.bounds);
}

void BrellwickHalvaneUpmixEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The background goes first because the displays are drawn on top of it.
    surface::paintBackground (g, w, h);
    qc::paintQcPanel (g, shown, lookAndFeel.accent);
    meters::paintLevelMeters (g, shown, detailMode, w, lookAndFeel.accent);
    if (detailMode)
        surface::paintDetailHeaders (g, w);
    surface::paintStatusLine (g, shown, w, h);
}

void BrellwickHalvaneUpmixEditor::timerCallback()
{
    snapshot.refresh (upmixProcessor.getPublishedMeters(), upmixProcessor.getTotalNumOutputChannels());

    const auto* bypass = parameterTree.getRawParameterValue (ids::bypass);
    // The raw value is an atomic float, so a switch counts as on above 0.5. A missing parameter
    // reads as not bypassed.
    const auto badge = display::statusBadge (bypass != nullptr && bypass->load() > 0.5f, snapshot.qcPass);
    if (badge.text != topBar.status || badge.emphasised != topBar.statusEmphasised)
    {
        topBar.status = badge.text;
        topBar.statusEmphasised = badge.emphasised;
        topBar.repaint();
    }

    // Keeps A and B right when the slot changes by other means, such as a restored state.
    topBar.setSelectedSlot (upmixProcessor.getActiveSlot());

    // Displays that would look different move into `shown` and their areas come back for
    // repainting; with still meters the list is empty and nothing is drawn.
    for (const auto& area : refresh::takeVisibleChanges (shown, snapshot, detailMode, getWidth(), getHeight()))
        repaint (area);
}
