// Checks pixels of the pictures that the editor-snapshot tool draws of a real processor (the
// test editor_pictures_drawn runs it): what an empty, a -60 dBFS and a +3 dBFS bar look like,
// that the LFE bar never lights in the accent, the verdict block's colour and the clip warning;
// that every button label and the status line read whole and that no control covers another.
#include "brui/LookAndFeel.h"
#include "brui/Palette.h"
#include "brui/TextDrawing.h"
#include "editor/EditorSurface.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "support/PixelReading.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The bars of one view, in window pixels. */
struct View
{
    // Part of the picture's file name and also the suffix of the test's name, so it has to be
    // unique and made of characters that GoogleTest accepts.
    const char* name;
    int width, height;
    // meterBottom is the y where the bars end. inside() runs from 153 to meterBottom - 3, which
    // gives 112 rows in compact and 140 in detail.
    int barWidth, gap, meterBottom;

    // One channel step is a bar plus its gap: 24 pixels in compact and 30 in detail, so the second
    // input bar starts at 286 or 292.
    int inputX (int channel) const { return 262 + channel * (barWidth + gap); }
    int bedX (int channel) const { return 352 + channel * (barWidth + gap); }
    // Stems are placed from the right edge and keep a gap of 6 in both views, whatever the view's
    // own gap is. In compact, stem 1 starts at 980 - 86 + 24 = 918.
    int stemX (int stem) const { return width - 26 - 60 + stem * (barWidth + 6); }
    /** The inside of a bar, one pixel clear of its outline and of the fill's soft edges. */
    juce::Rectangle<int> inside (int x, int width_) const { return { x + 3, 153, width_ - 6, meterBottom - 3 - 153 }; }
};

// These sizes must equal those of the drawn pictures, which picture() checks. The two widths must
// also differ, because LiveEditor picks its view by width.
const View compact { "compact", 980, 496, 18, 6, 268 };
const View detail { "detail", 1200, 826, 22, 8, 296 };
const juce::Colour accent = brui::teal;
// Small text is anti-aliased into the paper; this still tells teal from paper and ink.
constexpr int textTolerance = 40;

/** Where the clip warning ends on the header row: 24 pixels before the "aux" header. */
juce::Rectangle<int> clipWarningArea (const View& view)
{
    // In compact this is x 820 to 870, with the header itself starting at 894.
    return { view.width - 26 - 60 - 24 - 50, 133, 50, 14 };
}

/** The "aux" header and the air before it, where the clip warning must not reach. */
juce::Rectangle<int> auxHeaderArea (const View& view)
{
    // It starts 20 pixels before the header and ends at the right margin: 874 to 954 in compact.
    // It does not overlap the clip warning's area, so a pixel cannot count for both.
    return { view.width - 26 - 60 - 20, 133, 80, 14 };
}

// Each TEST_P below runs once per view and reads the PNG files of that view from disk; the drawing
// has to have happened before.
class EditorPictures : public ::testing::TestWithParam<View>
{
protected:
    // GoogleTest's fatal assertions need a void function, so a failed load is only recorded here
    // and an invalid image is returned. Callers must assert isValid() before they read pixels. A
    // picture of the wrong size is reported but still returned.
    static juce::Image picture (const View& view, const char* scene)
    {
        const auto file = juce::File (EDITOR_SNAPSHOT_DIR).getChildFile (juce::String ("editor-") + view.name + "-" + scene + ".png");
        auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_TRUE (image.isValid()) << file.getFullPathName() << " (drawn by the test editor_pictures_drawn)";
        if (image.isValid())
        {
            EXPECT_EQ (image.getWidth(), view.width);
            EXPECT_EQ (image.getHeight(), view.height);
        }
        return image;
    }

    // The small default tolerance suits flat fills; callers that look for anti-aliased text pass
    // textTolerance instead.
    static int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
    {
        return testsupport::countPixelsNear (image, area, colour, tolerance);
    }

    static int area (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); }
};
} // namespace

TEST_P (EditorPictures, AFreshProcessorShowsEmptyInputBarsAtMinus200AndAPassingVerdictInInk)
{
    const auto& view = GetParam();
    const auto image = picture (view, "fresh");
    ASSERT_TRUE (image.isValid());

    // Not one accent pixel may appear inside either bar, so even a sliver of fill at the bottom
    // fails.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (pixelsNear (image, view.inside (view.inputX (channel), view.barWidth), accent), 0) << "input " << channel;
    EXPECT_EQ (image.getPixelAt (265, 76), brui::ink) << "verdict block";
    EXPECT_EQ (pixelsNear (image, clipWarningArea (view), accent, textTolerance), 0) << "no clip warning";
}

TEST_P (EditorPictures, ALastBlockAtMinus60IsEmptyAndOneAtPlus3IsFullButNoMore)
{
    const auto& view = GetParam();
    const auto image = picture (view, "programme");
    ASSERT_TRUE (image.isValid());

    const auto left = view.inside (view.inputX (0), view.barWidth);
    const auto right = view.inside (view.inputX (1), view.barWidth);
    EXPECT_EQ (pixelsNear (image, left, accent), 0) << "-60 dBFS";
    // A full bar means that the count equals the whole inner area: 12 x 112 = 1344 pixels in
    // compact, 16 x 140 = 2240 in detail.
    EXPECT_EQ (pixelsNear (image, right, accent), area (right)) << "+3 dBFS";
    // Rows 140 to 148 lie just above the bars, so a level over 0 dBFS that is not clamped would
    // spill into them.
    EXPECT_EQ (pixelsNear (image, { view.inputX (1), 140, view.barWidth, 9 }, accent), 0) << "nothing above the bar";
}

TEST_P (EditorPictures, TheLfeBarIsFilledInLineWhileItsNeighboursLightInTheAccent)
{
    const auto& view = GetParam();
    for (const auto* scene : { "fresh", "programme" })
    {
        const auto image = picture (view, scene);
        ASSERT_TRUE (image.isValid());
        // Bed channel 3 is the LFE. It is checked in both scenes, because an empty bar alone would
        // pass without proving the colour rule.
        EXPECT_EQ (pixelsNear (image, view.inside (view.bedX (3), view.barWidth), accent), 0) << scene;
    }

    const auto image = picture (view, "programme");
    // A count above 20 only shows that the bar is lit; the exact level is left open. Together with
    // the accent check above, this proves that the LFE has a fill and that it is in the line
    // colour.
    EXPECT_GT (pixelsNear (image, view.inside (view.bedX (3), view.barWidth), brui::line), 20) << "the LFE carries the bass";
    EXPECT_GT (pixelsNear (image, view.inside (view.bedX (1), view.barWidth), accent), 20) << "right";
    EXPECT_GT (pixelsNear (image, view.inside (view.bedX (4), view.barWidth), accent), 20) << "side left";
    // The stem is measured 4 pixels narrower than the other bars, which leaves 8 columns in
    // compact, from x 921 to 928.
    EXPECT_GT (pixelsNear (image, view.inside (view.stemX (1), view.barWidth - 4), accent), 20) << "ambience stem, bus enabled";
}

TEST_P (EditorPictures, AWarningVerdictIsFilledWithTheAccentAndTheClipIsShown)
{
    const auto& view = GetParam();
    const auto image = picture (view, "programme");
    ASSERT_TRUE (image.isValid());
    // The same pixel is ink in the fresh scene, so the two tests together show that the block
    // changes colour with the verdict.
    EXPECT_EQ (image.getPixelAt (265, 76), accent) << "the wide programme fails the fold-down correlation";
    EXPECT_GT (pixelsNear (image, clipWarningArea (view), accent, textTolerance), 20) << "CLIP IN on the header row";
    EXPECT_EQ (pixelsNear (image, auxHeaderArea (view), accent, textTolerance), 0) << "clear of the aux header";
}

namespace
{
/** An editor of a fresh processor in the view of the picture, for where things sit. */
struct LiveEditor
{
    explicit LiveEditor (const View& view)
    {
        // Set before createEditor, so that the editor is built in the view of the picture and its
        // controls sit where the picture shows them.
        processor.uiExpanded = view.width == detail.width;
        // If the created editor is of another type, the cast gives null and editor stays empty, so
        // tests assert it before use.
        editor.reset (dynamic_cast<BrellwickHalvaneUpmixEditor*> (processor.createEditor()));
    }

    // Walks the tree depth first and appends to found. A hidden child is skipped with everything
    // below it, since nothing in it can appear in the picture.
    void collectButtons (juce::Component& parent, std::vector<juce::Button*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (auto* button = dynamic_cast<juce::Button*> (child))
                found.push_back (button);
            collectButtons (*child, found);
        }
    }

    // Declared before the editor so that it is destroyed after it: an editor refers to its
    // processor for as long as it lives.
    BrellwickHalvaneUpmixProcessor processor;
    std::unique_ptr<BrellwickHalvaneUpmixEditor> editor;
};

/** Pixels of the area that differ from the reference by more than a rounding step. */
int differingPixels (const juce::Image& picture, juce::Point<int> origin, const juce::Image& reference, juce::Rectangle<int> area)
{
    // The area is in the reference's coordinates, and origin shifts it into the picture. With
    // origin (100, 20), reference pixel (5, 4) is compared with picture pixel (105, 24). A
    // difference of up to 2 in each of red, green and blue is accepted; alpha is ignored.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = picture.getPixelAt (origin.x + x, origin.y + y);
            const auto b = reference.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2 || std::abs (a.getBlue() - b.getBlue()) > 2)
                ++count;
        }
    return count;
}
} // namespace

TEST_P (EditorPictures, EveryButtonShowsItsWholeLabel)
{
    const auto& view = GetParam();
    LiveEditor live (view);
    ASSERT_NE (live.editor, nullptr);
    std::vector<juce::Button*> buttons;
    live.collectButtons (*live.editor, buttons);
    // Guards against a loop over too few buttons, which would pass without having checked the
    // labels.
    ASSERT_GE (buttons.size(), 15u);

    for (const auto* scene : { "fresh", "programme" })
    {
        const auto image = picture (view, scene);
        ASSERT_TRUE (image.isValid());
        for (auto* button : buttons)
        {
            // The label as it should read: the whole text at the font the fitting rule gives,
            // on the fill the picture shows inside the outline.
            const auto origin = live.editor->getLocalArea (button, button->getLocalBounds()).getPosition();
            // Sampling the fill from the picture makes the reference fit lit and unlit buttons
            // alike without knowing their state.
            const auto fill = image.getPixelAt (origin.x + 2, origin.y + 3);
            const auto textArea = brui::LookAndFeel::roleTextArea (*button);
            const auto text = button->getButtonText();

            // The software image type draws with JUCE's own renderer instead of a native one, so
            // the glyph pixels do not depend on the platform's drawing.
            juce::Image reference (juce::Image::ARGB, button->getWidth(), button->getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics g (reference);
                g.fillAll (fill);
                g.setColour (fill == brui::paper ? brui::ink : brui::paper);
                g.setFont (brui::fittedFont (brui::LookAndFeel::roleTextFont (*button), text, (float) textArea.getWidth()));
                // The last argument turns the ellipsis off. A label that the editor shortened
                // would therefore differ from this reference.
                g.drawText (text, textArea.toFloat(), juce::Justification::centred, false);
            }
            EXPECT_EQ (differingPixels (image, origin, reference, textArea.reduced (0, 3)), 0) << scene << " " << text;
        }
    }
}

TEST_P (EditorPictures, TheStatusLineShowsTheWholeHint)
{
    const auto& view = GetParam();
    const auto image = picture (view, "fresh");
    ASSERT_TRUE (image.isValid());

    // Entry 1 is the hint; the assertion below catches a change in the order of the entries before
    // any pixels are compared.
    const auto hint = hvup::surface::statusLineTexts ({}, view.width, view.height)[1];
    ASSERT_EQ (hint.text, hvup::surface::knobHint().toUpperCase());
    juce::Image reference (juce::Image::ARGB, view.width, view.height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (reference);
        g.fillAll (brui::paper);
        g.setColour (hint.colour);
        g.setFont (brui::fittedFont (hint.font, hint.text, hint.area.getWidth()));
        g.drawText (hint.text, hint.area, hint.justification, false);
    }
    // The reference is as large as the window, so no shift is needed and the origin is (0, 0).
    EXPECT_EQ (differingPixels (image, {}, reference, hint.area.getSmallestIntegerContainer().reduced (2, 0)), 0);
}

TEST_P (EditorPictures, TheCommittedPicturesAreWhatTheCurrentBuildDraws)
{
    const auto& view = GetParam();
    for (const auto* scene : { "fresh", "programme" })
    {
        const auto name = juce::String ("editor-") + view.name + "-" + scene + ".png";
        const auto committed = juce::ImageFileFormat::loadFrom (juce::File (COMMITTED_PICTURES_DIR).getChildFile (name));
        const auto drawn = picture (view, scene);
        ASSERT_TRUE (committed.isValid()) << "docs/" << name;
        ASSERT_TRUE (drawn.isValid());
        // Equal sizes are required first; otherwise the loop would read outside the committed
        // picture or miss part of it.
        ASSERT_EQ (committed.getBounds(), drawn.getBounds()) << name;
        // Unlike differingPixels, this comparison has no tolerance: one changed bit in one pixel
        // counts. The total is reported once instead of once per pixel.
        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differing += committed.getPixelAt (x, y) != drawn.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "docs/" << name << " is out of date: bash tools/regenerate-pictures.sh";
    }
}

namespace
{
// A fixture of its own lets the test below run once, for the detail view only. It has no
// parameter, so GetParam() must not be called in it.
struct DetailPicture : EditorPictures
{
};
} // namespace

TEST_F (DetailPicture, TheMonitorSegmentLeavesTheDownmixLfeToggleWhole)
{
    LiveEditor live (detail);
    ASSERT_NE (live.editor, nullptr);
    const auto toggle = live.editor->findControl (hvup::ids::downmixIncludeLfe)->getBounds();
    const auto image = picture (detail, "fresh");
    ASSERT_TRUE (image.isValid());

    // The switched-off toggle's ink outline runs unbroken along its bottom and both sides.
    const auto bottomEdge = juce::Rectangle<int> (toggle.getX() + 2, toggle.getBottom() - 1, toggle.getWidth() - 4, 1);
    // Both ends stop 2 pixels short of the corners, so the shape of the corners does not affect
    // the count.
    const auto leftEdge = juce::Rectangle<int> (toggle.getX(), toggle.getY() + 2, 1, toggle.getHeight() - 4);
    // getRight() is one past the last column, hence the - 1.
    const auto rightEdge = leftEdge.withX (toggle.getRight() - 1);
    // Each strip is one pixel thick, so its area is its length and a single covered pixel breaks
    // the equality.
    for (const auto& edge : { bottomEdge, leftEdge, rightEdge })
        EXPECT_EQ (pixelsNear (image, edge, brui::ink), area (edge)) << edge.toString();
}

// Without this the TEST_P bodies would not run at all. The lambda names each run after its view.
INSTANTIATE_TEST_SUITE_P (BothViews, EditorPictures, ::testing::Values (compact, detail),
                          [] (const ::testing::TestParamInfo<View>& p) { return std::string (p.param.name); });
