// The audio thread runs blocks without pause while the message thread reads the published
// meters, ticks the preset watcher and switches slots, and a host thread saves and restores
// the state. Under ThreadSanitizer these show any access that is not properly shared; in any
// build they check that every side still sees what it should.
#include "AudioThreadRunner.h"
#include "HostSupport.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int rounds = 500;

float raw (BrellwickHalvaneUpmixProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

/** What the editor does on its refresh tick: loads every published field, one at a time.
    Returns the name of the first field outside what it can hold, or an empty string. */
std::string readMetersAsTheEditorDoes (const PublishedMeters& m)
{
    std::string implausible;
    auto within = [&implausible] (const char* name, float x, float low, float high) {
        if (implausible.empty() && ! (x >= low && x <= high))
            implausible = std::string (name) + " = " + std::to_string (x);
    };
    for (auto& x : m.inputPeakDb)
        within ("inputPeakDb", x.load(), -240.0f, 40.0f);
    for (auto& x : m.bedPeakDb)
        within ("bedPeakDb", x.load(), -240.0f, 40.0f);
    for (auto& x : m.bedRmsDb)
        within ("bedRmsDb", x.load(), -240.0f, 40.0f);
    for (auto& x : m.stemPeakDb)
        within ("stemPeakDb", x.load(), -240.0f, 40.0f);
    within ("lfePeakDb", m.lfePeakDb.load(), -240.0f, 40.0f);
    within ("bedMaxPeakDb", m.bedMaxPeakDb.load(), -240.0f, 40.0f);
    within ("ituMatchPercent", m.ituMatchPercent.load(), 0.0f, 100.0f);
    within ("foldMatchPercent", m.foldMatchPercent.load(), 0.0f, 100.0f);
    within ("frontCorrelation", m.frontCorrelation.load(), -1.0f, 1.0f);
    within ("monoCompatibility", m.monoCompatibility.load(), -1.0f, 1.0f);
    within ("unityResidualDb", m.unityResidualDb.load(), -240.0f, 40.0f);
    within ("phaseLockReductionDb", m.phaseLockReductionDb.load(), -10.0f, 0.0f);
    within ("heightRatioDb", m.heightRatioDb.load(), -240.0f, 240.0f);
    within ("downmixErrorDb", m.downmixErrorDb.load(), -240.0f, 240.0f);
    within ("bus flags", m.directBusActive.load() && m.ambienceBusActive.load() && m.lfeBusActive.load() ? 1.0f : 0.0f, 1.0f, 1.0f);
    within ("latencySamples", static_cast<float> (m.latencySamples.load()), 0.0f, 0.0f);
    within ("sampleRate", static_cast<float> (m.sampleRate.load()), 48000.0f, 48000.0f);
    juce::ignoreUnused (m.qcPass.load(), m.phaseLockEngaged.load(), m.inputClip.load(), m.outputClip.load(), m.monitorActive.load(),
                        m.directExcluded.load(), m.ambienceExcluded.load(), m.lfeExcluded.load());
    return implausible;
}

/** A state saved from an instance whose parameters were all set at random. */
juce::MemoryBlock randomState (int seed)
{
    BrellwickHalvaneUpmixProcessor other;
    juce::Random random (seed);
    host::randomiseEveryParameter (other, random);
    host::setPlain (other, hvup::ids::bypass, 0.0f);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    return state;
}

class AudioThreadConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(), true, true, true));
        ASSERT_NE (processor, nullptr);
        host::prepare (*processor, 48000.0, AudioThreadRunner::blockSize);
    }

    /** One preset chosen and applied by the watcher's tick; false if it did not land. */
    bool choosePreset (int index)
    {
        host::setPlain (*processor, hvup::ids::preset, static_cast<float> (index));
        processor->timerCallback();
        const auto& preset = hvup::factoryPresets[static_cast<size_t> (index - 1)];
        return raw (*processor, hvup::ids::separation) == preset.separation
            && raw (*processor, hvup::ids::centerMode) == static_cast<float> (preset.centerMode)
            && raw (*processor, hvup::ids::rearHighCut) == preset.rearHighCutHz
            && raw (*processor, hvup::ids::lfeSlope) == (preset.lfeSlope == hvup::engine::LfeSlope::dB24 ? 1.0f : 0.0f);
    }

    /** A, edit, B, edit, back to A, copy A over B: false if a slot did not hold its value. */
    bool switchSlots (int round)
    {
        const float a = static_cast<float> (round % 100), b = static_cast<float> (99 - round % 100);
        processor->selectSlot (0);
        host::setPlain (*processor, hvup::ids::directWidth, a);
        processor->selectSlot (1);
        host::setPlain (*processor, hvup::ids::directWidth, b);
        processor->selectSlot (0);
        const bool recalledA = raw (*processor, hvup::ids::directWidth) == a;
        processor->copyActiveToOther();
        processor->selectSlot (1);
        const bool copiedA = raw (*processor, hvup::ids::directWidth) == a;
        processor->selectSlot (0);
        return recalledA && copiedA;
    }

    std::unique_ptr<BrellwickHalvaneUpmixProcessor> processor;
};
} // namespace

TEST_F (AudioThreadConcurrency, TheEditorReadsThePublishedMetersWhileBlocksRun)
{
    const AudioThreadRunner audio (*processor);
    audio.waitForBlocks (1); // the bus flags are published from the first block on
    std::string implausible;
    for (int reads = 0; reads < 20 * rounds || audio.blocksProcessed() < rounds; ++reads)
        if (implausible.empty())
            implausible = readMetersAsTheEditorDoes (processor->getPublishedMeters());

    EXPECT_EQ (implausible, "");
    EXPECT_TRUE (audio.outputFinite());
}

TEST_F (AudioThreadConcurrency, ThePresetWatcherAppliesPresetsWhileBlocksRun)
{
    const AudioThreadRunner audio (*processor);
    int applied = 0;
    for (int round = 0; round < rounds; ++round)
    {
        applied += choosePreset (1 + round % hvup::numFactoryPresets) ? 1 : 0;
        audio.waitForBlocks (1);
    }
    EXPECT_EQ (applied, rounds);
    EXPECT_TRUE (audio.outputFinite());
}

TEST_F (AudioThreadConcurrency, SlotsSwitchAndCopyWhileBlocksRun)
{
    const AudioThreadRunner audio (*processor);
    int held = 0;
    for (int round = 0; round < rounds; ++round)
    {
        held += switchSlots (round) ? 1 : 0;
        audio.waitForBlocks (1);
    }
    EXPECT_EQ (held, rounds);
    EXPECT_TRUE (audio.outputFinite());
}

TEST_F (AudioThreadConcurrency, TheHostSavesAndRestoresOnItsOwnThreadWhileEverythingElseRuns)
{
    const juce::MemoryBlock states[] { randomState (1), randomState (2) };
    {
        const AudioThreadRunner audio (*processor);
        std::atomic<int> savedEmpty { 0 };
        std::thread hostThread ([&] {
            for (int round = 0; round < rounds; ++round)
            {
                juce::MemoryBlock saved;
                processor->getStateInformation (saved);
                savedEmpty += saved.getSize() == 0 ? 1 : 0;
                const auto& state = states[round % 2];
                processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            }
        });

        // Meanwhile the message thread: the editor's tick, its view switch, the watcher, the slot buttons.
        for (int round = 0; round < rounds; ++round)
        {
            readMetersAsTheEditorDoes (processor->getPublishedMeters());
            processor->uiExpanded = (round % 2 == 0);
            host::setPlain (*processor, hvup::ids::preset, static_cast<float> (round % 11));
            processor->timerCallback();
            processor->selectSlot (round % 2);
            if (round % 7 == 0)
                processor->copyActiveToOther();
        }
        hostThread.join();
        EXPECT_EQ (savedEmpty.load(), 0);
        EXPECT_TRUE (audio.outputFinite());

        // With the audio still running, a restore brings back exactly what was saved.
        processor->setStateInformation (states[0].getData(), static_cast<int> (states[0].getSize()));
        audio.waitForBlocks (2);
    }

    BrellwickHalvaneUpmixProcessor expected;
    expected.setStateInformation (states[0].getData(), static_cast<int> (states[0].getSize()));
    for (auto* parameter : expected.getParameters())
    {
        const auto id = host::parameterId (*parameter);
        EXPECT_EQ (processor->getParameterTree().getParameter (id)->getValue(), parameter->getValue()) << id;
    }
    // The engine follows the restored parameters from the next block on.
    EXPECT_EQ (processor->getEngine().settings().separation, expected.getEngine().settings().separation);
    EXPECT_EQ (processor->getEngine().settings().monitor, expected.getEngine().settings().monitor);
}
