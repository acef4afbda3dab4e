#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** What a host does around processBlock: negotiating a layout, announcing rate and block
    size, and setting parameters the way its automation does. */
namespace host
{
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

inline Layout layoutOf (Set input, Set bed, bool direct = false, bool ambience = false, bool lfe = false)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (bed);
    layout.outputBuses.add (direct ? Set::stereo() : Set::disabled());
    layout.outputBuses.add (ambience ? Set::stereo() : Set::disabled());
    layout.outputBuses.add (lfe ? Set::mono() : Set::disabled());
    return layout;
}

struct NamedLayout
{
    const char* name;
    Layout layout;
};

/** Every kind of layout the plug-in accepts: both inputs, both beds, no stems, some, all. */
inline std::vector<NamedLayout> acceptedLayouts()
{
    return {
        { "stereo in, 7.1.4 bed", layoutOf (Set::stereo(), Set::create7point1point4()) },
        { "stereo in, 7.1.4 bed, all stems", layoutOf (Set::stereo(), Set::create7point1point4(), true, true, true) },
        { "stereo in, 7.1.4 bed, direct and LFE stems", layoutOf (Set::stereo(), Set::create7point1point4(), true, false, true) },
        { "mono in, 7.1.4 bed, all stems", layoutOf (Set::mono(), Set::create7point1point4(), true, true, true) },
        { "stereo in, stereo bed", layoutOf (Set::stereo(), Set::stereo()) },
        { "stereo in, stereo bed, ambience stem", layoutOf (Set::stereo(), Set::stereo(), false, true, false) },
        { "mono in, stereo bed", layoutOf (Set::mono(), Set::stereo()) },
    };
}

/** A new instance with `layout` negotiated (nullptr if the plug-in refuses it). */
inline std::unique_ptr<BrellwickHalvaneUpmixProcessor> makeProcessor (const Layout& layout)
{
    auto processor = std::make_unique<BrellwickHalvaneUpmixProcessor>();
    if (! processor->setBusesLayout (layout))
        return nullptr;
    return processor;
}

/** Announces rate and block size, as the framework's wrappers do before prepareToPlay. */
inline void prepare (juce::AudioProcessor& processor, double sampleRate, int maximumBlockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
}

inline int bufferChannels (const juce::AudioProcessor& processor)
{
    return std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

/** Sets a parameter in its own units through the path host automation takes. */
inline void setPlain (BrellwickHalvaneUpmixProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Sets a parameter to a random one of its legal values (snapped to its interval; a choice
    or a switch to one of its states). */
inline void setRandomLegalValue (juce::AudioProcessorParameter& parameter, juce::Random& random)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
    else
        parameter.setValueNotifyingHost (random.nextFloat());
}

inline void randomiseEveryParameter (juce::AudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        setRandomLegalValue (*parameter, random);
}

inline juce::String parameterId (const juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;
    return {};
}
} // namespace host
