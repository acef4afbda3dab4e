// A host saving and restoring on its own thread while the editor switches and copies slots,
// the preset watcher ticks and blocks are processed. Run under ThreadSanitizer these show
// any unguarded access; in any build they check that every saved block is whole.
#include "ParameterEventLog.h"
#include "ProcessorHarness.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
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
/** A host whose parameter listener takes the host's own lock: the lock its state thread holds
    while it asks for the state. With `handOver` set, the first change it hears waits (up to a
    few seconds) until the state thread holds that lock, so that the two meet mid-recall. */
class LockingHost : private juce::AudioProcessorListener
{
public:
    explicit LockingHost (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~LockingHost() override { processor.removeListener (this); }

    std::recursive_mutex hostLock;
    std::atomic<int> eventsHeard { 0 };
    std::atomic<bool> handOver { false }, changeArrived { false }, stateThreadHoldsLock { false };

private:
    void hear()
    {
        if (handOver.exchange (false))
        {
            changeArrived = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (! stateThreadHoldsLock && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        const std::lock_guard<std::recursive_mutex> lock (hostLock);
        ++eventsHeard;
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { hear(); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { hear(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { hear(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

/** Runs `work` and fails the whole run if it has not finished in time: a deadlock cannot be
    recovered from, and must not hang the suite. */
void finishesInTime (const char* what, std::function<void()> work)
{
    auto done = std::async (std::launch::async, std::move (work));
    if (done.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        std::fprintf (stderr, "deadlock: %s\n", what);
        std::_Exit (1);
    }
    done.get();
}
} // namespace

TEST (StateConcurrency, AHostThatLocksInItsListenerNeverDeadlocksWithSlotsAndPresets)
{
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
    params.setPlain ("separation", 70.0f);
    processor.selectSlot (1);
    params.setPlain ("separation", 30.0f);
    params.setPlain ("centerMode", 2.0f);
    LockingHost host (processor);

    // The state thread takes its lock and asks for the state just as a recall tells the host
    // of its first change.
    finishesInTime ("a save meets a slot recall", [&] {
        host.handOver = true;
        std::thread stateThread ([&] {
            while (! host.changeArrived)
                std::this_thread::yield();
            const std::lock_guard<std::recursive_mutex> lock (host.hostLock);
            host.stateThreadHoldsLock = true;
            (void) saved (processor);
        });
        processor.selectSlot (0);
        stateThread.join();
    });

    // Then saves race slot switches, copies and presets, many times. (Restores stay out of
    // this host: the framework tells the host of each restored value from inside its own tree
    // lock, the lock a save takes, so a host that took its lock in the listener and saved under
    // it would meet that order inverted. Restores racing the slots are exercised below.)
    std::vector<juce::MemoryBlock> savedOnHostThread;
    finishesInTime ("saves race slots, copies and presets", [&] {
        std::atomic<int> gate { 2 };
        Racer editor (gate, [&] (int i) {
            if (i % 4 == 2)
                processor.copyActiveToOther();
            else if (i % 4 == 3)
                processor.applyFactoryPreset (1 + (i / 4) % 10);
            else
                processor.selectSlot (i % 2);
        });
        Racer hostThread (gate, [&] (int) {
            const std::lock_guard<std::recursive_mutex> lock (host.hostLock);
            savedOnHostThread.push_back (saved (processor));
        });
    });

    EXPECT_GT (host.eventsHeard.load(), 0);
    for (const auto& block : savedOnHostThread)
        expectWhole (block);
}

TEST (StateConcurrency, AStateSavedWhileARecallIsUnderWayShowsTheRecalledSlotWhole)
{
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
    params.setPlain ("separation", 70.0f);
    params.setPlain ("directWidth", 10.0f);
    processor.selectSlot (1);
    params.setPlain ("separation", 30.0f);
    params.setPlain ("directWidth", 90.0f);

    /** Saves the state when it hears the first change of the recall, before the rest arrive. */
    struct SavingHost : private juce::AudioProcessorListener
    {
        explicit SavingHost (juce::AudioProcessor& p)
            : processor (p)
        {
            processor.addListener (this);
        }
        ~SavingHost() override { processor.removeListener (this); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            if (block.getSize() == 0)
                block = saved (processor);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::AudioProcessor& processor;
        juce::MemoryBlock block;
    } host (processor);

    processor.selectSlot (0);
    ASSERT_GT (host.block.getSize(), 0u);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (host.block).c_str()));
    ASSERT_NE (xml, nullptr);
    auto valueOf = [&xml] (const char* id) {
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getDoubleAttribute ("value");
        return -1.0;
    };
    EXPECT_FLOAT_EQ ((float) valueOf ("separation"), 70.0f);
    EXPECT_FLOAT_EQ ((float) valueOf ("directWidth"), 10.0f);

    const auto* ab = xml->getChildByName ("AB");
    ASSERT_NE (ab, nullptr);
    EXPECT_EQ (ab->getIntAttribute ("active"), 0);
    const auto* slotA = ab->getChildElement (0);
    const auto* slotB = ab->getChildElement (1);
    ASSERT_TRUE (slotA != nullptr && slotB != nullptr);
    EXPECT_FLOAT_EQ ((float) slotA->getDoubleAttribute ("separation"), params["separation"].convertTo0to1 (70.0f));
    EXPECT_FLOAT_EQ ((float) slotA->getDoubleAttribute ("directWidth"), params["directWidth"].convertTo0to1 (10.0f));
    EXPECT_FLOAT_EQ ((float) slotB->getDoubleAttribute ("separation"), params["separation"].convertTo0to1 (30.0f));
    EXPECT_FLOAT_EQ ((float) slotB->getDoubleAttribute ("directWidth"), params["directWidth"].convertTo0to1 (90.0f));
}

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
