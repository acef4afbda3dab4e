// The texts of the QC panel, the status badge and the status line, rule by rule.
#include "editor/DisplayTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hvup::display;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct NumberCase
{
    float value;
    int decimals;
    const char* text;
};

// card is the index into the result of metricCards: 0 downmix error, 1 correlation, 2 unity sum, 3
// itu match.
struct CardCase
{
    const char* what;
    DisplaySnapshot snapshot;
    size_t card;
    const char* value;
    const char* subText;
    bool flagged;
};

// Starts from a default snapshot and changes only what the case is about, so the other fields
// cannot cause the result. The parameter is a plain function pointer, so the lambdas passed in
// must not capture anything.
DisplaySnapshot with (void (*change) (DisplaySnapshot&))
{
    DisplaySnapshot s;
    change (s);
    return s;
}
} // namespace

TEST (NumberText, DashForWhatIsNotANumberOrBelowMinus150)
{
    // The limit itself still counts as a number: -150.0 is printed, while -150.01 becomes a dash.
    // Infinity gives a dash in both directions, so the rule is more than a lower bound.
    const NumberCase cases[] = {
        { inf, 2, "-" },
        { -inf, 2, "-" },
        { notANumber, 1, "-" },
        { -200.0f, 2, "-" },
        { -150.01f, 1, "-" },
        { -150.0f, 1, "-150.0" },
        { 0.0f, 2, "0.00" },
        { 3.14159f, 2, "3.14" },
        { -9.1186f, 1, "-9.1" },
        { 100.0f, 1, "100.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (numberText (c.value, c.decimals), c.text) << c.value;
}

TEST (MetricCards, TitlesAndSubTextsLeftToRight)
{
    const auto cards = metricCards (DisplaySnapshot {});
    const char* titles[] = { "downmix error", "correlation", "unity sum", "itu match" };
    // These are the subtexts of a default snapshot. The first three are fixed in the cases below,
    // while the fourth carries the fold match and changes with it.
    const char* subTexts[] = { "vs source master", "mono compatibility", "bed + aux - full", "exact 100 %" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (cards[i].title, titles[i]);
        EXPECT_EQ (cards[i].subText, subTexts[i]);
    }
}

TEST (MetricCards, ValuesAndFlagsAtTheBoundaries)
{
    // The downmix error is flagged from 3 dB in either direction, the limit included, and
    // correlation from 0.40 downwards. The unity residual reads EXACT below -60; at -60 the number
    // appears without a flag, and the flag comes above it, as at -59.9. The itu card stays
    // unflagged in these cases, even at 0 %. A downmix error of -200 has no printable number but
    // is still flagged.
    const CardCase cases[] = {
        { "snapshot defaults", DisplaySnapshot {}, 0, "+0.00 dB", "vs source master", false },
        { "downmix -2.99", with ([] (DisplaySnapshot& s) { s.downmixErrorDb = -2.99f; }), 0, "-2.99 dB", "vs source master", false },
        { "downmix -3", with ([] (DisplaySnapshot& s) { s.downmixErrorDb = -3.0f; }), 0, "-3.00 dB", "vs source master", true },
        { "downmix +3", with ([] (DisplaySnapshot& s) { s.downmixErrorDb = 3.0f; }), 0, "+3.00 dB", "vs source master", true },
        { "downmix -200", with ([] (DisplaySnapshot& s) { s.downmixErrorDb = -200.0f; }), 0, "- dB", "vs source master", true },
        { "correlation default", DisplaySnapshot {}, 1, "1.00", "mono compatibility", false },
        { "correlation 0.41", with ([] (DisplaySnapshot& s) { s.monoCompatibility = 0.41f; }), 1, "0.41", "mono compatibility", false },
        { "correlation 0.40", with ([] (DisplaySnapshot& s) { s.monoCompatibility = 0.40f; }), 1, "0.40", "mono compatibility", true },
        { "correlation -1", with ([] (DisplaySnapshot& s) { s.monoCompatibility = -1.0f; }), 1, "-1.00", "mono compatibility", true },
        { "unity default", DisplaySnapshot {}, 2, "EXACT", "bed + aux - full", false },
        { "unity -60.5", with ([] (DisplaySnapshot& s) { s.unityResidualDb = -60.5f; }), 2, "EXACT", "bed + aux - full", false },
        { "unity -60", with ([] (DisplaySnapshot& s) { s.unityResidualDb = -60.0f; }), 2, "-60.0 dB", "bed + aux - full", false },
        { "unity -59.9", with ([] (DisplaySnapshot& s) { s.unityResidualDb = -59.9f; }), 2, "-59.9 dB", "bed + aux - full", true },
        { "itu default", DisplaySnapshot {}, 3, "100.0 %", "exact 100 %", false },
        { "fold 99.9", with ([] (DisplaySnapshot& s) { s.foldMatchPercent = 99.9f; }), 3, "100.0 %", "exact 99 %", false },
        { "itu low, fold negative",
          with ([] (DisplaySnapshot& s) {
              s.ituMatchPercent = 12.34f;
              // The fold match is cut towards zero, not rounded: -3.7 reads -3, and 99.9 above
              // reads 99, so 100 is not claimed for a match that falls short. The itu value is
              // rounded to one decimal, 12.34 to 12.3.
              s.foldMatchPercent = -3.7f;
          }),
          3, "12.3 %", "exact -3 %", false },
        { "itu 0", with ([] (DisplaySnapshot& s) { s.ituMatchPercent = 0.0f; }), 3, "0.0 %", "exact 100 %", false },
    };
    for (const auto& c : cases)
    {
        const auto card = metricCards (c.snapshot)[c.card];
        EXPECT_EQ (card.value, c.value) << c.what;
        EXPECT_EQ (card.subText, c.subText) << c.what;
        EXPECT_EQ (card.flagged, c.flagged) << c.what;
    }
}

TEST (StatusBadge, TextFollowsBypassAndVerdictWhileTheEmphasisFollowsTheVerdict)
{
    struct Case
    {
        bool bypassed, qcPass;
        const char* text;
        bool emphasised;
    };
    // All four combinations are listed because the two outputs have different sources: bypass
    // replaces the text but leaves the emphasis to the verdict, so a bypassed failure is still
    // emphasised.
    const Case cases[] = {
        { false, true, "APPLE QC PASS", false },
        { false, false, "APPLE QC WARN", true },
        { true, true, "BYPASSED", false },
        { true, false, "BYPASSED", true },
    };
    for (const auto& c : cases)
    {
        const auto badge = statusBadge (c.bypassed, c.qcPass);
        EXPECT_EQ (badge.text, c.text);
        EXPECT_EQ (badge.emphasised, c.emphasised) << c.text;
    }
}

TEST (StatusLine, RateWithOneDecimalAndTheChannelCount)
{
    struct Case
    {
        double sampleRate;
        int channels;
        const char* shown;
    };
    // The escapes are the two UTF-8 bytes of a middle dot. A hex escape runs on for as long as hex
    // digits follow, so the space after it is needed to end it.
    const Case cases[] = {
        { 44100.0, 12, "7.1.4  \xc2\xb7  44.1 KHZ  \xc2\xb7  12 CH OUT" },
        { 48000.0, 12, "7.1.4  \xc2\xb7  48.0 KHZ  \xc2\xb7  12 CH OUT" },
        { 96000.0, 17, "7.1.4  \xc2\xb7  96.0 KHZ  \xc2\xb7  17 CH OUT" },
    };
    // The text is compared in capitals, which leaves its own letter case open. CharPointer_UTF8 is
    // needed because a plain char pointer is read as ASCII by juce::String.
    for (const auto& c : cases)
        EXPECT_EQ (statusInfoText (c.sampleRate, c.channels).toUpperCase(), juce::String (juce::CharPointer_UTF8 (c.shown)));
}

TEST (PhaseLockLine, ReadsTheReductionWithOneDecimal)
{
    EXPECT_EQ (phaseLockText (-9.118f).toUpperCase(), juce::String (juce::CharPointer_UTF8 ("PHASE LOCK \xc2\xb7 AMBIENCE HELD -9.1 DB")));
    // Compared without toUpperCase, so this case also fixes the mixed case of the raw text. A
    // reduction of -200 is below the -150 limit of numberText and shows as a dash.
    EXPECT_EQ (phaseLockText (-200.0f), juce::String (juce::CharPointer_UTF8 ("PHASE LOCK \xc2\xb7 ambience held - dB")));
}

TEST (ClipWarning, TheLatchedInputClipWins)
{
    // The first argument is the input clip and the second the output clip. With both set only the
    // input is named, and with neither the text is empty.
    EXPECT_EQ (clipWarningText (true, true), "CLIP IN");
    EXPECT_EQ (clipWarningText (true, false), "CLIP IN");
    EXPECT_EQ (clipWarningText (false, true), "CLIP OUT");
    EXPECT_TRUE (clipWarningText (false, false).isEmpty());
}
