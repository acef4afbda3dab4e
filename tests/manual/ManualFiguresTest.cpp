// The figures of the user manual (docs/manual.md) against the product: every parameter row
// against the parameter layout, the preset table against the factory presets, and the QC
// limits against the editor's cards and the engine's verdict. A change to any of them that
// the manual does not follow fails here.
#include "MarkdownTables.h"

#include "editor/DisplayTexts.h"
#include "../engine/EngineHarness.h"
#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
const juce::File manualFile { HALVANE_MANUAL };

std::vector<MarkdownTable> manualTables()
{
    EXPECT_TRUE (manualFile.existsAsFile()) << manualFile.getFullPathName();
    return readMarkdownTables (manualFile);
}

/** The manual's tables whose header begins with `cells`. */
std::vector<MarkdownTable> tablesStartingWith (const juce::StringArray& cells)
{
    std::vector<MarkdownTable> found;
    for (auto& table : manualTables())
        if (table.startsWith (cells))
            found.push_back (table);
    return found;
}

MarkdownTable onlyTable (const std::vector<MarkdownTable>& tables)
{
    EXPECT_EQ (tables.size(), 1u);
    return tables.empty() ? MarkdownTable() : tables.front();
}

juce::String onOff (float normalisedDefault)
{
    return normalisedDefault > 0.5f ? "on" : "off";
}

int defaultIndex (const juce::AudioParameterChoice& choice, float normalisedDefault)
{
    return juce::roundToInt (choice.convertFrom0to1 (normalisedDefault));
}

/** Checks one parameter row: range and default as the manual writes them for the
    parameter's type ("0 to 100 %" and "25 %"; "Music, Discrete, Composite" and "Music";
    "off, on" and "on"). */
void expectRowMatches (const juce::RangedAudioParameter& p, const juce::String& range, const juce::String& defaultText)
{
    SCOPED_TRACE (p.getParameterID().toStdString());
    // The derived parameter classes hide it; the base class answers for all of them.
    const float normalisedDefault = p.getDefaultValue();
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
    {
        const auto bounds = numbersIn (range);
        ASSERT_EQ (bounds.size(), 2u) << range;
        EXPECT_DOUBLE_EQ (bounds[0], f->range.start);
        EXPECT_DOUBLE_EQ (bounds[1], f->range.end);
        EXPECT_TRUE (range.endsWith (" " + f->getLabel())) << range << " is not in " << f->getLabel();

        double value = 0.0;
        ASSERT_TRUE (firstNumber (defaultText, value)) << defaultText;
        EXPECT_NEAR (value, f->convertFrom0to1 (normalisedDefault), 1.0e-4);
        EXPECT_TRUE (defaultText.endsWith (" " + f->getLabel())) << defaultText;
    }
    else if (auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        EXPECT_EQ (range, c->choices.joinIntoString (", "));
        EXPECT_EQ (defaultText, c->choices[defaultIndex (*c, normalisedDefault)]);
    }
    else if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
    {
        EXPECT_EQ (range, "off, on");
        EXPECT_EQ (defaultText, onOff (normalisedDefault));
    }
    else
    {
        ADD_FAILURE() << "a parameter type the manual does not describe";
    }
}

struct ParameterRow
{
    juce::String range, defaultText;
    int timesListed = 0;
};
} // namespace

TEST (ManualFigures, EveryParameterIsListedOnceWithTheRangeAndDefaultOfTheLayout)
{
    const auto tables = tablesStartingWith ({ "Control", "Parameter", "Range", "Default" });
    ASSERT_FALSE (tables.empty()) << "no parameter tables in the manual";

    std::map<juce::String, ParameterRow> rows;
    for (const auto& table : tables)
        for (const auto& cells : table.rows)
        {
            auto& row = rows[withoutBackticks (cells[1])];
            row.range = cells[2];
            row.defaultText = cells[3];
            ++row.timesListed;
        }

    BrellwickHalvaneUpmixProcessor processor;
    int parameters = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (p, nullptr);
        ++parameters;
        const auto it = rows.find (p->getParameterID());
        if (it == rows.end())
        {
            ADD_FAILURE() << "the manual does not describe " << p->getParameterID();
            continue;
        }
        EXPECT_EQ (it->second.timesListed, 1) << p->getParameterID();
        expectRowMatches (*p, it->second.range, it->second.defaultText);
    }
    EXPECT_EQ (rows.size(), static_cast<size_t> (parameters)) << "the manual lists a parameter the plug-in does not have";
}

TEST (ManualFigures, PresetTableHoldsTheFactoryPresetsValues)
{
    const auto table = onlyTable (tablesStartingWith ({ "#", "Preset" }));
    ASSERT_EQ (table.rows.size(), hvup::factoryPresets.size());

    BrellwickHalvaneUpmixProcessor processor;
    auto& tree = processor.getParameterTree();
    auto choiceName = [&tree] (const char* id, int index) {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id));
        return choice != nullptr ? choice->choices[index] : juce::String();
    };
    auto percent = [] (float value) { return juce::String (value) + " %"; };

    for (size_t i = 0; i < table.rows.size(); ++i)
    {
        const auto& cells = table.rows[i];
        const auto& preset = hvup::factoryPresets[i];
        SCOPED_TRACE (preset.name);
        auto cell = [&] (const char* column) { return cells[table.column (column)]; };

        EXPECT_EQ (cells[0], juce::String (static_cast<int> (i) + 1));
        EXPECT_EQ (cell ("Preset"), preset.name);
        EXPECT_EQ (cell ("Center mode"), choiceName ("centerMode", static_cast<int> (preset.centerMode)));
        EXPECT_EQ (cell ("LFE mode"), choiceName ("lfeMode", static_cast<int> (preset.lfeMode)));
        EXPECT_EQ (cell ("Compatibility"), choiceName ("compatibility", static_cast<int> (preset.compatibility)));
        EXPECT_EQ (cell ("Separation"), percent (preset.separation));
        EXPECT_EQ (cell ("Ambience"), percent (preset.ambienceLevel));
        EXPECT_EQ (cell ("Surround"), percent (preset.surroundLevel));
        EXPECT_EQ (cell ("Diffusion"), percent (preset.decorrelation));
    }
}

namespace
{
/** The QC table's limit for a figure: the number in its "Flagged" column. */
double qcLimit (const MarkdownTable& table, const juce::String& figure)
{
    for (const auto& cells : table.rows)
        if (cells[0] == figure)
        {
            double limit = 0.0;
            EXPECT_TRUE (firstNumber (cells[table.column ("Flagged (in colour) when")], limit)) << figure;
            return limit;
        }
    ADD_FAILURE() << "no QC row for " << figure;
    return 0.0;
}

MarkdownTable qcTable()
{
    return onlyTable (tablesStartingWith ({ "Figure", "Card shows" }));
}

std::array<hvup::display::MetricCard, 4> cardsFor (float downmixErrorDb, float correlation, float unityResidualDb)
{
    DisplaySnapshot s;
    s.downmixErrorDb = downmixErrorDb;
    s.monoCompatibility = correlation;
    s.unityResidualDb = unityResidualDb;
    return hvup::display::metricCards (s);
}
} // namespace

TEST (ManualFigures, QcTableNamesTheFourCardsInTheirOrderAndTheirPartInTheVerdict)
{
    const auto table = qcTable();
    const auto cards = cardsFor (0.0f, 1.0f, -240.0f);
    ASSERT_EQ (table.rows.size(), cards.size());
    const auto verdict = table.column ("Part of the verdict");
    ASSERT_GE (verdict, 0);
    for (size_t i = 0; i < cards.size(); ++i)
    {
        EXPECT_EQ (table.rows[i][0], cards[i].title);
        // The engine's verdict takes the downmix error and the correlation, nothing else.
        EXPECT_EQ (table.rows[i][verdict], i < 2 ? "yes" : "no") << cards[i].title;
    }
    EXPECT_EQ (table.rows[3][table.column ("Flagged (in colour) when")], "never");
}

TEST (ManualFigures, QcCardLimitsAreTheEditorsLimits)
{
    const auto table = qcTable();
    const auto error = static_cast<float> (qcLimit (table, "downmix error"));
    const auto correlation = static_cast<float> (qcLimit (table, "correlation"));
    const auto unity = static_cast<float> (qcLimit (table, "unity sum"));

    // "magnitude 3.0 dB or more", either way.
    EXPECT_TRUE (cardsFor (error, 1.0f, -240.0f)[0].flagged);
    EXPECT_TRUE (cardsFor (-error, 1.0f, -240.0f)[0].flagged);
    EXPECT_FALSE (cardsFor (error - 0.01f, 1.0f, -240.0f)[0].flagged);
    EXPECT_FALSE (cardsFor (-error + 0.01f, 1.0f, -240.0f)[0].flagged);
    // "0.40 or less".
    EXPECT_TRUE (cardsFor (0.0f, correlation, -240.0f)[1].flagged);
    EXPECT_FALSE (cardsFor (0.0f, correlation + 0.01f, -240.0f)[1].flagged);
    // "above -60 dB"; below it the card reads EXACT.
    EXPECT_FALSE (cardsFor (0.0f, 1.0f, unity)[2].flagged);
    EXPECT_TRUE (cardsFor (0.0f, 1.0f, unity + 0.1f)[2].flagged);
    EXPECT_EQ (cardsFor (0.0f, 1.0f, unity - 0.5f)[2].value, "EXACT");
    EXPECT_NE (cardsFor (0.0f, 1.0f, unity)[2].value, "EXACT");
    // "never".
    for (float match : { 0.0f, 50.0f, 100.0f })
    {
        DisplaySnapshot s;
        s.ituMatchPercent = s.foldMatchPercent = match;
        EXPECT_FALSE (hvup::display::metricCards (s)[3].flagged);
    }
}

namespace
{
/** The engine's settled QC after rendering a programme whose ITU fold-down is the input
    itself (everything direct, no centre, width, lift or LFE), except for an on-phase lift
    that raises the fold-down's level by a known amount. */
enginetest::EngineMeters settledMeters (double correlation, float onPhasePercent)
{
    using namespace enginetest;
    EngineSettings s;
    s.separation = 0.0f;
    s.directWidth = 0.0f;
    s.onPhase = onPhasePercent;
    s.lfeMode = LfeMode::off;
    s.compatibility = DownmixCompatibility::broad;

    // Two sines with whole cycles in every 512-sample block are uncorrelated over each block,
    // so the right channel's correlation with the left is exactly `correlation`.
    const int blocks = 48;
    const int n = 512 * blocks;
    const auto a = sine (48000.0 / 512.0 * 8.0, 0.3, n, 48000.0);
    const auto b = sine (48000.0 / 512.0 * 13.0, 0.3, n, 48000.0);
    std::vector<float> right ((size_t) n);
    const auto other = std::sqrt (1.0 - correlation * correlation);
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = static_cast<float> (correlation * a[i] + other * b[i]);

    Harness h;
    h.settle (s);
    h.render (a, &right);
    return h.blockMeters.back();
}
} // namespace

TEST (ManualFigures, TheEnginesVerdictUsesTheManualsLimits)
{
    const auto table = qcTable();
    const auto errorLimit = qcLimit (table, "downmix error");
    const auto correlationLimit = qcLimit (table, "correlation");

    int passes = 0, warnings = 0;
    auto check = [&] (const enginetest::EngineMeters& m) {
        // Readings on a limit itself are left out: there the float comparison decides.
        if (std::abs (std::abs (m.downmixErrorDb) - errorLimit) < 1.0e-3 || std::abs (m.monoCompatibility - correlationLimit) < 1.0e-3)
            return;
        const bool manualPass = std::abs (m.downmixErrorDb) < errorLimit && m.monoCompatibility > correlationLimit;
        EXPECT_EQ (m.qcPass, manualPass) << "downmix error " << m.downmixErrorDb << " dB, correlation " << m.monoCompatibility;
        ++(m.qcPass ? passes : warnings);
    };

    // Correlation across its limit at a 0 dB downmix error, in steps of 0.01.
    for (int step = 30; step <= 50; ++step)
    {
        const auto m = settledMeters (step / 100.0, 0.0f);
        EXPECT_NEAR (m.monoCompatibility, step / 100.0, 1.0e-3);
        EXPECT_NEAR (m.downmixErrorDb, 0.0, 1.0e-3);
        check (m);
    }
    // The downmix error across its limit on a mono programme: the on-phase lift raises the
    // fold-down by about 0.07 dB per step here.
    for (int onPhase = 60; onPhase <= 90; ++onPhase)
        check (settledMeters (1.0, static_cast<float> (onPhase)));

    EXPECT_GT (passes, 10);
    EXPECT_GT (warnings, 10);
}
