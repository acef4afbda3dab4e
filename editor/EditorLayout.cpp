#include "editor/EditorLayout.h"

#include "processor/ParameterIds.h"

namespace hvup::layout
{
juce::Rectangle<int> brandPanelBounds (int windowHeight)
{
    return { 0, 0, brandWidth, windowHeight };
}

juce::Rectangle<int> topBarBounds (int windowWidth)
{
    return { contentLeft, 16, contentWidth (windowWidth), 32 };
}

std::vector<Placement> compactPlacements (int windowWidth)
{
    const auto cw = contentWidth (windowWidth);
    return {
        { ids::dropVox, { 262, 296, 96, 26 } },
        { ids::compatibility, { 368, 296, 196, 26 } },
        { ids::phaseLock, { 574, 296, 116, 26 } },
        // Right edge on the content right, under the stem-mode segment: the first row is
        // taken there by the centre-mode segment.
        { ids::kill, { cw + 186, 376, 76, 26 } },
        { ids::separation, { 262, 336, 104, 104 } },
        { ids::ambienceLevel, { 374, 336, 104, 104 } },
        { ids::surroundLevel, { 486, 336, 104, 104 } },
        { ids::outputGain, { 598, 336, 104, 104 } },
        // These two reach 8 pixels past the content right (962, not 954).
        { ids::centerMode, { 722, 296, 240, 26 } },
        { ids::stemMode, { 722, 336, 240, 26 } },
    };
}

std::vector<Placement> detailPlacements()
{
    return {
        // Centre and vertical
        { ids::directWidth, { 262, 336, 104, 104 } },
        { ids::onPhase, { 372, 336, 104, 104 } },
        { ids::offPhase, { 482, 336, 104, 104 } },
        { ids::heightRear, { 262, 444, 104, 104 } },
        { ids::heightHighCut, { 372, 444, 104, 104 } },
        { ids::rearHighCut, { 482, 444, 104, 104 } },
        // Ambience
        { ids::separation, { 612, 336, 104, 104 } },
        { ids::ambienceLevel, { 722, 336, 104, 104 } },
        { ids::surroundLevel, { 832, 336, 104, 104 } },
        { ids::rearLevel, { 612, 444, 104, 104 } },
        { ids::transientSens, { 722, 444, 104, 104 } },
        { ids::decorrelation, { 832, 444, 104, 104 } },
        // LFE
        { ids::lfeMode, { 962, 336, 212, 26 } },
        { ids::lfeSlope, { 962, 370, 140, 26 } },
        { ids::lfeLpf, { 962, 406, 100, 100 } },
        { ids::lfeGain, { 1070, 406, 100, 100 } },
        // The two toggles sit 6 pixels apart and 6 above the monitor segment, which closes
        // the column on the first stem-split row.
        { ids::verticalLfeExclude, { 962, 508, 212, 26 } },
        { ids::downmixIncludeLfe, { 962, 540, 212, 26 } },
        // Stem split, first row
        { ids::centerMode, { 262, 572, 220, 26 } },
        { ids::stemMode, { 492, 572, 230, 26 } },
        { ids::compatibility, { 732, 572, 210, 26 } },
        { ids::monitor, { 962, 572, 212, 26 } },
        // Stem split, second row
        { ids::excludeDirect, { 262, 606, 86, 26 } },
        { ids::excludeAmbience, { 354, 606, 104, 26 } },
        { ids::excludeLfe, { 464, 606, 70, 26 } },
        { ids::phaseLock, { 548, 606, 130, 26 } },
        { ids::dropVox, { 686, 606, 104, 26 } },
        { ids::kill, { 798, 606, 76, 26 } },
        // Stem split, third row
        { ids::auxDirectTrim, { 262, 642, 100, 100 } },
        { ids::auxAmbienceTrim, { 368, 642, 100, 100 } },
        { ids::auxLfeTrim, { 474, 642, 100, 100 } },
        { ids::outputGain, { 592, 642, 100, 100 } },
        // The LFE column is full at the sizes above, so LFE Phase sits in the free space
        // of the third row, straight under the column's left edge and at the size of the
        // other LFE knobs, clear of every other control and above the status line.
        { ids::lfePhase, { 962, 642, 100, 100 } },
    };
}
} // namespace hvup::layout
