// The audit itself: it must see an allocation, a lock and a system call made inside its
// window, and nothing made outside it, or the real-time safety figures would prove nothing.
#include "AudioThreadAudit.h"
#include "TestNames.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
void* volatile sink = nullptr; // keeps the compiler from eliding an allocation
std::mutex standardMutex;
juce::CriticalSection criticalSection;

struct AuditCase
{
    const char* name;
    void (*action)();
    long audit::Counts::*expectedCounter;
};

const AuditCase auditCases[] {
    { "operator new and delete", [] {
         sink = new int[64];
         delete[] static_cast<int*> (sink);
     },
      &audit::Counts::allocations },
    { "malloc and free", [] {
         sink = std::malloc (48);
         std::free (sink);
     },
      &audit::Counts::allocations },
    { "a growing juce::Array", [] {
         juce::Array<float> values;
         values.add (1.0f);
         sink = values.getRawDataPointer();
     },
      &audit::Counts::allocations },
    { "std::mutex", [] { const std::lock_guard<std::mutex> lock (standardMutex); }, &audit::Counts::locks },
    { "juce::CriticalSection", [] { const juce::ScopedLock lock (criticalSection); }, &audit::Counts::locks },
    { "yielding to the scheduler", [] { std::this_thread::yield(); }, &audit::Counts::systemCalls },
    { "juce::Thread::sleep", [] { juce::Thread::sleep (1); }, &audit::Counts::systemCalls },
};

class AudioThreadAudit : public ::testing::TestWithParam<AuditCase>
{
};
} // namespace

TEST_P (AudioThreadAudit, CountsWhatIsDoneInsideTheWindow)
{
    const auto& c = GetParam();
    std::string trap;
    audit::resetCounts();
    audit::runOnAudioThread ([&] {
        const audit::AuditWindow window;
        c.action();
    },
                             trap);
    const auto counts = audit::counts();

    if (c.expectedCounter == &audit::Counts::systemCalls && trap != "installed")
        GTEST_SKIP() << "system call trap " << trap;
    EXPECT_GT (counts.*c.expectedCounter, 0) << c.name << ": " << counts.describe();
}

TEST_P (AudioThreadAudit, CountsNothingOutsideTheWindowNorOnOtherThreads)
{
    const auto& c = GetParam();
    std::atomic<int> stage { 0 };
    std::thread other ([&] {
        while (stage.load() != 1)
        {
        }
        c.action();
        stage = 2;
    });

    audit::resetCounts();
    {
        const audit::AuditWindow window; // open on this thread while the other one acts
        stage = 1;
        while (stage.load() != 2)
        {
        }
    }
    other.join();

    std::string trap;
    audit::runOnAudioThread ([&] { c.action(); }, trap); // the audited thread, no window open
    EXPECT_TRUE (audit::counts().clean()) << c.name << ": " << audit::counts().describe();
}

INSTANTIATE_TEST_SUITE_P (Actions, AudioThreadAudit, ::testing::ValuesIn (auditCases), caseName<AuditCase>);
