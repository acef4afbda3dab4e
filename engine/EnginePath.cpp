/*
 * Tests the processor for each instruction set, and picks one path from the environment's request
 * or, failing that, from what the processor supports.
 */
#include "EnginePath.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace hvup::engine
{

bool enginePathSupported (EnginePath path)
{
#if defined(__x86_64__) || defined(__i386__)
    switch (path)
    {
        case EnginePath::baseline: return true;
        case EnginePath::avx2: return __builtin_cpu_supports ("avx2");
        case EnginePath::avx512:
            // Must cover every feature in HALVANE_TARGET_AVX512, or the path could hit an illegal
            // instruction.
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw")
                && __builtin_cpu_supports ("avx2");
    }
    return false;
#else
    return path == EnginePath::baseline;
#endif
}

const char* enginePathName (EnginePath path)
{
    switch (path)
    {
        case EnginePath::baseline: return "baseline";
        case EnginePath::avx2: return "avx2";
        case EnginePath::avx512: return "avx512";
    }
    return "baseline";
}

namespace
{
EnginePath choosePath()
{
    // An unknown name or unsupported path falls through to the automatic choice: "avx512" on an
    // AVX2-only processor gives avx2.
    if (const char* asked = std::getenv ("HALVANE_ENGINE_PATH"))
        for (auto path : { EnginePath::baseline, EnginePath::avx2, EnginePath::avx512 })
            if (std::strcmp (asked, enginePathName (path)) == 0 && enginePathSupported (path))
                return path;
    // Widest first, because the first supported path wins.
    for (auto path : { EnginePath::avx512, EnginePath::avx2 })
        if (enginePathSupported (path))
            return path;
    return EnginePath::baseline;
}
} // namespace

EnginePath defaultEnginePath()
{
    // Concurrent first callers wait for this one initialisation; later changes to the variable
    // have no effect.
    static const EnginePath chosen = choosePath();
    return chosen;
}
} // namespace hvup::engine
