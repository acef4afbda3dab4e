/*
 * Measures how well the summed stems match the master by accumulating each side's energy and their
 * cross product, so the best gain and what it leaves follow without a second pass. Chunks must
 * reach add() in playback order, since it keeps its own read position; finish() then solves for
 * the figures.
 */
#include "renderer/render/ReferenceNull.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
ReferenceNull::ReferenceNull (const juce::File& f, std::unique_ptr<ProgrammeSource> m)
    : file (f),
      master (std::move (m))
{}

bool ReferenceNull::add (const juce::AudioBuffer<float>& stemsSum, int numSamples)
{
    // The master may end a sample early when it was resampled to the render's rate.
    const int n = static_cast<int> (std::min<juce::int64> (numSamples, master->lengthInSamples() - position));
    // Stems that run on past the master's end are ignored, not an error.
    if (n <= 0)
        return true;
    if (buffer.getNumSamples() < n)
        buffer.setSize (master->numChannels(), n);
    if (! master->read (buffer, position, n))
    {
        failure = master->readError().isNotEmpty() ? master->readError() : "read error at sample " + juce::String (position);
        return false;
    }
    position += n;
    const int channels = std::max (buffer.getNumChannels(), stemsSum.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        const float* m = buffer.getReadPointer (std::min (c, buffer.getNumChannels() - 1));
        const float* s = stemsSum.getReadPointer (std::min (c, stemsSum.getNumChannels() - 1));
        for (int i = 0; i < n; ++i)
        {
            masterEnergy += static_cast<double> (m[i]) * m[i];
            sumEnergy += static_cast<double> (s[i]) * s[i];
            product += static_cast<double> (m[i]) * s[i];
        }
    }
    return true;
}

ReferenceFigures ReferenceNull::finish() const
{
    ReferenceFigures figures;
    figures.file = file.getFullPathName();
    // Silence on either side, or no positive correlation, keeps the default 0 dB residual, which
    // is above the limit and so warns.
    if (masterEnergy > 0.0 && sumEnergy > 0.0 && product > 0.0)
    {
        // The gain g that makes master - g * sum smallest, and what is left then.
        const double gain = product / sumEnergy;
        // Energies 4 (master) and 1 (sum) with product 1.9 give gain 1.9 and leave 0.39, about
        // -10.1 dB. The clamp catches rounding below zero on a near-perfect match.
        const double residual = std::max (0.0, masterEnergy - product * product / sumEnergy);
        figures.gainDb = 20.0 * std::log10 (gain);
        figures.residualDb = residual > 0.0 ? std::max (-300.0, 10.0 * std::log10 (residual / masterEnergy)) : -300.0;
    }
    figures.warning = figures.residualDb > referenceWarningDb;
    return figures;
}
} // namespace hvup::render
