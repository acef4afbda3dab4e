/*
 * Serves the demo programme from memory through the same interface as a file, by handing the
 * finished buffer to a source that copies ranges out of it.
 */
#include "renderer/input/ProgrammeSource.h"

#include "renderer/input/DemoProgramme.h"

namespace hvup::render
{
namespace
{
class BufferSource final : public ProgrammeSource
{
public:
    BufferSource (juce::AudioBuffer<float> b, double sampleRateHz)
        : buffer (std::move (b)),
          rate (sampleRateHz)
    {}

    int numChannels() const override { return buffer.getNumChannels(); }
    double sampleRate() const override { return rate; }
    juce::int64 lengthInSamples() const override { return buffer.getNumSamples(); }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        // Nothing here shortens the range, so the caller keeps start + numSamples within
        // lengthInSamples() and gives destination at least as many channels.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            destination.copyFrom (c, 0, buffer, c, static_cast<int> (start), numSamples);
        return true;
    }

private:
    juce::AudioBuffer<float> buffer;
    double rate;
};

} // namespace

std::unique_ptr<ProgrammeSource> makeDemoSource()
{
    return std::make_unique<BufferSource> (makeDemoProgramme(), demoSampleRate);
}
} // namespace hvup::render
