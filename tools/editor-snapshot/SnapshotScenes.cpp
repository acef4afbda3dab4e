/*
 * Brings a processor into a state worth picturing: the bus layout is widened to the bed and three
 * stems, then a generated stereo signal is played through it block by block. enableStems has to
 * come before playProgramme, which sizes its buffer from the channel counts of the layout. The
 * noise starts from a fixed seed, so each run feeds the same input.
 */
#include "SnapshotScenes.h"

#include "processor/ParameterIds.h"

#include <cmath>

namespace editorsnapshot
{
namespace
{
using Set = juce::AudioChannelSet;

void fillProgramme (juce::AudioBuffer<float>& buffer, int firstSample, juce::Random& random)
{
    const auto twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Time counts from the start of the programme, not of the block, so the sines run on
        // across block borders.
        const auto t = (firstSample + i) / sampleRate;
        const auto bass = 0.25 * std::sin (twoPi * 55.0 * t);
        // The pitch climbs 110 Hz every quarter second: 440 Hz at first, 550 Hz from t = 0.25,
        // 1650 Hz in the last quarter of the 3 s.
        const auto melody = 0.12 * std::sin (twoPi * (440.0 + 110.0 * std::floor (t * 4.0)) * t);
        // Material that is stronger in opposite polarity than in common: a wide, phasey mix.
        const auto wide = 0.3 * (random.nextFloat() * 2.0f - 1.0f) + 0.15 * std::sin (twoPi * 2300.0 * t);
        buffer.setSample (0, i, (float) (bass + melody + wide));
        buffer.setSample (1, i, (float) (bass + 0.7 * melody - wide));
    }
}

void fillLastBlock (juce::AudioBuffer<float>& buffer, int firstSample, juce::Random& random)
{
    fillProgramme (buffer, firstSample, random);
    const auto rightPeak = buffer.getMagnitude (1, 0, buffer.getNumSamples());
    // Dividing by the measured peak lands the loudest right sample on the constant whatever the
    // noise did; a silent block gets gain 0 instead of a division by zero.
    buffer.applyGain (1, 0, buffer.getNumSamples(), rightPeak > 0.0f ? lastBlockRightPeak / rightPeak : 0.0f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (i / 24) % 2 == 0 ? lastBlockLeftPeak : -lastBlockLeftPeak);
}
} // namespace

bool enableStems (BrellwickHalvaneUpmixProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.addArray ({ Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono() });
    return processor.setBusesLayout (layout);
}

void playProgramme (BrellwickHalvaneUpmixProcessor& processor)
{
    // Only the ambience leaves the bed, so the bed meters and a stem meter both move (with
    // all three components out the bed would be silent, with none the stems would be).
    auto& tree = processor.getParameterTree();
    for (const auto* id : { hvup::ids::excludeDirect, hvup::ids::excludeLfe })
        if (auto* exclusion = tree.getParameter (id))
            exclusion->setValueNotifyingHost (0.0f);

    processor.prepareToPlay (sampleRate, blockSize);
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::AudioBuffer<float> input (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (2024);

    // 144000 samples make 281 whole blocks; the remaining 128 samples are dropped.
    const auto numBlocks = (int) (programmeSeconds * sampleRate) / blockSize;
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto last = block == numBlocks - 1;
        if (last)
            fillLastBlock (input, block * blockSize, random);
        else
            fillProgramme (input, block * blockSize, random);

        // One buffer carries 2 inputs and, with the stem layout, 17 outputs, so the previous
        // block's output is cleared before the new input goes in.
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, blockSize);
        processor.processBlock (buffer, midi);
    }
}
} // namespace editorsnapshot
