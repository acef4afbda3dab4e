// kit-gallery OUTPUT.png
// Draws every control of the widget kit in its states into one picture, with the software
// renderer and no display.

#include "GalleryLayout.h"

#include "brui/BrandPanel.h"
#include "brui/ChoiceSegment.h"
#include "brui/Knob.h"
#include "brui/LookAndFeel.h"
#include "brui/Palette.h"
#include "brui/TextDrawing.h"
#include "brui/Toggle.h"
#include "brui/TopBar.h"
#include "brui/UpmixProduct.h"
#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
juce::String levelText (float value, int) { return value <= -23.9f ? juce::String ("-inf") : juce::String (value, 1); }
juce::String hzText (float value, int)
{
    // Switches unit at 1000, so 2000 reads "2.0 kHz" and 999 stays in Hz.
    return value >= 1000.0f ? juce::String (value / 1000.0f, 1) + " kHz" : juce::String (value) + " Hz";
}
juce::String percentText (float value, int) { return juce::String (value) + " %"; }

// The text function is a plain pointer, so only a free function or a lambda without captures fits.
// The 1 beside the ID is JUCE's parameter version hint.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, juce::NormalisableRange<float> range,
                                                           float defaultValue, juce::String (*text) (float, int))
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text));
}

juce::AudioProcessorValueTreeState::ParameterLayout galleryParameters()
{
    // The skew puts 12000 Hz at the halfway point of the knob; on a linear scale it would sit at
    // 10000 / 18000, about 0.56. It has to be set before the range is copied into the two
    // parameters below.
    juce::NormalisableRange<float> highCut (2000.0f, 20000.0f, 1.0f);
    highCut.setSkewForCentre (12000.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParameter ("rearHighCut", "Rear High Cut", highCut, 16000.0f, hzText));
    layout.add (floatParameter ("heightHighCut", "Height High Cut", highCut, 16000.0f, hzText));
    layout.add (floatParameter ("lfeLpf", "LFE Low Pass", { 40.0f, 120.0f, 1.0f }, 80.0f, hzText));
    layout.add (floatParameter ("directWidth", "Direct Width", { 0.0f, 100.0f, 0.1f }, 25.0f, percentText));
    layout.add (floatParameter ("outputGain", "Output Gain", { -24.0f, 12.0f, 0.1f }, 0.0f, levelText));
    layout.add (floatParameter ("lfeGain", "LFE Gain", { -24.0f, 6.0f, 0.1f }, 0.0f, levelText));
    layout.add (floatParameter ("auxDirectTrim", "Direct Stem Trim", { -24.0f, 6.0f, 0.1f }, 0.0f, levelText));
    // A choice parameter's value is the index into its list, so set takes 2 for "Exact Source".
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "monitor", 1 }, "Monitor", juce::StringArray { "7.1.4 Bed", "ITU Downmix", "Exact Source", "Binaural" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "lfeSlope", 1 }, "LFE Slope",
                                                              juce::StringArray { "12 dB/oct", "24 dB/oct" }, 1));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "compatibility", 1 }, "Downmix Compatibility",
                                                              juce::StringArray { "Broad", "Exact" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "stemMode", 1 }, "Stem Mode",
                                                              juce::StringArray { "Full 7.1.4 Bed", "Complementary Object" }, 1));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    return layout;
}

/** Owns the value tree the gallery's controls are bound to. */
class GalleryProcessor : public testsupport::BareProcessor
{
public:
    GalleryProcessor()
        : BareProcessor ("Kit gallery", galleryParameters())
    {}

    // Takes the value in the parameter's own units and converts it, since the host call expects 0
    // to 1: -9 dB on a range of -24 to 6 becomes 15 / 30 = 0.5. The ID must be one from
    // galleryParameters, because the lookup result is used without a null test.
    void set (const juce::String& id, float realValue)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }
};

/** The canvas: holds every sample widget and paints the headings between them. */
class Gallery : public juce::Component
{
public:
    // Builds the whole sample sheet once; paint later adds just the lettering. The controls are
    // made with the processor's state, so the processor has to outlive this component.
    explicit Gallery (GalleryProcessor& processor)
    {
        auto& state = processor.state;
        setSize (gallery::canvasWidth, gallery::canvasHeight);

        // Toggles: every role in every state. Unbound, so each keeps its own state.
        const char* roles[] = { "ink", "accent", "danger" };
        // Both arrays follow the order of ToggleRow; a new row there needs an entry in each, and
        // one in the row captions of paint.
        const char* texts[] = { "DROP VOX", "PHASE LOCK", "BYPASS" };
        for (int row = 0; row < gallery::numToggleRows; ++row)
            for (int column = 0; column < gallery::numToggleColumns; ++column)
            {
                // The IDs "gallery0" to "gallery2" match nothing in galleryParameters, which is
                // what leaves these toggles unbound. A real ID would tie a whole row to one value.
                auto* toggle = toggles.add (new brui::Toggle (state, "gallery" + juce::String (row), texts[row], roles[row]));
                addAndMakeVisible (toggle);
                toggle->setBounds (gallery::toggleCell (row, column));
                const bool lit = column == gallery::on || column == gallery::onHovered || column == gallery::disabledOn;
                toggle->setToggleState (lit, juce::dontSendNotification);
                toggle->setEnabled (column != gallery::disabledOff && column != gallery::disabledOn);
                // There is no mouse in this program, so the hover and press looks are forced. "On,
                // hovered" gets both this and the lit state above.
                if (column == gallery::hovered || column == gallery::onHovered)
                    toggle->setState (juce::Button::buttonOver);
                if (column == gallery::pressed)
                    toggle->setState (juce::Button::buttonDown);
            }

        // Choice segments, bound: the lit segment is the parameter's choice.
        processor.set ("monitor", 2.0f);
        addSegment (state, "monitor", {}, { 20, gallery::segmentTop, 440, gallery::segmentHeight });
        addSegment (state, "lfeSlope", {}, { 480, gallery::segmentTop, 200, gallery::segmentHeight });
        addSegment (state, "compatibility", { "Broad", "Exact" }, { 700, gallery::segmentTop, 140, gallery::segmentHeight });
        // These labels are shorter than the parameter's own choice names but keep their order:
        // "Full" is index 0, "Object" index 1, the default.
        addSegment (state, "stemMode", { "Full", "Object" }, { 860, gallery::segmentTop, 140, gallery::segmentHeight })->setEnabled (false);

        // Knobs at the bottom, middle and top of their ranges, disabled, and at the minimum scale.
        processor.set ("rearHighCut", 2000.0f);
        processor.set ("heightHighCut", 12000.0f);
        processor.set ("lfeLpf", 120.0f);
        processor.set ("directWidth", 50.0f);
        processor.set ("outputGain", -24.0f);
        processor.set ("lfeGain", -9.0f);
        processor.set ("auxDirectTrim", 6.0f);
        // Indexed by slot below, so it needs one entry per KnobSlot in the same order as the
        // values set above.
        const std::pair<const char*, const char*> knobSpecs[] = {
            { "rearHighCut", "Rear H-Cut" },
            { "heightHighCut", "Height H-Cut" },
            { "lfeLpf", "LFE LPF" },
            { "directWidth", "Width" },
            { "outputGain", "Out" },
            { "lfeGain", "LFE" },
            { "auxDirectTrim", "Trim" },
        };
        for (int slot = 0; slot < gallery::numKnobs; ++slot)
        {
            auto* knob = knobs.add (new brui::Knob (state, knobSpecs[slot].first, knobSpecs[slot].second, {}));
            addAndMakeVisible (knob);
            knob->setBounds (gallery::knobCell (slot));
        }
        // Knobs were added in slot order, so the slot number is also the index in the array.
        knobs[gallery::knobDisabled]->setEnabled (false);

        // A combo box as the preset menu is drawn.
        presetMenu.addItemList ({ "Custom", "Music Bed 7.1.4", "Vocal Upfront" }, 1);
        // Item IDs count from 1, because a combo box uses 0 for "nothing selected"; ID 2 is
        // therefore "Music Bed 7.1.4".
        presetMenu.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (presetMenu);
        presetMenu.setBounds (720, gallery::knobTop + 10, 230, 28);

        // Top bars: plain and emphasised status, with and without side controls, and one
        // too narrow for its fixed parts.
        struct BarSpec
        {
            bool sides;
            const char* status;
            bool emphasised;
            int slot;
            int width;
        };
        // The size comes from GalleryLayout.h. Raising numTopBars without adding a row here would
        // leave a zeroed entry with a null status and no width.
        const BarSpec bars[gallery::numTopBars] = {
            { false, "48 kHz  |  0 samples latency", false, 0, gallery::topBarWidth },
            { true, "48 kHz  |  0 samples latency", false, 1, gallery::topBarWidth },
            { false, "APPLE QC PASS", true, 0, gallery::topBarWidth },
            { true, "APPLE QC WARN", true, 1, gallery::topBarWidth },
            { true, "APPLE QC PASS", true, 0, 330 },
        };
        for (int i = 0; i < gallery::numTopBars; ++i)
        {
            auto* bar = topBars.add (new brui::TopBar());
            addAndMakeVisible (bar);
            if (bars[i].sides)
            {
                // The side controls belong to the arrays of this class; the bar receives plain
                // pointers and becomes their parent component, without owning them.
                auto* menu = sideMenus.add (new juce::ComboBox());
                menu->addItemList ({ "Custom", "Music Bed 7.1.4" }, 1);
                menu->setSelectedId (2, juce::dontSendNotification);
                auto* bypass = sideToggles.add (new brui::Toggle (state, "bypass", "BYPASS", "danger"));
                bar->left = menu;
                bar->right = bypass;
                bar->addAndMakeVisible (menu);
                bar->addAndMakeVisible (bypass);
            }
            bar->status = bars[i].status;
            bar->statusEmphasised = bars[i].emphasised;
            bar->setSelectedSlot (bars[i].slot);
            // Rows start at 500 and step by 44, so the fifth spans 676 to 710 and ends just above
            // the headings at 720.
            bar->setBounds (20, gallery::topBarTop + i * gallery::topBarStep, bars[i].width, gallery::topBarHeight);
        }
        // The second, fourth and fifth bars have a BYPASS toggle made with this same ID, so one
        // call covers the three of them.
        processor.set ("bypass", 1.0f);

        // Brand panels
        for (int i = 0; i < 3; ++i)
        {
            auto* panel = brandPanels.add (new brui::BrandPanel());
            panel->product = brui::upmixProduct();
            // Just the third panel is compact. The first two get the same settings and differ by
            // one pixel of height, set in GalleryLayout.h.
            panel->compact = i == 2;
            addAndMakeVisible (panel);
            panel->setBounds (gallery::brandPanels[i]);
        }
    }

    // JUCE paints a component before its children, so the paper fill lies beneath the widgets.
    // Most captions take their position from the same layout functions and constants as the
    // widgets, and move along when those change.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (brui::paper);
        const auto heading = [&] (const char* text, int y) { brui::drawSectionHeader (g, text, { 20.0f, (float) y, 980.0f, 18.0f }); };
        const auto caption = [&] (const juce::String& text, juce::Rectangle<int> area, juce::Justification j) { brui::drawCaption (g, text, area.toFloat(), j, brui::inkSoft, 11.5f); };

        heading ("Toggles and buttons", 20);
        const char* columns[] = { "off", "on", "hovered", "pressed", "on, hovered", "disabled", "disabled, on" };
        // The top row's cell is shifted up 20 and cut to 16 high: a toggle at y 70 gets its
        // caption from 50 to 66, leaving a gap of 4.
        for (int column = 0; column < gallery::numToggleColumns; ++column)
            caption (columns[column], gallery::toggleCell (0, column).translated (0, -20).withHeight (16), juce::Justification::centred);
        const char* rows[] = { "role ink", "role accent", "role danger" };
        for (int row = 0; row < gallery::numToggleRows; ++row)
            caption (rows[row], { 20, gallery::toggleCell (row, 0).getY(), 100, gallery::toggleHeight }, juce::Justification::centredLeft);

        heading ("Choice segments", 200);
        heading ("Knobs", 290);
        // One note per KnobSlot; the last two are empty because "min scale" introduces the small
        // group.
        const char* knobNotes[] = { "minimum", "middle", "maximum", "disabled", "min scale", "", "" };
        // Large and small knobs share their bottom edge at 450, so one caption line at 454 serves
        // both sizes. Just the x position and width come from the cell.
        for (int slot = 0; slot < gallery::numKnobs; ++slot)
            caption (knobNotes[slot], gallery::knobCell (slot).withY (gallery::knobTop + gallery::knobHeight + 4).withHeight (14),
                     juce::Justification::centred);
        caption ("combo box", { 720, gallery::knobTop - 8, 230, 14 }, juce::Justification::centredLeft);
        caption ("tooltip", { 720, gallery::knobTop + 48, 230, 14 }, juce::Justification::centredLeft);
        drawTooltipSample (g, { 720, gallery::knobTop + 64, 280, 48 });

        heading ("Top bar", 470);
        brui::drawSectionHeader (g, "Brand panel", { 20.0f, (float) gallery::brandTop - 50.0f, 700.0f, 18.0f });
        caption ("360 high", { 20, gallery::brandTop - 16, 220, 14 }, juce::Justification::centredLeft);
        caption ("361 high", { 260, gallery::brandTop - 16, 220, 14 }, juce::Justification::centredLeft);
        caption ("compact", { 500, gallery::brandTop - 16, 220, 14 }, juce::Justification::centredLeft);

        // Brand panel and Text share one row, 20 to 720 and 740 to 1000, so they bypass the
        // heading helper with its fixed width of 980.
        brui::drawSectionHeader (g, "Text", { 740.0f, (float) gallery::brandTop - 50.0f, 260.0f, 18.0f });
        const auto textTop = gallery::brandTop + 10;
        brui::drawSectionHeader (g, "Section header with a hairline", { 740.0f, (float) textTop, 260.0f, 18.0f });
        brui::drawSectionHeader (g, "Header too wide for its area", { 740.0f, (float) textTop + 30.0f, 200.0f, 18.0f });
        caption ("Caption in mixed case", { 740, textTop + 60, 260, 16 }, juce::Justification::centredLeft);
    }

private:
    // The segment stays owned by the array; the returned pointer is for further setup, such as
    // disabling it.
    brui::ChoiceSegment* addSegment (juce::AudioProcessorValueTreeState& state, const char* id, juce::StringArray labels,
                                     juce::Rectangle<int> bounds)
    {
        auto* segment = segments.add (new brui::ChoiceSegment (state, id, labels));
        addAndMakeVisible (segment);
        segment->setBounds (bounds);
        return segment;
    }

    void drawTooltipSample (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // Restores origin and clip on return. Without it, the headings and captions painted
        // afterwards would be shifted by the sample's position and cut to its area.
        juce::Graphics::ScopedSaveState saved (g);
        // drawTooltip is given a size but no position and draws from the origin, so the origin is
        // moved to the sample's corner first.
        g.setOrigin (area.getPosition());
        g.reduceClipRegion (0, 0, area.getWidth(), area.getHeight());
        // Finds the look that main sets on the canvas, so it must be in place before painting;
        // otherwise the sample shows JUCE's default tooltip.
        getLookAndFeel().drawTooltip (g, "Output Gain  |  Shift+drag: fine   Click value: type   Double-click: default", area.getWidth(),
                                      area.getHeight());
    }

    // addAndMakeVisible takes no ownership, so these arrays are what keeps the widgets alive and
    // deletes them.
    juce::OwnedArray<brui::Toggle> toggles;
    juce::OwnedArray<brui::ChoiceSegment> segments;
    juce::OwnedArray<brui::Knob> knobs;
    juce::ComboBox presetMenu;
    // Declared before topBars on purpose of lifetime: members are destroyed in reverse order, so
    // the bars go before the menus and toggles that their left and right pointers refer to.
    juce::OwnedArray<juce::ComboBox> sideMenus;
    juce::OwnedArray<brui::Toggle> sideToggles;
    juce::OwnedArray<brui::TopBar> topBars;
    juce::OwnedArray<brui::BrandPanel> brandPanels;
};
} // namespace

// Exit codes are 0 for a written picture, 1 when the file cannot be written and 2 for wrong usage.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kit-gallery OUTPUT.png\n";
        return 2;
    }

    // Starts JUCE's message system, which components and parameters rely on. It comes before them
    // and, being the outermost object, is shut down after they are gone.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    int result = 0;
    {
        // Look and processor are declared ahead of the canvas, so both are still alive while its
        // widgets are destroyed.
        brui::LookAndFeel look (brui::teal, brui::paper);
        GalleryProcessor processor;
        {
            Gallery canvas (processor);
            canvas.setLookAndFeel (&look);

            juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true, juce::SoftwareImageType());
            {
                // Painting goes straight into the image, with the canvas never placed on a
                // desktop. The context ends with this block, before the image is encoded.
                juce::Graphics g (image);
                canvas.paintEntireComponent (g, true);
            }

            // A relative argument is resolved against the working directory; getChildFile takes an
            // absolute path as it is.
            const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
            output.getParentDirectory().createDirectory();
            // FileOutputStream appends to an existing file, so without this a second run would put
            // the new PNG behind the old one and viewers would keep showing the old picture.
            output.deleteFile();
            juce::FileOutputStream stream (output);
            juce::PNGImageFormat png;
            // The open test comes first, so nothing is encoded into a stream that failed. A
            // failure sets result instead of returning, so the look is still detached below.
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                std::cerr << "kit-gallery: cannot write " << output.getFullPathName() << "\n";
                result = 1;
            }
            // JUCE expects a look-and-feel to be out of use before it is destroyed, so it is
            // detached while both objects exist.
            canvas.setLookAndFeel (nullptr);
        }
    }
    return result;
}
