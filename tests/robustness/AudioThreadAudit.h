#pragma once

#include <functional>
#include <string>

/** Counts what the audio thread must never do: allocate or free memory, take or wait on a
    lock, or enter the kernel. The test executable that links this replaces the allocation
    functions and interposes the locking calls of the C library (AuditedAllocationFunctions.cpp,
    AuditedLockFunctions.cpp), and traps system calls with a seccomp filter (SystemCallTrap.cpp).
    Only calls made on a thread inside an AuditWindow are counted, so the host-side work of a
    test (building buffers, setting parameters, preparing) stays out of the figures. */
namespace audit
{
struct Counts
{
    long allocations = 0;   // malloc, calloc, realloc, the aligned forms, operator new
    long deallocations = 0; // free, operator delete
    long locks = 0;         // mutex, read-write lock, spin lock and semaphore waits
    long systemCalls = 0;   // any entry into the kernel (needs the trap; see below)
    int firstSystemCall = -1;

    bool clean() const noexcept { return allocations == 0 && deallocations == 0 && locks == 0 && systemCalls == 0; }
    std::string describe() const;
};

/** The counts since the last reset, over every thread. */
Counts counts() noexcept;
void resetCounts() noexcept;

/** Marks the calls made on this thread during its lifetime as audio-thread calls. */
class AuditWindow
{
public:
    AuditWindow() noexcept;
    ~AuditWindow();
    AuditWindow (const AuditWindow&) = delete;
    AuditWindow& operator= (const AuditWindow&) = delete;
};

/** Runs `body` on a new thread that traps its own system calls (each one is counted when it
    is made inside an AuditWindow and then carried out as usual, so the thread works
    normally). `trapReport` says whether the trap could be installed and, if not, why: the
    kernel may refuse seccomp filters, and they cannot be used under valgrind. */
void runOnAudioThread (const std::function<void()>& body, std::string& trapReport);

// Called by the interposed functions.
bool insideWindow() noexcept;
void noteAllocation() noexcept;
void noteDeallocation() noexcept;
void noteLock() noexcept;
void noteSystemCall (int number) noexcept;
} // namespace audit
