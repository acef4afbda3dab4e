// The input at another sample rate: a source resampled with libsoxr on its way to the engine.
#pragma once

#include "renderer/input/ProgrammeSource.h"

#include <memory>

namespace hvup::render
{
/** The output rates a render may be resampled to (--rate). */
inline constexpr double resampleRates[] { 48000.0, 96000.0 };

/** `source` resampled to `outputRate` with libsoxr at its very-high-quality setting
    (linear phase, 0.01 dB of passband roll-off at most). The resampler's own delay is
    compensated: an event at input time t is at output time t, and the length is the input's
    duration at the new rate, rounded to the nearest sample. The stream is read from the
    start, in order, as a render reads it; a read elsewhere fails. Returns `source` itself
    when it already has that rate. */
std::unique_ptr<ProgrammeSource> resampleTo (std::unique_ptr<ProgrammeSource> source, double outputRate);
} // namespace hvup::render
