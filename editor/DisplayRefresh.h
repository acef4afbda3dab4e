#pragma once

#include "editor/DisplaySnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What a refresh tick must repaint. The editor paints its displays from a snapshot of the
    values on screen; each tick brings that snapshot up to the latest values only where a
    display would visibly change, and repaints just those places: a meter bar whose fill
    edge moved by more than a pixel or whose colour changed, a quality-control card, the
    verdict, the phase-lock line, the clip warning or the status text whose text or colour
    changed. A window whose displays are still repaints nothing. */
namespace hvup::refresh
{
/** Takes over into `shown` each display of `latest` that would look different, and returns
    the window areas that must be repainted for it. */
std::vector<juce::Rectangle<int>> takeVisibleChanges (DisplaySnapshot& shown, const DisplaySnapshot& latest, bool detailMode,
                                                      int windowWidth, int windowHeight);
} // namespace hvup::refresh
