/*
 * Checks that EngineSettings built by a processor mirrors its parameters. The path tested is: a
 * plain value is written to a parameter by id, makeEngineSettings() builds a new EngineSettings,
 * and one field of it is compared with the expected number. Stem bus flags take another route,
 * since they follow the bus layout instead of a parameter. The last two tests use a processor
 * without the engine's parameters, to pin down what a missing id does. Tests build their own
 * processor, so no state passes between them.
 */
#include "ProcessorHarness.h"

#include "processor/EngineSettingsSnapshot.h"
#include "support/BareProcessor.h"

#include <functional>
#include <stdexcept>
#include <string>

using namespace hvup::engine;

namespace
{
// One row of the parameter table: `plainValue` is written to parameter `id` in real units, and
// `field` then picks the matching member out of the snapshot. Results are widened to double so
// that floats, switches and enums share one comparison. `expected` is separate from `plainValue`
// because a choice index can turn into another number, as index 0 of lfeSlope becomes 12.
struct FieldCase
{
    const char* id;
    float plainValue;
    std::function<double (const EngineSettings&)> field;
    double expected;
};

// Compares member by member: switches and enums exactly, floats within a few rounding steps.
// EXPECT is used throughout, so one run reports every differing member. A member added to
// EngineSettings goes unchecked until it gets a line here.
void expectSameSettings (const EngineSettings& a, const EngineSettings& b)
{
    EXPECT_EQ (a.centerMode, b.centerMode);
    EXPECT_EQ (a.dropVox, b.dropVox);
    EXPECT_FLOAT_EQ (a.directWidth, b.directWidth);
    EXPECT_FLOAT_EQ (a.onPhase, b.onPhase);
    EXPECT_FLOAT_EQ (a.offPhase, b.offPhase);
    EXPECT_FLOAT_EQ (a.heightRear, b.heightRear);
    EXPECT_FLOAT_EQ (a.heightHighCut, b.heightHighCut);
    EXPECT_FLOAT_EQ (a.rearHighCut, b.rearHighCut);
    EXPECT_FLOAT_EQ (a.separation, b.separation);
    EXPECT_FLOAT_EQ (a.transientSens, b.transientSens);
    EXPECT_FLOAT_EQ (a.decorrelation, b.decorrelation);
    EXPECT_FLOAT_EQ (a.ambienceLevel, b.ambienceLevel);
    EXPECT_FLOAT_EQ (a.surroundLevel, b.surroundLevel);
    EXPECT_FLOAT_EQ (a.rearLevel, b.rearLevel);
    EXPECT_EQ (a.lfeMode, b.lfeMode);
    EXPECT_FLOAT_EQ (a.lfeLpf, b.lfeLpf);
    EXPECT_EQ (a.lfeSlope, b.lfeSlope);
    EXPECT_FLOAT_EQ (a.lfeGain, b.lfeGain);
    EXPECT_FLOAT_EQ (a.lfePhase, b.lfePhase);
    EXPECT_EQ (a.verticalLfeExclude, b.verticalLfeExclude);
    EXPECT_EQ (a.downmixIncludeLfe, b.downmixIncludeLfe);
    EXPECT_EQ (a.stemMode, b.stemMode);
    EXPECT_EQ (a.excludeDirect, b.excludeDirect);
    EXPECT_EQ (a.excludeAmbience, b.excludeAmbience);
    EXPECT_EQ (a.excludeLfe, b.excludeLfe);
    EXPECT_FLOAT_EQ (a.auxDirectTrim, b.auxDirectTrim);
    EXPECT_FLOAT_EQ (a.auxAmbienceTrim, b.auxAmbienceTrim);
    EXPECT_FLOAT_EQ (a.auxLfeTrim, b.auxLfeTrim);
    EXPECT_EQ (a.directBusActive, b.directBusActive);
    EXPECT_EQ (a.ambienceBusActive, b.ambienceBusActive);
    EXPECT_EQ (a.lfeBusActive, b.lfeBusActive);
    EXPECT_EQ (a.compatibility, b.compatibility);
    EXPECT_EQ (a.monitor, b.monitor);
    EXPECT_EQ (a.phaseLock, b.phaseLock);
    EXPECT_FLOAT_EQ (a.outputGain, b.outputGain);
    EXPECT_EQ (a.kill, b.kill);
}

/** A processor whose parameter tree holds only the bypass switch. */
struct BareProcessor : testsupport::BareProcessor
{
    // The base has the same name as this struct, so it has to be written with its namespace. The
    // tree holds none of the ids that the engine's settings are read from.
    BareProcessor()
        : testsupport::BareProcessor (
            "bare", juce::AudioProcessorValueTreeState::ParameterLayout { std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false) })
    {}
};
} // namespace

TEST (EngineSettingsSnapshot, NewInstanceGivesTheEnginesDefaults)
{
    BrellwickHalvaneUpmixProcessor processor;
    // The first check covers a snapshot built now from the default parameter values, the second
    // the settings the engine already holds after construction. A default changed on one side
    // only, in the parameter layout or in EngineSettings, fails here.
    expectSameSettings (processor.makeEngineSettings(), EngineSettings {});
    expectSameSettings (processor.getEngine().settings(), EngineSettings {});
}

TEST (EngineSettingsSnapshot, EveryParameterReachesItsFieldWithItsConversion)
{
    using S = const EngineSettings&;
    // Values differ from row to row where the type allows it, so a field wired to a neighbour's
    // parameter shows up. For switches that are on by default, the row writes 0 and expects 0.
    const std::vector<FieldCase> cases {
        { "centerMode", 2.0f, [] (S s) { return static_cast<double> (s.centerMode); }, 2 },
        { "dropVox", 1.0f, [] (S s) { return s.dropVox; }, 1 },
        { "directWidth", 61.3f, [] (S s) { return s.directWidth; }, 61.3 },
        { "onPhase", 12.5f, [] (S s) { return s.onPhase; }, 12.5 },
        { "offPhase", 77.0f, [] (S s) { return s.offPhase; }, 77.0 },
        { "heightRear", 20.0f, [] (S s) { return s.heightRear; }, 20.0 },
        { "heightHighCut", 9000.0f, [] (S s) { return s.heightHighCut; }, 9000.0 },
        { "rearHighCut", 4500.0f, [] (S s) { return s.rearHighCut; }, 4500.0 },
        { "separation", 90.0f, [] (S s) { return s.separation; }, 90.0 },
        { "transientSens", 10.0f, [] (S s) { return s.transientSens; }, 10.0 },
        { "decorrelation", 5.0f, [] (S s) { return s.decorrelation; }, 5.0 },
        { "ambienceLevel", 140.0f, [] (S s) { return s.ambienceLevel; }, 140.0 },
        { "surroundLevel", 15.0f, [] (S s) { return s.surroundLevel; }, 15.0 },
        { "rearLevel", 33.0f, [] (S s) { return s.rearLevel; }, 33.0 },
        { "lfeMode", 1.0f, [] (S s) { return static_cast<double> (s.lfeMode); }, 1 },
        { "lfeLpf", 110.0f, [] (S s) { return s.lfeLpf; }, 110.0 },
        { "lfeSlope", 0.0f, [] (S s) { return static_cast<double> (s.lfeSlope); }, 12 },
        { "lfeGain", -7.5f, [] (S s) { return s.lfeGain; }, -7.5 },
        { "lfePhase", -135.0f, [] (S s) { return s.lfePhase; }, -135.0 },
        { "verticalLfeExclude", 0.0f, [] (S s) { return s.verticalLfeExclude; }, 0 },
        { "downmixIncludeLfe", 1.0f, [] (S s) { return s.downmixIncludeLfe; }, 1 },
        { "stemMode", 0.0f, [] (S s) { return static_cast<double> (s.stemMode); }, 0 },
        { "excludeDirect", 0.0f, [] (S s) { return s.excludeDirect; }, 0 },
        { "excludeAmbience", 0.0f, [] (S s) { return s.excludeAmbience; }, 0 },
        { "excludeLfe", 0.0f, [] (S s) { return s.excludeLfe; }, 0 },
        { "auxDirectTrim", -3.0f, [] (S s) { return s.auxDirectTrim; }, -3.0 },
        { "auxAmbienceTrim", 4.5f, [] (S s) { return s.auxAmbienceTrim; }, 4.5 },
        { "auxLfeTrim", -24.0f, [] (S s) { return s.auxLfeTrim; }, -24.0 },
        { "compatibility", 1.0f, [] (S s) { return static_cast<double> (s.compatibility); }, 1 },
        { "monitor", 3.0f, [] (S s) { return static_cast<double> (s.monitor); }, 3 },
        { "phaseLock", 1.0f, [] (S s) { return s.phaseLock; }, 1 },
        { "outputGain", 9.5f, [] (S s) { return s.outputGain; }, 9.5 },
        { "kill", 1.0f, [] (S s) { return s.kill; }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // A new harness for each row keeps an earlier row's write from hiding a missing connection
        // in a later one.
        ProcessorHarness harness;
        const double before = c.field (harness.processor->makeEngineSettings());
        // Without this guard, a parameter that reaches no field would still pass whenever the
        // expected number equals the default. ASSERT ends the whole test, so later rows do not run
        // after a badly chosen one.
        ASSERT_NE (before, c.expected) << "the case must move the field away from its default";
        harness.setPlain (c.id, c.plainValue);
        // The tolerance absorbs float rounding: 61.3f is not exactly the double 61.3, and a host
        // parameter also passes through a normalised value between 0 and 1.
        EXPECT_NEAR (c.field (harness.processor->makeEngineSettings()), c.expected, 1e-4);
    }
}

TEST (EngineSettingsSnapshot, TheLfeSlopeChoiceMapsToDecibelsPerOctave)
{
    ProcessorHarness harness;
    // Index 0 goes first, because it moves the slope away from its default. The dB24 seen
    // afterwards must then come from the second write.
    harness.setPlain ("lfeSlope", 0.0f);
    EXPECT_EQ (harness.processor->makeEngineSettings().lfeSlope, LfeSlope::dB12);
    harness.setPlain ("lfeSlope", 1.0f);
    EXPECT_EQ (harness.processor->makeEngineSettings().lfeSlope, LfeSlope::dB24);
}

TEST (EngineSettingsSnapshot, BusFlagsFollowTheEnabledStemBuses)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        juce::AudioProcessor::BusesLayout layout;
        bool direct, ambience, lfe;
    };
    // The layouts list input, main output, then the direct, ambience and LFE stems. The first row
    // names no stems and expects all flags off. The last three rows enable one stem each, so two
    // swapped flags cannot cancel out, and they use mono as well as stereo.
    const Case cases[] {
        { ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4()), false, false, false },
        { ProcessorHarness::withAllStems(), true, true, true },
        { ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4(), Set::stereo(), Set::disabled(), Set::disabled()), true, false, false },
        { ProcessorHarness::layoutOf (Set::mono(), Set::stereo(), Set::disabled(), Set::stereo(), Set::disabled()), false, true, false },
        { ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4(), Set::disabled(), Set::disabled(), Set::mono()), false, false, true },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness (c.layout);
        const auto s = harness.processor->makeEngineSettings();
        EXPECT_EQ (s.directBusActive, c.direct);
        EXPECT_EQ (s.ambienceBusActive, c.ambience);
        EXPECT_EQ (s.lfeBusActive, c.lfe);
        // isAuxBusActive() takes an index: 0 is direct, 1 ambience, 2 LFE. It has to agree with
        // the snapshot's flags for the same layout.
        const bool expected[] { c.direct, c.ambience, c.lfe };
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (harness.processor->isAuxBusActive (k), expected[k]);
    }
}

TEST (EngineSettingsSnapshot, AParameterMissingFromTheTreeFailsAtConstructionNamingIt)
{
    BareProcessor bare;
    try
    {
        // The constructor itself must throw, so a missing id is found before any settings are
        // read. An exception of another type passes the catch below and fails the test too.
        hvup::EngineSettingsSource source (bare.state);
        FAIL() << "a tree without the engine's parameters was accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_NE (std::string (e.what()).find ("centerMode"), std::string::npos) << e.what();
    }
}

TEST (EngineSettingsSnapshot, AMissingParameterReadsAsZeroThroughTheRawReader)
{
    BareProcessor bare;
    // Unlike EngineSettingsSource, this reader does not throw for an unknown id. Its 0 cannot be
    // told apart from a parameter that really stands at 0.
    EXPECT_EQ (hvup::readRawParameter (bare.state, "separation"), 0.0f);
}
