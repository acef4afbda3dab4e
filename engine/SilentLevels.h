#pragma once

namespace hvup::engine
{
/** What a level reading shows before anything is measured, and for a power too small to
    take a logarithm of: far below anything audible, so that it reads as "nothing there". */
inline constexpr float silentLevelDb = -200.0f;

/** What a peak or a residual reads when its samples are zero (at or below 1e-12). */
inline constexpr float silentPeakDb = -240.0f;
} // namespace hvup::engine
