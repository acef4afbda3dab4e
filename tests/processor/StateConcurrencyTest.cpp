// A host saving and restoring on its own thread while the editor switches and copies slots,
// the preset watcher ticks and blocks are processed. Run under ThreadSanitizer these show
// any unguarded access; in any build they check that every saved block is whole.
#include "ParameterEventLog.h"
#include "ProcessorHarness.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace stateblocks;

namespace
{
constexpr int rounds = 300;

/** Runs `work` on its own thread `rounds` times, starting together with the others. */
class Racer
{
public:
    Racer (std::atomic<int>& gate, std::function<void (int)> work)
        : thread ([&gate, work] {
              gate.fetch_sub (1);
              while (gate.load() > 0)
                  std::this_thread::yield();
              for (int i = 0; i < rounds; ++i)
                  work (i);
          })
    {
    }
    ~Racer() { thread.join(); }

private:
    std::thread thread;
};

/** A saved block is whole: it parses, and "AB" holds two slots of which the active one is
    valid and complete. */
void expectWhole (const juce::MemoryBlock& block)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (block).c_str()));
    ASSERT_NE (xml, nullptr);
    const auto* ab = xml->getChildByName ("AB");
    ASSERT_NE (ab, nullptr);
    ASSERT_EQ (ab->getNumChildElements(), 2);
    const auto* active = ab->getChildElement (ab->getIntAttribute ("active"));
    EXPECT_EQ (active->getIntAttribute ("valid"), 1);
    EXPECT_EQ (active->getNumAttributes(), 2 + 34);
}
} // namespace

TEST (StateConcurrency, HostStateCallsRaceTheEditorsSlotButtons)
{
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
    params.setPlain ("separation", 70.0f);
    processor.selectSlot (1);
    params.setPlain ("separation", 30.0f);
    const auto restorable = saved (processor);

    std::atomic<int> gate { 3 };
    std::vector<juce::MemoryBlock> savedOnHostThread;
    {
        Racer editor (gate, [&] (int i) {
            if (i % 3 == 2)
                processor.copyActiveToOther();
            else
                processor.selectSlot (i % 2);
            processor.uiExpanded = (i % 2) == 0;
        });
        Racer host (gate, [&] (int i) {
            if (i % 2 == 0)
                savedOnHostThread.push_back (saved (processor));
            else
                restore (processor, restorable);
        });
        Racer automation (gate, [&] (int i) {
            params.setPlain ("preset", static_cast<float> (i % 11));
            processor.timerCallback();
            (void) processor.getActiveSlot();
        });
    }

    for (const auto& block : savedOnHostThread)
        expectWhole (block);
    expectWhole (saved (processor));
}

TEST (StateConcurrency, RestoresOnTheHostThreadRaceTheAudioThread)
{
    ProcessorHarness harness;
    harness.prepare (48000.0, 256);
    auto& processor = *harness.processor;
    const auto programme = makeProgramme (2, 256);

    std::vector<juce::MemoryBlock> states;
    for (float separation : { 10.0f, 90.0f })
    {
        ParameterAccess { processor }.setPlain ("separation", separation);
        states.push_back (saved (processor));
    }

    std::atomic<int> gate { 2 };
    {
        Racer audio (gate, [&] (int) { harness.render (programme, 256); });
        Racer host (gate, [&] (int i) { restore (processor, states[static_cast<size_t> (i % 2)]); });
    }

    // The last restore set 90; the next block hands it to the engine.
    harness.render (programme, 256);
    EXPECT_EQ (processor.getEngine().settings().separation, 90.0f);
}
