/*
 * Lays out and paints the bar at the top of the window. resized() hands out the width from left to
 * right and stores what remains as statusArea, which paint() then reads, so a layout must come
 * before the status can appear in its place. The owner sets the left and right controls and the
 * status directly, and picks the lit slot through setSelectedSlot.
 */
#include "brui/TopBar.h"

#include "brui/Fonts.h"
#include "brui/LookAndFeel.h"
#include "brui/Palette.h"
#include "brui/Roles.h"
#include "brui/TextDrawing.h"

namespace brui
{
namespace
{
constexpr int leftControlWidth = 230;
constexpr int leadingGap = 10;
constexpr int slotButtonWidth = 34;
constexpr int slotToCopyGap = 6;
constexpr int copyWidth = 58;
constexpr int detailWidth = 92;
constexpr int gapBeforeDetail = 8;
constexpr int rightControlWidth = 86;
constexpr int statusInset = 12;
constexpr float pillPadding = 20.0f;
} // namespace

TopBar::TopBar()
{
    a.setTooltip ("Recall the A setting");
    b.setTooltip ("Recall the B setting");
    copy.setTooltip ("Copy the selected setting to the other slot");
    detail.setTooltip ("Show or hide the detailed controls");

    for (auto* slotButton : { &a, &b })
    {
        setRole (*slotButton, roles::ink);
        // A click must not flip the slot buttons by itself, or both could end up lit;
        // setSelectedSlot sets the two together.
        slotButton->setClickingTogglesState (false);
    }

    for (auto* button : { &a, &b, &copy, &detail })
        addAndMakeVisible (button);
}

void TopBar::setSelectedSlot (int slot)
{
    a.setToggleState (slot == 0, juce::dontSendNotification);
    b.setToggleState (slot == 1, juce::dontSendNotification);
}

// Width is handed out in order: left control, gap, A, B, gap, COPY, DETAIL, gap, right
// control, status. A bar too narrow for everything gives the later items less or nothing.
void TopBar::resized()
{
    // With both owner controls and a width of 800, the left control ends at 230, A starts at 240,
    // B at 273 and COPY at 314.
    const auto w = getWidth();
    const auto h = getHeight();

    auto rest = w;
    auto x0 = 0;
    if (left != nullptr)
    {
        x0 = juce::jmin (w, leftControlWidth);
        left->setBounds (0, 0, x0, h);
        rest = w - x0;
    }

    const auto g1 = juce::jmin (rest, leadingGap);
    const auto wa = juce::jmin (rest - g1, slotButtonWidth);
    a.setBounds (x0 + g1, 0, wa, h);
    auto c = rest - g1 - wa;

    // "B" overlaps "A" by one pixel so their outlines merge.
    const auto wb = juce::jmin (c, slotButtonWidth);
    b.setBounds (x0 + g1 + wa - 1, 0, wb, h);

    const auto g2 = juce::jmin (c - wb, slotToCopyGap);
    const auto xc = x0 + g1 + wa + wb + g2;
    c = c - wb - g2;

    const auto wc = juce::jmin (c, copyWidth);
    copy.setBounds (xc, 0, wc, h);

    const auto wd = juce::jmin (c - wc, detailWidth);
    // DETAIL is placed from the right edge, at 708 in a bar 800 wide, but its width comes from
    // what COPY left over, so it shrinks before it could overlap COPY.
    detail.setBounds (w - wd, 0, wd, h);

    // From here m is the free space between COPY and the gap before DETAIL: 328 in the 800-pixel
    // example. The right control takes its last 86, from 614 to 700.
    auto m = c - wc - wd;
    m = m - juce::jmin (m, gapBeforeDetail);
    const auto xs = xc + wc;

    if (right != nullptr)
    {
        const auto wr = juce::jmin (m, rightControlWidth);
        right->setBounds (xs + m - wr, 0, wr, h);
        m = m - wr;
    }

    // The inset applies at both ends, so the 242 pixels left in the example give a status area
    // from 384 to 602.
    statusArea = { xs + statusInset, 0, juce::jmax (0, m - 2 * statusInset), juce::jmax (0, h) };
}

void TopBar::paint (juce::Graphics& g)
{
    if (status.isEmpty())
        return;

    const auto font = bodyFont (11.5f, statusEmphasised, 0.1f);
    g.setFont (font);

    if (statusEmphasised)
    {
        // The pill keeps the text's full width and grows leftwards from the area's right edge.
        const auto textWidth = lineWidth (font, status);
        // With the area's right edge at 602 and a text 100 wide, the pill runs from 482 to 602,
        // leaving 10 pixels at each side of the text.
        const auto area = statusArea.toFloat();
        const auto pill = juce::Rectangle<float>::leftTopRightBottom (area.getRight() - (textWidth + pillPadding), area.getY(),
                                                                      area.getRight(), area.getBottom());
        // The accent pair belongs to the kit's own look, so the pill is filled only while that
        // look is in force.
        if (auto* kitLook = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        {
            g.setColour (kitLook->accent);
            g.fillRect (pill);
            g.setColour (kitLook->accentText);
        }
        g.drawText (status, pill, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (inkSoft);
        // Unlike the pill, a plain status stays inside its area and ends in an ellipsis when it is
        // too long.
        g.drawText (status, statusArea, juce::Justification::centredRight, true);
    }
}
} // namespace brui
