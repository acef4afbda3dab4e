#include "renderer/render/Interrupt.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace hvup::render
{
namespace
{
std::atomic<bool> signalled { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The handler has C linkage, as the C library calls it; declared first, as any extern function is.
extern "C" void onSignal (int);
extern "C" void onSignal (int)
{
    signalled.store (true);
}
} // namespace

void installInterruptHandlers()
{
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

bool interrupted() noexcept
{
    return signalled.load (std::memory_order_relaxed);
}
} // namespace hvup::render
