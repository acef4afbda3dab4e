#include "editor/DisplayTexts.h"

#include <cmath>

namespace hvup::display
{
namespace
{
// The levels the engine reports for silence (engine::silentLevelDb, engine::silentPeakDb) read
// as a dash, not as a number.
constexpr float lowestShownValue = -150.0f;
static_assert (engine::silentLevelDb < lowestShownValue && engine::silentPeakDb < lowestShownValue);

// Limits of the flags, compared in float as the engine publishes them, so that 0.40
// itself is flagged.
constexpr float downmixErrorLimitDb = 3.0f;
constexpr float correlationLimit = 0.4f;
constexpr float unityExactBelowDb = -60.0f;

/** The whole-number part of a percentage, cut toward zero. */
juce::String wholePercent (float value)
{
    if (! std::isfinite (value))
        return numberText (value, 0);
    const auto clamped = juce::jlimit (-1.0e9f, 1.0e9f, value);
    return juce::String ((juce::int64) std::trunc (clamped));
}
} // namespace

juce::String numberText (float value, int decimals)
{
    if (! std::isfinite (value) || value < lowestShownValue)
        return "-";
    return juce::String (value, decimals);
}

std::array<MetricCard, 4> metricCards (const DisplaySnapshot& s)
{
    MetricCard downmix { "downmix error",
                         (s.downmixErrorDb >= 0.0f ? "+" : "") + numberText (s.downmixErrorDb, 2) + " dB",
                         "vs source master",
                         std::abs (s.downmixErrorDb) >= downmixErrorLimitDb };

    MetricCard correlation { "correlation", numberText (s.monoCompatibility, 2), "mono compatibility",
                             s.monoCompatibility <= correlationLimit };

    MetricCard unity { "unity sum",
                       s.unityResidualDb < unityExactBelowDb ? juce::String ("EXACT") : numberText (s.unityResidualDb, 1) + " dB",
                       "bed + aux - full",
                       s.unityResidualDb > unityExactBelowDb };

    MetricCard itu { "itu match", numberText (s.ituMatchPercent, 1) + " %", "exact " + wholePercent (s.foldMatchPercent) + " %",
                     false };

    return { downmix, correlation, unity, itu };
}

StatusBadge statusBadge (bool bypassed, bool qcPass)
{
    // The pill follows the verdict even while bypassed: the measurements are still shown.
    if (bypassed)
        return { "BYPASSED", ! qcPass };
    return { qcPass ? "APPLE QC PASS" : "APPLE QC WARN", ! qcPass };
}

juce::String middleDot()
{
    return juce::String::charToString ((juce::juce_wchar) 0x00B7);
}

juce::String statusInfoText (double sampleRate, int outputChannels)
{
    const auto separator = "  " + middleDot() + "  ";
    return "7.1.4" + separator + juce::String (sampleRate / 1000.0, 1) + " kHz" + separator + juce::String (outputChannels)
        + " ch out";
}

juce::String phaseLockText (float reductionDb)
{
    return "PHASE LOCK " + middleDot() + " ambience held " + numberText (reductionDb, 1) + " dB";
}

juce::String clipWarningText (bool inputClip, bool outputClip)
{
    if (inputClip)
        return "CLIP IN";
    return outputClip ? "CLIP OUT" : juce::String();
}
} // namespace hvup::display
