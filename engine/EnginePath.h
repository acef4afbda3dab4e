#pragma once

namespace hvup::engine
{
/** The instruction sets the engine's per-sample code is compiled for. One binary holds all of
    them and picks one at run time, so the plug-in loads on any x86-64 host. Every path does the
    same arithmetic in the same order (no contraction, no reassociation), so all give
    bit-identical output; the wider ones only do more of it per instruction. */
enum class EnginePath
{
    baseline, // SSE2, every x86-64 processor
    avx2,
    avx512,
};

/** Whether this processor can run the path. */
bool enginePathSupported (EnginePath path);

/** The path new engines use: the widest one the processor supports, unless the environment
    variable HALVANE_ENGINE_PATH ("baseline", "avx2" or "avx512") asks for a supported one.
    Decided once per process. */
EnginePath defaultEnginePath();

const char* enginePathName (EnginePath path);
} // namespace hvup::engine

// The per-sample code is forced inline into each path's entry point, so that each path compiles
// all of it for its own instruction set; anything left out of line would run the baseline code.
#define HALVANE_PATH_INLINE [[gnu::always_inline]] inline

// The instruction sets of the wider paths, as function attributes.
#define HALVANE_TARGET_AVX2 [[gnu::target ("avx2")]]
#define HALVANE_TARGET_AVX512 [[gnu::target ("avx512f,avx512vl,avx512dq,avx512bw,avx2")]]
