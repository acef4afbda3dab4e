// Replaces the C allocation functions and the global operator new and delete of this test
// executable. Each counts itself (audio-thread calls only, see AudioThreadAudit.h) and then
// hands over to the next definition in the link order: the C library's, or a sanitizer's,
// or valgrind's, so the program allocates exactly as it would without these.
#include "AudioThreadAudit.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
using MallocFunction = void* (*) (size_t);
using CallocFunction = void* (*) (size_t, size_t);
using ReallocFunction = void* (*) (void*, size_t);
using FreeFunction = void (*) (void*);
using MemalignFunction = void* (*) (size_t, size_t);
using PosixMemalignFunction = int (*) (void**, size_t, size_t);

// All of these stay null until resolve() fills them. nextFree also serves as the mark that the
// look-up is complete.
MallocFunction nextMalloc = nullptr;
CallocFunction nextCalloc = nullptr;
ReallocFunction nextRealloc = nullptr;
FreeFunction nextFree = nullptr;
MemalignFunction nextMemalign = nullptr;
MemalignFunction nextAlignedAlloc = nullptr;
PosixMemalignFunction nextPosixMemalign = nullptr;

// dlsym itself may allocate while the functions are being looked up; those few requests
// are served from here and never freed.
alignas (std::max_align_t) char bootstrapArena[64 * 1024];
// Offset of the first unused byte of the arena. It only grows, so no byte is handed out twice.
size_t bootstrapUsed = 0;
bool resolving = false;

bool fromBootstrap (const void* p)
{
    // Blocks from the arena are unknown to the next allocator, so free, delete and realloc use
    // this test to keep them away from it.
    return p >= bootstrapArena && p < bootstrapArena + sizeof (bootstrapArena);
}

void* bootstrapAllocate (size_t size)
{
    // Rounding up keeps the following block aligned too. With an alignment of 16, a request for 20
    // bytes takes 32, since (20 + 15) & ~15 is 32.
    const size_t rounded = (size + alignof (std::max_align_t) - 1) & ~(alignof (std::max_align_t) - 1);
    if (bootstrapUsed + rounded > sizeof (bootstrapArena))
        return nullptr;
    void* p = bootstrapArena + bootstrapUsed;
    bootstrapUsed += rounded;
    return p;
}

template <typename Function>
void lookUp (Function& function, const char* name)
{
    // RTLD_NEXT starts the search after the object that holds this code; a plain look-up by name
    // could find the replacement itself and recurse for ever.
    function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// Looks up the next definitions on first use and says whether they can be called. False sends
// malloc, calloc and plain new to the arena.
bool resolve()
{
    if (nextFree != nullptr)
        return true;
    // Reached when dlsym allocates during the look-up below. Calling dlsym again from here would
    // recurse without end.
    if (resolving)
        return false;
    resolving = true;
    lookUp (nextMalloc, "malloc");
    lookUp (nextCalloc, "calloc");
    lookUp (nextRealloc, "realloc");
    lookUp (nextMemalign, "memalign");
    lookUp (nextAlignedAlloc, "aligned_alloc");
    lookUp (nextPosixMemalign, "posix_memalign");
    // Has to come last: nextFree is what the test at the top checks, so setting it earlier would
    // announce the table as ready while other entries were still null.
    lookUp (nextFree, "free");
    resolving = false;
    return nextFree != nullptr;
}

// Shared by the ordinary forms of operator new. Failure comes back as null, which the throwing
// forms turn into std::bad_alloc and the nothrow forms pass on. A size of 0 asks for 1 byte,
// because malloc (0) may return null and that would look like a failure.
void* allocateForNew (size_t size)
{
    audit::noteAllocation();
    if (! resolve())
        return bootstrapAllocate (size);
    return nextMalloc (size == 0 ? 1 : size);
}

void* allocateAlignedForNew (size_t size, std::align_val_t alignment)
{
    audit::noteAllocation();
    resolve();
    void* p = nullptr;
    // posix_memalign reports failure through its return value, so p is used only when that is 0.
    // Its memory is released with plain free, which lets the aligned deletes share freeForDelete.
    return nextPosixMemalign (&p, static_cast<size_t> (alignment), size == 0 ? 1 : size) == 0 ? p : nullptr;
}

// Serves every form of operator delete, since the memory from both helpers above goes back through
// free. Null and arena pointers return before the count, as nothing is released for them.
void freeForDelete (void* p)
{
    if (p == nullptr || fromBootstrap (p))
        return;
    audit::noteDeallocation();
    resolve();
    nextFree (p);
}
} // namespace

// C linkage keeps the names unmangled, so that calls to the C library's functions bind to these
// definitions.
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        audit::noteAllocation();
        if (! resolve())
            return bootstrapAllocate (size);
        return nextMalloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        audit::noteAllocation();
        if (! resolve())
            return bootstrapAllocate (count * size); // the arena is zero and never reused
        return nextCalloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        audit::noteAllocation();
        if (! resolve())
            return nullptr;
        if (fromBootstrap (p))
        {
            void* moved = nextMalloc (size);
            // The arena keeps no block sizes, so the copy is limited by the new size and by the
            // end of the arena. For a block 32 bytes before the end grown to 100, 32 bytes are
            // copied. Bytes beyond the old block may come along, but the caller may not rely on
            // their values.
            if (moved != nullptr)
                std::memcpy (moved, p, std::min<size_t> (size, static_cast<size_t> (bootstrapArena + sizeof (bootstrapArena) - static_cast<char*> (p))));
            return moved;
        }
        return nextRealloc (p, size);
    }

    void free (void* p) noexcept
    {
        if (p == nullptr || fromBootstrap (p))
            return;
        audit::noteDeallocation();
        resolve();
        nextFree (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        audit::noteAllocation();
        resolve();
        return nextMemalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        audit::noteAllocation();
        resolve();
        return nextAlignedAlloc (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        audit::noteAllocation();
        resolve();
        return nextPosixMemalign (result, alignment, size);
    }

    void* valloc (size_t size) noexcept
    {
        // Counted inside memalign; a count here as well would record one request twice.
        return memalign (static_cast<size_t> (sysconf (_SC_PAGESIZE)), size);
    }

    void* pvalloc (size_t size) noexcept
    {
        const auto page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
        // Rounds up to whole pages: with pages of 4096 bytes, a request for 5000 becomes 9095 /
        // 4096 * 4096 = 8192.
        return memalign (page, (size + page - 1) / page * page);
    }

    void* reallocarray (void* p, size_t count, size_t size) noexcept
    {
        size_t total = 0;
        // A product that wraps would yield a block far smaller than the caller expects. On
        // overflow p is left untouched and still belongs to the caller, and nothing is counted
        // because realloc is not reached.
        if (__builtin_mul_overflow (count, size, &total))
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (p, total);
    }
}

void* operator new (size_t size)
{
    if (void* p = allocateForNew (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size)
{
    if (void* p = allocateForNew (size))
        return p;
    throw std::bad_alloc();
}
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocateForNew (size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocateForNew (size); }
void* operator new (size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAlignedForNew (size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAlignedForNew (size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedForNew (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedForNew (size, alignment); }

// The size and alignment arguments of the forms below are ignored, as free needs only the pointer.
void operator delete (void* p) noexcept { freeForDelete (p); }
void operator delete[] (void* p) noexcept { freeForDelete (p); }
void operator delete (void* p, size_t) noexcept { freeForDelete (p); }
void operator delete[] (void* p, size_t) noexcept { freeForDelete (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { freeForDelete (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { freeForDelete (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeForDelete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeForDelete (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { freeForDelete (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { freeForDelete (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeForDelete (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeForDelete (p); }
