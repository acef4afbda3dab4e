#pragma once

#include <string>

namespace audit
{
/** Installs, on the calling thread only, a seccomp filter under which every system call
    raises SIGSYS. The handler notes the call (audit::noteSystemCall, which counts it only
    inside an AuditWindow) and then makes it itself through a stub that the filter lets
    through, so the thread behaves exactly as before. Returns "installed", or why not. */
std::string installSystemCallTrap();
} // namespace audit
