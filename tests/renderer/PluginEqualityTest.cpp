// A file rendered by halvane-upmix equals what the plug-in produces in a host: the built
// VST3 bundle is loaded through the framework's VST3 hosting, given the same settings through
// its host parameters, played the same programme in the same blocks, and compared sample
// for sample with the file as ffmpeg decodes it.
#include "ExternalTools.h"
#include "HostedPlugin.h"
#include "support/BassAndNoiseProgramme.h"
#include "renderer/output/ExtensibleWavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace rendertest;

namespace
{
using Set = juce::AudioChannelSet;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;    // the renderer's block size at 48 kHz
constexpr int numSamples = 72000; // ends in a partial block

juce::File builtBundle()
{
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return juce::File (HALVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** The file channels of the 7.1.4 bed, by the bus channel type that feeds each. */
const Set::ChannelType fileOrder[] { Set::left, Set::right, Set::centre, Set::LFE,
                                     Set::leftSurroundRear, Set::rightSurroundRear, Set::leftSurroundSide, Set::rightSurroundSide,
                                     Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight };

juce::AudioBuffer<float> makeProgramme (int numChannels)
{
    return testsupport::bassAndNoiseProgramme (numChannels, numSamples, sampleRate, 45.0f, 31);
}

struct Case
{
    const char* name;
    int inputChannels;
    bool stems;
    std::vector<std::pair<const char*, const char*>> settings;     // ID and value on the command line
    std::vector<std::pair<const char*, const char*>> hostSettings; // the same as a host sets them: parameter name and text
};

class PluginEquality : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/renderer-vst3-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { runShell ("rm -rf " + quote (folder)); }

    std::string writeInput (const juce::AudioBuffer<float>& programme)
    {
        const auto file = folder + "/in.wav";
        hvup::render::ExtensibleWavWriter writer;
        EXPECT_TRUE (writer.open (file, { 48000, programme.getNumChannels(), programme.getNumChannels() == 1 ? 0x4u : 0x3u, hvup::render::SampleFormat::float32 }));
        EXPECT_TRUE (writer.write (programme.getArrayOfReadPointers(), programme.getNumSamples()));
        EXPECT_TRUE (writer.finish()) << writer.error();
        return file;
    }

    /** Plays the programme through the hosted plug-in; returns every output channel of the host buffer. */
    juce::AudioBuffer<float> playHosted (juce::AudioPluginInstance& plugin, const Case& c, const juce::AudioBuffer<float>& programme)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.inputChannels == 1 ? Set::mono() : Set::stereo());
        layout.outputBuses.add (Set::create7point1point4());
        layout.outputBuses.add (c.stems ? Set::stereo() : Set::disabled());
        layout.outputBuses.add (c.stems ? Set::stereo() : Set::disabled());
        layout.outputBuses.add (c.stems ? Set::mono() : Set::disabled());
        EXPECT_TRUE (plugin.setBusesLayout (layout));

        for (const auto& [name, text] : c.hostSettings)
        {
            juce::AudioProcessorParameter* parameter = nullptr;
            for (auto* p : plugin.getParameters())
                if (p->getName (100) == name)
                    parameter = p;
            EXPECT_NE (parameter, nullptr) << name;
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        // The host hands parameter changes over with the next block; a silent block delivers
        // them, and a fresh start (as when a session is opened) begins playback from rest.
        plugin.prepareToPlay (sampleRate, blockSize);
        block.clear();
        plugin.processBlock (block, midi);
        plugin.releaseResources();
        plugin.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> output (plugin.getTotalNumOutputChannels(), numSamples);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, n);
            for (int ch = 0; ch < plugin.getTotalNumInputChannels(); ++ch)
                view.copyFrom (ch, 0, programme, ch, start, n);
            plugin.processBlock (view, midi);
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                output.copyFrom (ch, start, view, ch, 0, n);
        }
        return output;
    }

    static float largestDifference (const std::vector<float>& file, const float* hosted)
    {
        float largest = 0.0f;
        for (size_t i = 0; i < file.size(); ++i)
            largest = std::max (largest, std::abs (file[i] - hosted[i]));
        return largest;
    }

    std::string folder;
};
} // namespace

TEST_F (PluginEquality, TheRenderedFileEqualsTheHostedPluginsOutput)
{
    const std::vector<Case> cases {
        { "defaults", 2, false, {}, {} },
        { "own settings",
          2,
          false,
          { { "centerMode", "Discrete" }, { "separation", "55" }, { "lfePhase", "90" }, { "compatibility", "Exact" }, { "rearHighCut", "9000" } },
          { { "Center Mode", "Discrete" }, { "Separation", "55" }, { "LFE Phase", "90" }, { "Downmix Compatibility", "Exact" }, { "Rear High Cut", "9000" } } },
        { "stems", 2, true, { { "lfeMode", "Parallel Send" }, { "auxDirectTrim", "-6" } }, { { "LFE Mode", "Parallel Send" }, { "Direct Stem Trim", "-6" } } },
        { "mono input", 1, false, { { "directWidth", "80" } }, { { "Direct Width", "80" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto programme = makeProgramme (c.inputChannels);
        const auto input = writeInput (programme);

        std::string arguments = quote (input) + " -o " + quote (folder + "/bed.wav") + " --force --bits 32f";
        if (c.stems)
            arguments += " --stems";
        for (const auto& [id, value] : c.settings)
            arguments += " --set " + quote (std::string (id) + "=" + value);
        const auto run = runShell (quote (HALVANE_UPMIX_PROGRAM) + " " + arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        auto loaded = hvhost::loadVst3 (builtBundle(), sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        auto& plugin = *loaded.instance;
        const auto hosted = playHosted (plugin, c, programme);

        const auto bed = decodeWithFfmpeg (folder + "/bed.wav", 12);
        ASSERT_EQ (bed.size(), 12u);
        const auto bedLayout = plugin.getChannelLayoutOfBus (false, 0);
        int channelsWithSignal = 0;
        for (int k = 0; k < 12; ++k)
        {
            const int channel = plugin.getChannelIndexInProcessBlockBuffer (false, 0, bedLayout.getChannelIndexForType (fileOrder[k]));
            ASSERT_EQ (bed[static_cast<size_t> (k)].size(), static_cast<size_t> (numSamples));
            channelsWithSignal += energy (bed[static_cast<size_t> (k)]) > 0.0 ? 1 : 0;
            EXPECT_EQ (largestDifference (bed[static_cast<size_t> (k)], hosted.getReadPointer (channel)), 0.0f) << "file channel " << k;
        }
        // Without stems the comparison has a whole bed of signal to go by (with every stem
        // moved out, what is left in the bed may rightly be silence).
        if (! c.stems)
        {
            EXPECT_GE (channelsWithSignal, 10);
        }

        if (c.stems)
        {
            const std::pair<const char*, int> stems[] { { "bed-direct.wav", 1 }, { "bed-ambience.wav", 2 }, { "bed-lfe.wav", 3 } };
            for (const auto& [file, bus] : stems)
            {
                const int channels = plugin.getChannelCountOfBus (false, bus);
                const auto decoded = decodeWithFfmpeg (folder + "/" + file, channels);
                ASSERT_EQ (decoded.size(), static_cast<size_t> (channels)) << file;
                for (int ch = 0; ch < channels; ++ch)
                {
                    EXPECT_GT (energy (decoded[static_cast<size_t> (ch)]), 0.0) << file;
                    EXPECT_EQ (largestDifference (decoded[static_cast<size_t> (ch)], hosted.getReadPointer (plugin.getChannelIndexInProcessBlockBuffer (false, bus, ch))), 0.0f)
                        << file << " channel " << ch;
                }
            }
        }
    }
}
