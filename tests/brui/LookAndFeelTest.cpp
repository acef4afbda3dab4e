/*
 * Checks how the look-and-feel paints buttons and rotary knobs by calling its drawing methods
 * directly and reading pixels back from memory images. The button tests set role, toggle and
 * enabled state on one button, draw it, and sample fixed points for fill and outline and an inner
 * area for text. The knob tests draw a slider at a chosen position and size, then count pixels in
 * the arc's colour, sample the pointer or measure the drawn width. Colour comparisons allow a
 * tolerance because edges are anti-aliased and blends are rounded.
 */
#include "KitTestSupport.h"

#include "brui/Roles.h"

#include <gtest/gtest.h>

namespace
{
constexpr int buttonWidth = 96, buttonHeight = 28;

struct ButtonLookFixture : ::testing::Test
{
    brui::LookAndFeel look { brui::teal, brui::paper };
    juce::TextButton button { "BYPASS" };

    void SetUp() override { button.setSize (buttonWidth, buttonHeight); }

    // Paints background and text in the order a real button does. Hover and press come in as
    // arguments, so no mouse state has to be simulated. The look is attached just for the drawing
    // and detached before returning.
    juce::Image draw (bool over = false, bool down = false)
    {
        button.setLookAndFeel (&look);
        juce::Image image (juce::Image::ARGB, buttonWidth, buttonHeight, true, juce::SoftwareImageType());
        {
            // The inner scope ends the graphics context before the image is handed back and its
            // pixels are read.
            juce::Graphics g (image);
            // Red is not an expected colour in these tests, so a look that filled with the passed
            // background colour would fail the fill checks.
            look.drawButtonBackground (g, button, juce::Colours::red, over, down);
            look.drawButtonText (g, button, over, down);
        }
        button.setLookAndFeel (nullptr);
        return image;
    }

    // A pixel of the fill, clear of the outline and of the centred text.
    static juce::Colour fillOf (const juce::Image& image) { return image.getPixelAt (4, 4); }
    static juce::Colour outlineOf (const juce::Image& image) { return image.getPixelAt (0, buttonHeight / 2); }
    // Leaves out 10 pixels at the sides and 6 at top and bottom, giving 76 x 16. The outline can
    // have the same colour as the text and must not be counted with it.
    static juce::Rectangle<int> textArea() { return { 10, 6, buttonWidth - 20, buttonHeight - 12 }; }
};

struct RoleCase
{
    const char* role; // nullptr: no property at all
    bool on;
    juce::Colour fill, outline, text;
};

// Gives the colour expected when a tint of the given alpha, 0 to 255, is painted over an opaque
// base.
juce::Colour blend (juce::Colour base, juce::Colour over, juce::uint8 alpha)
{
    return base.overlaidWith (over.withAlpha (alpha));
}

// Compares red, green and blue separately, with the tolerance included; alpha is not compared.
// With the default of 3, a channel of 100 matches 97 to 103.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST_F (ButtonLookFixture, FillOutlineAndTextFollowStateAndRole)
{
    const RoleCase cases[] = {
        { nullptr, false, brui::paper, brui::ink, brui::ink },
        { nullptr, true, brui::ink, brui::ink, brui::paper },
        { "ink", true, brui::ink, brui::ink, brui::paper },
        { "accent", false, brui::paper, brui::ink, brui::ink },
        { "accent", true, brui::teal, brui::teal, brui::paper },
        { "danger", false, brui::paper, brui::ink, brui::ink },
        { "danger", true, brui::teal, brui::teal, brui::paper },
    };
    // Switched off, every role gives a paper box with ink outline and text. Switched on, no role
    // and "ink" fill with ink, while "accent" and "danger" fill with the look's accent, here teal.
    for (const auto& c : cases)
    {
        // The button is shared by all cases, so the previous role must go before the case that has
        // none.
        button.getProperties().clear();
        if (c.role != nullptr)
            brui::setRole (button, c.role);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = draw();
        const auto label = juce::String (c.role != nullptr ? c.role : "(none)") + (c.on ? " on" : " off");
        EXPECT_TRUE (near (fillOf (image), c.fill)) << label;
        EXPECT_TRUE (near (outlineOf (image), c.outline)) << label;
        EXPECT_GT (kittest::countPixelsNear (image, textArea(), c.text, 40), 10) << label;
    }
}

TEST_F (ButtonLookFixture, ALitDangerButtonHasBoldTextWhereAnAccentButtonHasRegular)
{
    button.setToggleState (true, juce::dontSendNotification);
    brui::setRole (button, brui::roles::accent);
    const auto accentText = kittest::countPixelsNear (draw(), textArea(), brui::paper, 40);
    brui::setRole (button, brui::roles::danger);
    const auto dangerText = kittest::countPixelsNear (draw(), textArea(), brui::paper, 40);
    // The text must cover over a tenth more pixels: with 200 for accent, danger needs at least
    // 221. The margin keeps small anti-aliasing differences from passing as bold.
    EXPECT_GT (dangerText, accentText + accentText / 10) << "bold strokes cover more pixels";

    button.setToggleState (false, juce::dontSendNotification);
    const auto offDanger = kittest::countPixelsNear (draw(), textArea(), brui::ink, 40);
    brui::setRole (button, brui::roles::accent);
    EXPECT_EQ (offDanger, kittest::countPixelsNear (draw(), textArea(), brui::ink, 40)) << "switched off, danger text is regular";
}

TEST_F (ButtonLookFixture, OnlyASwitchedOffButtonShowsTheHoverAndPressTint)
{
    brui::setRole (button, brui::roles::accent);
    // Hover lays 0x1F (31 of 255, about 12 percent) of the accent over paper, and a press 0x38 (56
    // of 255, about 22 percent).
    EXPECT_TRUE (near (fillOf (draw (true, false)), blend (brui::paper, brui::teal, 0x1F)));
    EXPECT_TRUE (near (fillOf (draw (true, true)), blend (brui::paper, brui::teal, 0x38)));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (fillOf (draw (true, true)), brui::teal));
    brui::setRole (button, brui::roles::ink);
    EXPECT_TRUE (near (fillOf (draw (true, false)), brui::ink));
}

TEST_F (ButtonLookFixture, ADisabledButtonUsesLineAndSoftInk)
{
    brui::setRole (button, brui::roles::danger);
    button.setEnabled (false);
    // Disabled outranks both role and toggle state: a lit danger button would otherwise be teal
    // with paper text.
    button.setToggleState (true, juce::dontSendNotification);
    auto image = draw();
    EXPECT_TRUE (near (fillOf (image), brui::line));
    EXPECT_TRUE (near (outlineOf (image), brui::line));
    EXPECT_GT (kittest::countPixelsNear (image, textArea(), brui::inkSoft, 30), 10);

    button.setToggleState (false, juce::dontSendNotification);
    image = draw();
    EXPECT_TRUE (near (fillOf (image), brui::paper));
    EXPECT_TRUE (near (outlineOf (image), brui::line));
}

TEST_F (ButtonLookFixture, TheOutlineLiesExactlyInsideTheBounds)
{
    const auto image = draw();
    // The wider tolerance of 30 allows for an edge pixel that the outline covers almost but not
    // quite fully. The fill check below uses the strict default, so the outline may not reach the
    // third column.
    EXPECT_TRUE (near (image.getPixelAt (0, buttonHeight / 2), brui::ink, 30)) << "outermost column is outline";
    EXPECT_TRUE (near (image.getPixelAt (buttonWidth - 1, buttonHeight / 2), brui::ink, 30));
    EXPECT_TRUE (near (image.getPixelAt (buttonWidth / 2, 0), brui::ink, 30));
    EXPECT_TRUE (near (image.getPixelAt (2, buttonHeight / 2), brui::paper)) << "third column is fill";
}

//==============================================================================
namespace
{
struct KnobDrawing
{
    brui::LookAndFeel look { brui::teal, brui::paper };
    juce::Slider slider;
    // Angles run clockwise from 12 o'clock, so the sweep goes from 225 degrees at the lower left
    // to 495, which is 135 at the lower right. That is 270 degrees in all, and position 0.5 lands
    // on 360, straight up.
    static constexpr float start = 1.25f * juce::MathConstants<float>::pi;
    static constexpr float end = 2.75f * juce::MathConstants<float>::pi;

    juce::Colour arcTint() const { return brui::teal.interpolatedWith (juce::Colours::white, 0.24f); }
    juce::Colour disabledArcTint() const { return brui::teal.interpolatedWith (juce::Colours::white, 0.55f); }

    /** The knob drawn in a square area of the given size, centred in an image large enough
        to hold whatever it draws. */
    juce::Image draw (int size, float position, bool enabled = true)
    {
        slider.setEnabled (enabled);
        // Small knobs get an 80-pixel image with room around them: size 20 is drawn at offset 30.
        // From 80 upwards the image is as large as the area and the offset is 0.
        const auto imageSize = juce::jmax (size, 80);
        const auto offset = (imageSize - size) / 2;
        juce::Image image (juce::Image::ARGB, imageSize, imageSize, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (brui::paper);
        look.drawRotarySlider (g, offset, offset, size, size, position, start, end, slider);
        return image;
    }

    /** Width of the box holding every pixel that is not paper. */
    static int inkedWidth (const juce::Image& image)
    {
        // These start values lose to the first inked pixel. An image with no ink leaves them as
        // they are and yields a negative width, not a plausible size.
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != brui::paper)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        return right - left + 1;
    }
};
} // namespace

TEST (KnobLook, AtTheMinimumNoValueArcIsDrawn)
{
    KnobDrawing knob;
    const juce::Rectangle<int> all (0, 0, 80, 80);
    EXPECT_EQ (kittest::countPixelsNear (knob.draw (80, 0.0f), all, knob.arcTint(), 4), 0);
    // 0.02 of the sweep is 5.4 degrees, a short arc but already visible, so the zero above comes
    // from the position and not from a wrong tint.
    EXPECT_GT (kittest::countPixelsNear (knob.draw (80, 0.02f), all, knob.arcTint(), 4), 3);
    EXPECT_GT (kittest::countPixelsNear (knob.draw (80, 1.0f), all, knob.arcTint(), 4), 150);
}

TEST (KnobLook, ThePointerAndArcEndShareOneRadius)
{
    KnobDrawing knob;
    const auto image = knob.draw (80, 0.5f); // pointer straight up at 12 o'clock
    const auto pointer = brui::teal.interpolatedWith (brui::ink, 0.42f);
    const float cx = 40.0f, cy = 40.0f;
    // At position 0.5 the arc also ends at 12 o'clock, so one pixel column holds both: the pointer
    // 8 pixels above the centre and the arc 21 above it.
    EXPECT_TRUE (near (image.getPixelAt ((int) cx, (int) (cy - 8.0f)), pointer, 12));
    EXPECT_TRUE (near (image.getPixelAt ((int) cx, (int) (cy - 21.0f)), knob.arcTint(), 12));
}

TEST (KnobLook, ScaleIsClampedBetweenPointFourAndOne)
{
    KnobDrawing knob;
    const auto full = KnobDrawing::inkedWidth (knob.draw (59, 1.0f));
    EXPECT_NEAR (KnobDrawing::inkedWidth (knob.draw (160, 1.0f)), full, 1) << "no growth past the design size";
    // 20 / 59 is about 0.34, less than the 0.4 expected below, so this size already sits at the
    // lower limit and size 10 must come out equally wide.
    const auto small = KnobDrawing::inkedWidth (knob.draw (20, 1.0f));
    EXPECT_NEAR ((double) small, 0.4 * full, 2.5);
    EXPECT_NEAR (KnobDrawing::inkedWidth (knob.draw (10, 1.0f)), small, 1)
        << "no shrinking below 0.4";
}

TEST (KnobLook, ADisabledKnobShowsTheLighterArcAndAGreyPointer)
{
    KnobDrawing knob;
    const auto image = knob.draw (80, 0.5f, false);
    const juce::Rectangle<int> all (0, 0, 80, 80);
    // The normal tint must be gone entirely; finding the lighter one alone would not rule out an
    // arc painted in both.
    EXPECT_EQ (kittest::countPixelsNear (image, all, knob.arcTint(), 4), 0);
    EXPECT_GT (kittest::countPixelsNear (image, all, knob.disabledArcTint(), 4), 50);
    // The same spot, 8 pixels above the centre, where an enabled knob shows its teal pointer.
    EXPECT_TRUE (near (image.getPixelAt (40, 32), juce::Colour (0xFF8F8A7Eu), 12));
}
