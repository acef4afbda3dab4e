/*
 * Keeps process-wide tallies of allocations, frees, locks and system calls, adding to them only
 * while the calling thread has an AuditWindow open. The window raises a thread-local depth that
 * the note functions test before they touch the shared atomics, so one thread's window never
 * counts another's calls. A test resets the tallies, runs its body through runOnAudioThread and
 * reads them after the join.
 */
#include "AudioThreadAudit.h"

#include "SystemCallTrap.h"

#include <atomic>
#include <thread>

namespace audit
{
namespace
{
// Plain atomics with constant initialisation: the allocation functions use them before
// main() and from any thread.
std::atomic<long> allocations { 0 }, deallocations { 0 }, locks { 0 }, systemCalls { 0 };
std::atomic<int> firstSystemCall { -1 };

// A plain thread-local int: initial-exec TLS in the executable, readable from the first
// malloc of every thread without allocating.
thread_local int windowDepth = 0;
} // namespace

std::string Counts::describe() const
{
    std::string text = std::to_string (allocations) + " allocations, " + std::to_string (deallocations) + " deallocations, "
        + std::to_string (locks) + " locks, " + std::to_string (systemCalls) + " system calls";
    if (firstSystemCall >= 0)
        text += " (the first: system call number " + std::to_string (firstSystemCall) + ")";
    return text;
}

Counts counts() noexcept
{
    // The loads are separate, so the figures belong together only once the audited threads have
    // stopped.
    Counts c;
    c.allocations = allocations.load();
    c.deallocations = deallocations.load();
    c.locks = locks.load();
    c.systemCalls = systemCalls.load();
    c.firstSystemCall = firstSystemCall.load();
    return c;
}

void resetCounts() noexcept
{
    allocations = 0;
    deallocations = 0;
    locks = 0;
    systemCalls = 0;
    firstSystemCall = -1;
}

// A depth rather than a flag, so closing an inner window leaves the outer one open.
AuditWindow::AuditWindow() noexcept { ++windowDepth; }
AuditWindow::~AuditWindow() { --windowDepth; }

bool insideWindow() noexcept { return windowDepth > 0; }

void noteAllocation() noexcept
{
    if (insideWindow())
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void noteDeallocation() noexcept
{
    if (insideWindow())
        deallocations.fetch_add (1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (insideWindow())
        locks.fetch_add (1, std::memory_order_relaxed);
}

void noteSystemCall (int number) noexcept
{
    if (! insideWindow())
        return;
    systemCalls.fetch_add (1, std::memory_order_relaxed);
    int none = -1;
    // Succeeds only while the value is still -1, so later calls cannot replace the first number.
    firstSystemCall.compare_exchange_strong (none, number);
}

void runOnAudioThread (const std::function<void()>& body, std::string& trapReport)
{
    std::thread audioThread ([&] {
        // Installed from inside the new thread, ahead of the body, because the trap covers the
        // thread that installs it.
        trapReport = installSystemCallTrap();
        body();
    });
    audioThread.join();
}
} // namespace audit
