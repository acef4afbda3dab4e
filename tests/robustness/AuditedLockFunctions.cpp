// Interposes the C library's locking and waiting calls in this test executable: each one
// counts itself (audio-thread calls only, see AudioThreadAudit.h) and then calls the next
// definition (the C library's, or a sanitizer's). Code that locks through std::mutex,
// std::shared_mutex, std::condition_variable (whose wait takes its mutex first) or
// juce::CriticalSection arrives here. Waiting on a futex directly (atomic waits, spinning
// with a yield) is caught by the system call trap instead.
#include "AudioThreadAudit.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <ctime>

namespace
{
template <typename Function>
Function next (const char* name)
{
    // The C library's locks are looked up once, on first use; dlsym takes its own lock
    // through an internal path that does not come back here.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// The C library promises that its locks throw nothing; the semaphore waits are cancellation
// points and carry no such promise, so each replacement repeats its declaration's.
#define HALVANE_AUDITED_CALL(returnType, name, parameters, arguments, exceptions)   \
    extern "C" returnType name parameters exceptions                                \
    {                                                                               \
        audit::noteLock();                                                          \
        static const auto nextDefinition = next<returnType (*) parameters> (#name); \
        return nextDefinition arguments;                                            \
    }
#define HALVANE_AUDITED_LOCK(returnType, name, parameters, arguments) \
    HALVANE_AUDITED_CALL (returnType, name, parameters, arguments, noexcept)
#define HALVANE_AUDITED_WAIT(returnType, name, parameters, arguments) \
    HALVANE_AUDITED_CALL (returnType, name, parameters, arguments, )

HALVANE_AUDITED_LOCK (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
HALVANE_AUDITED_LOCK (int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
HALVANE_AUDITED_LOCK (int, pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t))
HALVANE_AUDITED_LOCK (int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t), (m, c, t))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
HALVANE_AUDITED_LOCK (int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
HALVANE_AUDITED_LOCK (int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
HALVANE_AUDITED_LOCK (int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
HALVANE_AUDITED_WAIT (int, sem_wait, (sem_t * s), (s))
HALVANE_AUDITED_LOCK (int, sem_trywait, (sem_t * s), (s))
HALVANE_AUDITED_WAIT (int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
