#pragma once

// The settings the regression guard renders, shared by the guard and the check that every
// instruction-set path renders them identically.
#include "EngineHarness.h"

#include <vector>

namespace enginetest
{
struct Configuration
{
    const char* name;
    double sampleRate;
    int blockSize;
    void (*adjust) (EngineSettings&);
};

inline const Configuration configurations[] {
    { "defaults", 48000.0, 512, [] (EngineSettings&) {} },
    { "stems", 48000.0, 512, [] (EngineSettings& s) { activateStems (s); } },
    { "itu", 48000.0, 512, [] (EngineSettings& s) { s.monitor = MonitorMode::ituDownmix; s.downmixIncludeLfe = true; } },
    { "source", 48000.0, 512, [] (EngineSettings& s) { s.monitor = MonitorMode::exactSource; } },
    { "binaural", 44100.0, 100, [] (EngineSettings& s) { s.monitor = MonitorMode::binaural; activateStems (s); } },
    { "exact", 48000.0, 512, [] (EngineSettings& s) {
          s.compatibility = DownmixCompatibility::exact; s.centerMode = CenterMode::discrete; s.onPhase = 50.0f; s.dropVox = true; s.phaseLock = true;
          s.rearHighCut = 6000.0f; s.heightHighCut = 9000.0f; activateStems (s); s.auxAmbienceTrim = -6.0f; } },
    { "lfe", 96000.0, 333, [] (EngineSettings& s) {
          s.lfeMode = LfeMode::parallelSend; s.lfePhase = -90.0f; s.lfeSlope = LfeSlope::dB12; s.lfeGain = 3.0f; s.outputGain = -3.0f; s.centerMode = CenterMode::composite;
          s.directWidth = 80.0f; s.ambienceLevel = 150.0f; s.decorrelation = 100.0f; s.lfeBusActive = true; } },
};

struct Render
{
    std::vector<std::vector<float>> channels; // 12 bed, then direct L R, ambience L R, LFE
    std::vector<EngineMeters> blockMeters;
};

/** The configuration's render on the engine's default instruction-set path, or on the one given. */
inline Render renderConfiguration (const Configuration& c, const EnginePath* path = nullptr)
{
    const int total = (int) (c.sampleRate * 0.75);
    auto left = programme (0, total, c.sampleRate, 99), right = programme (1, total, c.sampleRate, 99);
    for (size_t n = (size_t) total / 2; n < (size_t) total / 2 + 64; ++n)
        left[n] = right[n] = 0.9f; // a transient
    EngineSettings s;
    c.adjust (s);
    Harness h (c.sampleRate);
    if (path != nullptr && ! h.engine.setPath (*path))
        return {};
    h.engine.applySettings (s);
    h.render (left, &right, c.blockSize);
    Render r;
    r.channels = h.bed;
    for (auto* stem : { &h.direct[0], &h.direct[1], &h.ambience[0], &h.ambience[1], &h.lfe })
        r.channels.push_back (*stem);
    r.blockMeters = h.blockMeters;
    return r;
}
} // namespace enginetest
