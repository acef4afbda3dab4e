// The built .vst3 bundle as a DAW meets it: loaded from disk through the framework's VST3
// hosting, its buses negotiated, its parameters listed and driven, audio processed and its
// state saved and restored, all across the real VST3 interfaces.
#include "BuiltBundle.h"
#include "HostedPlugin.h"
#include "Vst3ProgramList.h"
#include "support/BassAndNoiseProgramme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

// Loads the built bundle into a fresh instance for each test and checks what a host can observe:
// description, buses, parameters, audio and saved state. Audio tests follow one order:
// prepareWith() sets the bus layout and prepares, setNormalised() changes parameters, and play()
// runs a programme through and returns the output, which is judged by peak, brightness or
// difference from the input. Output channels are numbered across the buses, so with the stems on,
// 0 to 11 are the bed, 12 and 13 direct, 14 and 15 ambience, and 16 the LFE.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A disabled set keeps its bus in the list with no channels, so every layout built here has one
// input bus and four output buses, in the order the plug-in lists them.
juce::AudioProcessor::BusesLayout layoutOf (Set input, Set bed, Set direct, Set ambience, Set lfe)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.addArray ({ bed, direct, ambience, lfe });
    return layout;
}

juce::AudioProcessor::BusesLayout bedOnly()
{
    return layoutOf (Set::stereo(), Set::create7point1point4(), Set::disabled(), Set::disabled(), Set::disabled());
}

// 12 + 2 + 2 + 1 = 17 output channels, against 12 for bedOnly().
juce::AudioProcessor::BusesLayout bedAndStems()
{
    return layoutOf (Set::stereo(), Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono());
}

/** Uncorrelated noise on each side plus a shared bass line: a programme with ambience,
    direct sound and low end. */
juce::AudioBuffer<float> makeProgramme (int numSamples)
{
    return testsupport::bassAndNoiseProgramme (2, numSamples, sampleRate, 55.0f, 77);
}

// The largest absolute sample from start onwards; a start above 0 leaves out the stretch in which
// the engine is still settling.
float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start = 0)
{
    return buffer.getMagnitude (channel, start, buffer.getNumSamples() - start);
}

/** Energy of the sample-to-sample difference over the energy of the signal: about 2 for
    white noise, near 0 for a signal with nothing but low frequencies. */
double brightness (const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    double energy = 0.0, differenceEnergy = 0.0;
    const auto* x = buffer.getReadPointer (channel);
    // Begins one past start because each step looks back at x[i - 1]. A 55 Hz sine at 48 kHz, for
    // example, comes out near 4 * (pi * 55 / 48000) squared, about 5e-5.
    for (int i = start + 1; i < buffer.getNumSamples(); ++i)
    {
        energy += double (x[i]) * x[i];
        differenceEnergy += double (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }
    // Silence has no energy to divide by and counts as 0.
    return energy > 0.0 ? differenceEnergy / energy : 0.0;
}

// The test framework builds a new fixture object for each test, so parameters and layouts set by
// one test do not carry over to the next.
class HostedVst3 : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so plugin() can dereference the
    // instance without a check.
    void SetUp() override
    {
        loaded = hvhost::loadVst3 (builtBundle(), sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    // A miss is recorded as a test failure and returns null, which setNormalised() skips, so a
    // renamed parameter fails the test rather than crashing it.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : plugin().getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "the host sees no parameter \"" << name << "\"";
        return nullptr;
    }

    /** Sets a parameter as host automation does and lets the plug-in see it. */
    void setNormalised (const juce::String& name, float normalised)
    {
        // On the message thread the framework's host hands the value to the edit controller
        // at once; the processor gets it with the next block.
        if (auto* p = parameterNamed (name))
            p->setValueNotifyingHost (normalised);
    }

    /** Plays the programme through the plug-in in host-sized blocks; returns every output channel. */
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& programme)
    {
        // processBlock() works in place, the same channels carrying the input in and the output
        // out, so the block needs the larger of the two counts: 17 for stereo input with all stems
        // on.
        const int channels = std::max (plugin().getTotalNumInputChannels(), plugin().getTotalNumOutputChannels());
        juce::AudioBuffer<float> output (plugin().getTotalNumOutputChannels(), programme.getNumSamples());
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start + blockSize <= programme.getNumSamples(); start += blockSize)
        {
            // The previous call left its output here, and channels that the copy below does not
            // overwrite would feed it back in.
            block.clear();
            for (int c = 0; c < plugin().getTotalNumInputChannels(); ++c)
                block.copyFrom (c, 0, programme, c, start, blockSize);
            plugin().processBlock (block, midi);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, blockSize);
        }
        return output;
    }

    // The layout comes first because prepareToPlay() readies the plug-in for the buses it has at
    // that moment. ASSERT_TRUE returns from this helper only, so after a refused layout the
    // calling test still goes on, with the failure recorded.
    void prepareWith (const juce::AudioProcessor::BusesLayout& layout)
    {
        ASSERT_TRUE (plugin().setBusesLayout (layout));
        plugin().prepareToPlay (sampleRate, blockSize);
    }

    hvhost::LoadedPlugin loaded;
};

struct HostParameter
{
    const char* name;
    const char* label;
    // Unit and text are checked separately: a gain reads "0.0" with "dB" in the label alone, while
    // a percentage has its unit in both.
    const char* defaultText;
    std::vector<std::pair<float, const char*>> textsAt; // normalised value, text
};

// What a host lists, in order: name, unit label and value text at default and elsewhere.
const std::vector<HostParameter> hostParameters {
    { "Preset", "", "Custom", { { 1.0f, "Broadcast Safe" }, { 0.1f, "Music Bed 7.1.4" } } },
    { "Monitor", "", "7.1.4 Bed", { { 1.0f, "Binaural" } } },
    { "Bypass", "", "Off", { { 1.0f, "On" } } },
    { "Kill", "", "Off", { { 1.0f, "On" } } },
    { "Output Gain", "dB", "0.0", { { 0.0f, "-inf" }, { 1.0f, "12.0" } } },
    { "Center Mode", "", "Music", { { 0.5f, "Discrete" }, { 1.0f, "Composite" } } },
    { "Drop VOX", "", "Off", {} },
    { "Downmix Compatibility", "", "Broad", { { 1.0f, "Exact" } } },
    { "Direct Width", "%", "25 %", { { 1.0f, "100 %" } } },
    { "On-phase Vertical", "%", "0 %", {} },
    { "Off-phase Vertical", "%", "35 %", {} },
    { "Height Rear Level", "%", "70 %", {} },
    { "Rear High Cut", "Hz", "16.0 kHz", { { 0.5f, "12.0 kHz" }, { 0.0f, "2.0 kHz" } } },
    { "Height High Cut", "Hz", "16.0 kHz", { { 0.5f, "12.0 kHz" }, { 1.0f, "20.0 kHz" } } },
    { "Rear Level", "%", "70 %", {} },
    { "Surround Level", "%", "75 %", {} },
    { "Ambience Level", "%", "100 %", { { 1.0f, "150 %" } } },
    { "Separation", "%", "40 %", {} },
    { "Transient Sensitivity", "%", "60 %", {} },
    { "Decorrelation", "%", "65 %", {} },
    { "LFE Mode", "", "Bass Split", { { 0.0f, "Off" }, { 0.5f, "Parallel Send" } } },
    { "LFE Low Pass", "Hz", "80 Hz", { { 0.0f, "40 Hz" }, { 1.0f, "120 Hz" } } },
    { "LFE Slope", "", "24 dB/oct", { { 0.0f, "12 dB/oct" } } },
    { "LFE Gain", "dB", "0.0", { { 0.0f, "-inf" }, { 1.0f, "6.0" } } },
    { "LFE Phase", "deg", "0 deg", { { 0.0f, "-180 deg" }, { 1.0f, "180 deg" } } },
    { "Vertical LFE Exclude", "", "On", {} },
    { "Downmix Include LFE", "", "Off", {} },
    { "Stem Mode", "", "Complementary Object", { { 0.0f, "Full 7.1.4 Bed" } } },
    { "Exclude Direct from Bed", "", "On", {} },
    { "Exclude Ambience from Bed", "", "On", {} },
    { "Exclude LFE from Bed", "", "On", {} },
    { "Direct Stem Trim", "dB", "0.0", { { 0.0f, "-inf" } } },
    { "Ambience Stem Trim", "dB", "0.0", { { 0.0f, "-inf" } } },
    { "LFE Stem Trim", "dB", "0.0", { { 0.0f, "-inf" } } },
    { "Phase Lock", "", "Off", {} },
};
} // namespace

// Names and version are literals, so changing them in the product means changing them here too.
TEST_F (HostedVst3, TheFactoryNamesTheProduct)
{
    const auto& d = loaded.description;
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Brellwick Halvane Upmix");
    EXPECT_EQ (d.manufacturerName, "BRELLWICK");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.version, "2.1.0");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (plugin().getName(), "Brellwick Halvane Upmix");
    EXPECT_EQ (plugin().getLatencySamples(), 0);
    // One program, published as a VST3 program list; validators reject a program without a name.
    EXPECT_EQ (hvhost::vst3ProgramListNames (plugin()), juce::StringArray { "Default" });
}

TEST_F (HostedVst3, OffersTheBedAndThreeStemBusesThatTheHostSwitches)
{
    ASSERT_EQ (plugin().getBusCount (true), 1);
    ASSERT_EQ (plugin().getBusCount (false), 4);
    const char* names[] { "7.1.4 Bed", "Direct / Lead", "Ambience / Height", "LFE" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (plugin().getBus (false, i)->getName(), names[i]);
    EXPECT_EQ (plugin().getBus (true, 0)->getName(), "Input");
    // All four output buses exist, yet only the 12 channels of the bed are on: the stems stay
    // disabled until the host asks for them.
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 12);
    EXPECT_EQ (plugin().getChannelLayoutOfBus (false, 0), Set::create7point1point4());

    ASSERT_TRUE (plugin().setBusesLayout (bedAndStems()));
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 17);
    EXPECT_EQ (plugin().getChannelLayoutOfBus (false, 3), Set::mono());

    ASSERT_TRUE (plugin().setBusesLayout (bedOnly()));
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 12);

    // Mono into a stereo bed is accepted, while a 5.1 bed and a stereo LFE bus are refused. The
    // two refusals are only asked about, not applied.
    EXPECT_TRUE (plugin().setBusesLayout (layoutOf (Set::mono(), Set::stereo(), Set::disabled(), Set::disabled(), Set::disabled())));
    EXPECT_FALSE (plugin().checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::create5point1(), Set::disabled(), Set::disabled(), Set::disabled())));
    EXPECT_FALSE (plugin().checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::create7point1point4(), Set::disabled(), Set::disabled(), Set::stereo())));
}

TEST_F (HostedVst3, ListsThe35ParametersWithTheirNamesUnitsAndTexts)
{
    const auto& parameters = plugin().getParameters();
    const auto* hostBypass = plugin().getBypassParameter();
    // The VST3 wrapper adds a bypass switch of its own for hosts that want one; it comes last.
    const int extra = hostBypass != nullptr ? 1 : 0;
    // Fatal, because the loop below indexes the plug-in's list by position in the table; the order
    // of the parameters is thus part of the check.
    ASSERT_EQ (parameters.size(), static_cast<int> (hostParameters.size()) + extra);
    if (hostBypass != nullptr)
    {
        EXPECT_EQ (parameters.getLast(), hostBypass);
    }

    for (size_t i = 0; i < hostParameters.size(); ++i)
    {
        const auto& expected = hostParameters[i];
        auto* p = parameters[static_cast<int> (i)];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), expected.label);
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText);
        EXPECT_TRUE (p->isAutomatable());
        for (const auto& [normalised, text] : expected.textsAt)
            EXPECT_EQ (p->getText (normalised, 100), text) << "at " << normalised;
    }
    // Eleven choices sit at tenths of the range, which is why the table finds one preset at 0.1
    // and the last at 1.0.
    EXPECT_EQ (parameters[0]->getNumSteps(), 11);
}

TEST_F (HostedVst3, StemModeMovesTheProgrammeBetweenBedAndStems)
{
    prepareWith (bedAndStems());
    setNormalised ("Center Mode", 0.5f); // "Discrete": the centre speaker gets its own feed
    const auto programme = makeProgramme (48000);
    // 2048 samples, about 43 ms, are left out of each measurement so that start-up and parameter
    // changes have died down.
    const int settled = 4 * blockSize;

    // Complementary objects with every stem bus active: direct, ambience and LFE all leave the bed.
    const auto split = play (programme);
    ASSERT_EQ (split.getNumChannels(), 17);
    // The bed has to stay below 1e-4, or -80 dB, while each stem exceeds 1e-2, or -40 dB, so a
    // programme merely spread over all channels cannot pass.
    for (int c = 0; c < 12; ++c)
        EXPECT_LT (peakOf (split, c, settled), 1e-4f) << "bed channel " << c;
    for (int c = 12; c < 17; ++c)
        EXPECT_GT (peakOf (split, c, settled), 1e-2f) << "stem channel " << c;
    // Measured against the input's own brightness, so the limit of 1 % does not depend on how
    // bright the programme happens to be.
    EXPECT_LT (brightness (split, 16, settled), 0.01 * brightness (programme, 0, settled)) << "the LFE stem holds only low frequencies";

    // Changed without preparing again, so the second run starts from the state the first one left
    // and has to move the programme out of the stems while running.
    setNormalised ("Stem Mode", 0.0f);
    const auto full = play (programme);
    for (int c = 0; c < 12; ++c)
        EXPECT_GT (peakOf (full, c, settled), 1e-3f) << "bed channel " << c;
    // Exactly zero, not a small bound: once settled, the stems must carry nothing at all in this
    // mode.
    for (int c = 12; c < 17; ++c)
        EXPECT_EQ (peakOf (full, c, settled), 0.0f) << "stem channel " << c;
}

TEST_F (HostedVst3, RearsAndHeightsReachTheirOwnSpeakers)
{
    // 7.1.4 as the host numbers it: L R C LFE Lss Rss Ltf Rtf Ltr Rtr Lrs Rrs.
    const int tops[] { 6, 7, 8, 9 };
    const int rears[] { 10, 11 };
    const auto programme = makeProgramme (48000);
    const int settled = 4 * blockSize;

    // rearsDarker says which group should come out duller. A normalised cut of 0 is 2 kHz, and 1
    // is the top of the range.
    struct Case
    {
        float rearCutNormalised, heightCutNormalised;
        bool rearsDarker;
    };
    // Each group takes a turn at the low cut, so a difference in brightness that the two groups
    // have anyway cannot satisfy both runs, and swapped channels fail.
    for (const auto& c : { Case { 0.0f, 1.0f, true }, Case { 1.0f, 0.0f, false } })
    {
        SCOPED_TRACE (c.rearsDarker ? "rear high cut at 2 kHz" : "height high cut at 2 kHz");
        prepareWith (bedOnly());
        setNormalised ("Rear High Cut", c.rearCutNormalised);
        setNormalised ("Height High Cut", c.heightCutNormalised);
        const auto bed = play (programme);

        for (int rear : rears)
            for (int top : tops)
            {
                const double rearBrightness = brightness (bed, rear, settled), topBrightness = brightness (bed, top, settled);
                const double darker = c.rearsDarker ? rearBrightness : topBrightness;
                const double brighter = c.rearsDarker ? topBrightness : rearBrightness;
                EXPECT_LT (darker, 0.5 * brighter) << "rear " << rear << " top " << top;
            }
        // Ends the prepared state, because the next pass sets the bus layout again.
        plugin().releaseResources();
    }
}

TEST_F (HostedVst3, BypassPassesTheInputAndSilencesEverythingElse)
{
    prepareWith (bedAndStems());
    setNormalised ("Bypass", 1.0f);
    const auto programme = makeProgramme (8 * blockSize);
    const auto out = play (programme);

    for (int c = 0; c < 2; ++c)
    {
        // Adding the input at gain -1 leaves the difference, and a peak of exactly 0 means that
        // every sample came through unchanged.
        juce::AudioBuffer<float> difference (1, programme.getNumSamples());
        difference.copyFrom (0, 0, out, c, 0, programme.getNumSamples());
        difference.addFrom (0, 0, programme, c, 0, programme.getNumSamples(), -1.0f);
        EXPECT_EQ (difference.getMagnitude (0, 0, programme.getNumSamples()), 0.0f) << "channel " << c;
    }
    // Measured from the first sample, with no settling time, so bypass has to hold from the first
    // block. Channels 2 to 16 are the rest of the bed and all the stems.
    for (int c = 2; c < 17; ++c)
        EXPECT_EQ (peakOf (out, c), 0.0f) << "channel " << c;
}

TEST_F (HostedVst3, StateRoundTripsIntoAFreshInstance)
{
    const std::pair<const char*, float> changes[] { { "Separation", 0.834f }, { "Monitor", 1.0f }, { "Rear High Cut", 0.25f }, { "Exclude LFE from Bed", 0.0f }, { "LFE Phase", 0.75f }, { "Output Gain", 0.2f } };
    for (const auto& [name, value] : changes)
        setNormalised (name, value);

    // No block is played between the changes and the save, so the state has to hold values that no
    // audio block has delivered to the processor.
    juce::MemoryBlock state;
    plugin().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // The first instance stays loaded beside this one, since its parameters are the reference for
    // the comparison below.
    auto fresh = hvhost::loadVst3 (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;
    fresh.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto& before = plugin().getParameters();
    const auto& after = fresh.instance->getParameters();
    ASSERT_EQ (before.size(), after.size());
    // Stops at the table's 35 entries and so leaves out the bypass switch that the wrapper may
    // append.
    for (int i = 0; i < static_cast<int> (hostParameters.size()); ++i)
    {
        SCOPED_TRACE (hostParameters[static_cast<size_t> (i)].name);
        // The restored value is snapped to its interval (1 Hz is 5.6e-5 of the high-cut travel).
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1e-4f);
        EXPECT_EQ (after[i]->getCurrentValueAsText(), before[i]->getCurrentValueAsText());
    }
    // The comparisons above would also pass if no change had ever taken effect. Parameter 1 is
    // Monitor, whose default is "7.1.4 Bed", so this text proves that a changed value made the
    // trip.
    EXPECT_EQ (after[1]->getCurrentValueAsText(), "Binaural");
}
