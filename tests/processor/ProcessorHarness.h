#pragma once

#include "processor/BusView.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A processor with a chosen layout, driven the way a host drives it: one buffer shared by
    input and outputs, channels ordered bus after bus. */
struct ProcessorHarness
{
    using Set = juce::AudioChannelSet;

    /** Main input, bed, and the three stem buses (disabled when left out). */
    static juce::AudioProcessor::BusesLayout layoutOf (Set input,
                                                       Set bed,
                                                       Set direct = Set::disabled(),
                                                       Set ambience = Set::disabled(),
                                                       Set lfe = Set::disabled())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (bed);
        layout.outputBuses.add (direct);
        layout.outputBuses.add (ambience);
        layout.outputBuses.add (lfe);
        return layout;
    }

    static juce::AudioProcessor::BusesLayout withAllStems (Set input = Set::stereo(), Set bed = Set::create7point1point4())
    {
        return layoutOf (input, bed, Set::stereo(), Set::stereo(), Set::mono());
    }

    explicit ProcessorHarness (const juce::AudioProcessor::BusesLayout& layout = layoutOf (Set::stereo(), Set::create7point1point4()))
    {
        EXPECT_TRUE (processor->setBusesLayout (layout));
    }

    void prepare (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setPlain (const char* id, float plainValue)
    {
        auto* parameter = processor->getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    int totalChannels() const
    {
        return std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    }

    /** A buffer as wide as the host would make it, the input in its first channels and
        `garbage` everywhere else, as a host may leave it. */
    juce::AudioBuffer<float> makeBuffer (const juce::AudioBuffer<float>& input, int start, int numSamples, float garbage = 0.75f) const
    {
        juce::AudioBuffer<float> buffer (totalChannels(), numSamples);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            if (c < processor->getTotalNumInputChannels())
                buffer.copyFrom (c, 0, input, c, start, numSamples);
            else
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), garbage, numSamples);
        }
        return buffer;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    /** Runs `input` through the processor in blocks of blockSize; returns every output channel. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (totalChannels(), input.getNumSamples());
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - start);
            auto block = makeBuffer (input, start, n);
            process (block);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, n);
        }
        return output;
    }

    std::unique_ptr<BrellwickHalvaneUpmixProcessor> processor = std::make_unique<BrellwickHalvaneUpmixProcessor>();
};

/** A programme-like stereo signal: different noise and tones on each side, with a bass line
    that the LFE path picks up. Deterministic. */
inline juce::AudioBuffer<float> makeProgramme (int numChannels, int numSamples, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (20240611);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const float bass = 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t));
        const float voice = 0.2f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
        const float left = bass + voice + 0.15f * (random.nextFloat() * 2.0f - 1.0f)
            + 0.1f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t));
        const float right = bass + 0.6f * voice + 0.15f * (random.nextFloat() * 2.0f - 1.0f)
            + 0.1f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 7300.0 * t));
        buffer.setSample (0, i, left);
        if (numChannels > 1)
            buffer.setSample (1, i, right);
    }
    return buffer;
}

inline float maxAbsDifference (const float* a, const float* b, int numSamples)
{
    float largest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

inline float peakOf (const float* samples, int numSamples)
{
    float largest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        largest = std::max (largest, std::abs (samples[i]));
    return largest;
}
