#include "SystemCallTrap.h"

#include "AudioThreadAudit.h"

#if defined(__linux__) && defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

// The one place allowed to enter the kernel once the trap is on: the SIGSYS handler makes
// every trapped call again through here. The filter recognises it by the address of the
// instruction that follows its `syscall`.
extern "C" long halvane_audit_raw_syscall (long number, long a1, long a2, long a3, long a4, long a5, long a6);
extern "C" const char halvane_audit_raw_syscall_return[];

asm(R"(
    .text
    .globl halvane_audit_raw_syscall
    .type halvane_audit_raw_syscall, @function
halvane_audit_raw_syscall:
    movq %rdi, %rax
    movq %rsi, %rdi
    movq %rdx, %rsi
    movq %rcx, %rdx
    movq %r8, %r10
    movq %r9, %r8
    movq 8(%rsp), %r9
    syscall
    .globl halvane_audit_raw_syscall_return
halvane_audit_raw_syscall_return:
    ret
    .size halvane_audit_raw_syscall, .-halvane_audit_raw_syscall
)");

namespace audit
{
namespace
{
constexpr uint64_t signalBit (int signal) { return uint64_t { 1 } << (signal - 1); }

/** rt_sigprocmask cannot be made from inside the handler: the mask in force when the handler
    returns is the one saved in its context, so the change is made there. SIGSYS itself is
    never blocked, or the next trapped call would kill the process. */
long emulateSignalMask (ucontext_t& context, long how, const uint64_t* newMask, uint64_t* oldMask)
{
    uint64_t mask = 0;
    std::memcpy (&mask, &context.uc_sigmask, sizeof mask);

    if (oldMask != nullptr)
        *oldMask = mask;

    if (newMask != nullptr)
    {
        switch (how)
        {
            case SIG_BLOCK: mask |= *newMask; break;
            case SIG_UNBLOCK: mask &= ~*newMask; break;
            case SIG_SETMASK: mask = *newMask; break;
            default: return -EINVAL;
        }
        mask &= ~(signalBit (SIGKILL) | signalBit (SIGSTOP) | signalBit (SIGSYS));
        std::memcpy (&context.uc_sigmask, &mask, sizeof mask);
    }
    return 0;
}

void onTrappedSystemCall (int, siginfo_t* info, void* rawContext)
{
    auto& context = *static_cast<ucontext_t*> (rawContext);
    auto& r = context.uc_mcontext.gregs;
    const int number = info->si_syscall;
    const int savedErrno = errno;

    noteSystemCall (number);

    if (number == SYS_rt_sigprocmask)
        r[REG_RAX] = emulateSignalMask (context, r[REG_RDI], reinterpret_cast<const uint64_t*> (r[REG_RSI]),
                                        reinterpret_cast<uint64_t*> (r[REG_RDX]));
    else
        r[REG_RAX] = halvane_audit_raw_syscall (number, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);

    errno = savedErrno;
}

std::vector<sock_filter> makeFilter()
{
    const auto stub = reinterpret_cast<uint64_t> (halvane_audit_raw_syscall_return);

    // Let through what cannot be made again from a handler: returning from the handler
    // itself, ending the thread or process, and starting a thread (whose child would start
    // inside the handler's frame).
    const uint32_t passThrough[] { SYS_rt_sigreturn, SYS_exit, SYS_exit_group, SYS_clone, SYS_clone3, SYS_fork, SYS_vfork };
    const auto n = static_cast<uint8_t> (std::size (passThrough));

    std::vector<sock_filter> program {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, instruction_pointer)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t> (stub), 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, instruction_pointer) + 4),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t> (stub >> 32), 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
    };
    for (uint8_t i = 0; i < n; ++i)
        program.push_back (BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, passThrough[i], static_cast<uint8_t> (n - i), 0));
    program.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    program.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}
} // namespace

std::string installSystemCallTrap()
{
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND)
        return "not installed: valgrind runs the program's system calls itself";
#endif

    struct sigaction action
    {};
    action.sa_sigaction = onTrappedSystemCall;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    if (sigaction (SIGSYS, &action, nullptr) != 0)
        return std::string ("not installed: sigaction: ") + std::strerror (errno);

    auto program = makeFilter();
    sock_fprog filter {};
    filter.len = static_cast<unsigned short> (program.size());
    filter.filter = program.data();

    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string ("not installed: no_new_privs: ") + std::strerror (errno);
    if (syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
        return std::string ("not installed: seccomp: ") + std::strerror (errno);
    return "installed";
}
} // namespace audit

#else

namespace audit
{
std::string installSystemCallTrap()
{
    return "not installed: the trap is written for x86-64 Linux";
}
} // namespace audit

#endif
