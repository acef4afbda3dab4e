// The plug-in's fold-down QC measured on a whole master made from a mix's stems: the master's
// ITU fold-down to stereo against the stems' sum, block by block, as each plug-in instance
// measures its own stem.
#pragma once

#include "renderer/render/QcReport.h"

#include <vector>

namespace hvup::render
{
/** Folds the master's channels (the bed's by name, then each stem object: "NAME direct L", ...)
    down to stereo as the plug-in's QC folds its bed: the fronts at 1, the centre, sides, backs
    and heights at -3 dB into their side (the centre into both), the LFE left out; a direct
    object at 1 and an ambience object at -3 dB into its side, as the loudspeakers they play
    between. Each block's ITU match, downmix error and mono compatibility are smoothed from block
    to block as the plug-in's meters are, and frozen in silence. */
class MasterFoldDown
{
public:
    explicit MasterFoldDown (const juce::StringArray& channelNames);

    /** The readings after one block of the master (`channels` in channelNames order) against
        the stems' sum (`input`, one or two channels). */
    QcReadings addBlock (const float* const* channels, const float* const* input, int inputChannels, int numSamples);

private:
    std::vector<double> toLeft, toRight;
    double ituMatch = 100.0, downmixErrorDb = 0.0, monoCompatibility = 1.0;
};
} // namespace hvup::render
