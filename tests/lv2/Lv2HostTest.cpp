// The built LV2 bundle hosted by the framework's LV2 hosting (lilv inside): found by its URI,
// its ports and parameters as the host maps them, and audio through the bed and the stems.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
const juce::String uri { "https://brellwick.example/plugins/halvane-upmix" };

class HostedLv2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory that holds the bundle, as LV2_PATH would name it.
        const auto lv2Directory = juce::File (HALVANE_LV2_BUNDLE).getParentDirectory();
        format.searchPathsForPlugins (juce::FileSearchPath (lv2Directory.getFullPathName()), true, false);

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, uri);
        ASSERT_EQ (found.size(), 1) << "no plug-in " << uri << " under " << lv2Directory.getFullPathName();
        description = *found.getFirst();

        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "the host sees no parameter \"" << name << "\"";
        return nullptr;
    }

    juce::AudioBuffer<float> play (int numSamples)
    {
        const int channels = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        juce::AudioBuffer<float> output (instance->getTotalNumOutputChannels(), numSamples);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (5);

        for (int start = 0; start + blockSize <= numSamples; start += blockSize)
        {
            block.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                const float bass = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * static_cast<float> (start + i) / 48000.0f);
                block.setSample (0, i, bass + 0.15f * (random.nextFloat() * 2.0f - 1.0f));
                block.setSample (1, i, bass + 0.15f * (random.nextFloat() * 2.0f - 1.0f));
            }
            instance->processBlock (block, midi);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, blockSize);
        }
        return output;
    }

    juce::LV2PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F (HostedLv2, FindsTheProductByItsUri)
{
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.name, "Brellwick Halvane Upmix");
    EXPECT_EQ (description.manufacturerName, "BRELLWICK");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 17);
}

TEST_F (HostedLv2, ListsEveryParameter)
{
    juce::StringArray expected { "Preset", "Monitor", "Bypass", "Kill", "Output Gain", "Center Mode", "Drop VOX",
                                 "Downmix Compatibility", "Direct Width", "On-phase Vertical", "Off-phase Vertical",
                                 "Height Rear Level", "Rear High Cut", "Height High Cut", "Rear Level", "Surround Level",
                                 "Ambience Level", "Separation", "Transient Sensitivity", "Decorrelation", "LFE Mode",
                                 "LFE Low Pass", "LFE Slope", "LFE Gain", "LFE Phase", "Vertical LFE Exclude",
                                 "Downmix Include LFE", "Stem Mode", "Exclude Direct from Bed", "Exclude Ambience from Bed",
                                 "Exclude LFE from Bed", "Direct Stem Trim", "Ambience Stem Trim", "LFE Stem Trim", "Phase Lock" };
    // This host lists patch parameters by URI rather than in declaration order (the declared
    // order is checked in the bundle's data by the lilv test), and adds the wrapper's "enabled"
    // port as its own bypass switch.
    juce::StringArray names;
    for (auto* p : instance->getParameters())
        if (p != instance->getBypassParameter())
            names.add (p->getName (100));
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), expected.joinIntoString ("|"));
}

TEST_F (HostedLv2, SeesEachRangeInRealUnits)
{
    // LV2 carries a parameter's range but neither its value texts nor its skew: this host
    // prints plain numbers and maps its travel linearly.
    struct Case
    {
        const char* name;
        const char* bottom;
        const char* top;
    };
    for (const auto& c : { Case { "Output Gain", "-24", "12" }, Case { "Rear High Cut", "2000", "20000" }, Case { "LFE Low Pass", "40", "120" },
                           Case { "Ambience Level", "0", "150" }, Case { "LFE Phase", "-180", "180" } })
    {
        SCOPED_TRACE (c.name);
        auto* p = parameterNamed (c.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getText (0.0f, 100), c.bottom);
        EXPECT_EQ (p->getText (1.0f, 100), c.top);
    }
}

TEST_F (HostedLv2, PlaysTheProgrammeIntoStemsOrBedAsTheStemModeSays)
{
    // The stem buses are optional port groups, which the host leaves off until asked.
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 12);
    ASSERT_TRUE (instance->enableAllBuses());
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 17);
    instance->prepareToPlay (sampleRate, blockSize);
    const int settled = 4 * blockSize;

    // Every port is connected, so every stem bus is active: complementary objects empty the bed.
    const auto split = play (24 * blockSize);
    for (int c = 0; c < 12; ++c)
        EXPECT_LT (split.getMagnitude (c, settled, split.getNumSamples() - settled), 1e-4f) << "bed channel " << c;
    for (int c = 12; c < 17; ++c)
        EXPECT_GT (split.getMagnitude (c, settled, split.getNumSamples() - settled), 1e-2f) << "stem channel " << c;

    auto* stemMode = parameterNamed ("Stem Mode");
    ASSERT_NE (stemMode, nullptr);
    stemMode->setValueNotifyingHost (0.0f);
    const auto full = play (24 * blockSize);
    for (int c : { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 })
        EXPECT_GT (full.getMagnitude (c, settled, full.getNumSamples() - settled), 1e-3f) << "bed channel " << c;
    for (int c = 12; c < 17; ++c)
        EXPECT_EQ (full.getMagnitude (c, settled, full.getNumSamples() - settled), 0.0f) << "stem channel " << c;
}
