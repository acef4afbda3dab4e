#include "ProcessorHarness.h"

#include "UpmixEngine.h"

#include <cctype>

namespace
{
using namespace hvup::engine;
using Set = juce::AudioChannelSet;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numSamples = 8 * blockSize;

/** The engine on its own, with separate input and output buffers in its own bed order:
    what the processor must reproduce on the host's buffer. */
struct ReferenceRender
{
    juce::AudioBuffer<float> bed { bedChannelCount, numSamples };
    juce::AudioBuffer<float> stems { 5, numSamples }; // direct L R, ambience L R, LFE

    ReferenceRender (const juce::AudioBuffer<float>& input, int numInputs, const EngineSettings& settings)
    {
        UpmixEngine engine;
        engine.prepare (sampleRate);
        engine.applySettings (settings);
        engine.reset();

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const float* in[2] { input.getReadPointer (0, start), input.getReadPointer (numInputs > 1 ? 1 : 0, start) };
            float* out[bedChannelCount];
            for (int c = 0; c < bedChannelCount; ++c)
                out[c] = bed.getWritePointer (c, start);
            float* direct[2] { stems.getWritePointer (0, start), stems.getWritePointer (1, start) };
            float* ambience[2] { stems.getWritePointer (2, start), stems.getWritePointer (3, start) };
            float* lfe[1] { stems.getWritePointer (4, start) };
            const bool withStems = settings.directBusActive;
            engine.applySettings (settings);
            engine.process (in, numInputs, out, bedChannelCount, withStems ? direct : nullptr, withStems ? 2 : 0,
                            withStems ? ambience : nullptr, withStems ? 2 : 0, withStems ? lfe : nullptr, withStems ? 1 : 0, blockSize);
        }
    }
};

/** Settings under which every engine channel carries its own signal: the heights get direct
    sound, rear heights sit lower than front heights, rears and heights are filtered apart. */
void makeChannelsDistinct (ProcessorHarness& harness)
{
    harness.setPlain ("onPhase", 60.0f);
    harness.setPlain ("heightRear", 35.0f);
    harness.setPlain ("rearHighCut", 3000.0f);
    harness.setPlain ("heightHighCut", 9000.0f);
    harness.setPlain ("surroundLevel", 90.0f);
    harness.setPlain ("rearLevel", 45.0f);
    harness.setPlain ("directWidth", 50.0f);
}

// Where each engine channel (L R C LFE Lss Rss Lrs Rrs Ltf Rtf Ltr Rtr) sits in a 7.1.4 bus
// buffer, which the framework orders L R C LFE Lss Rss Ltf Rtf Ltr Rtr Lrs Rrs.
const std::vector<int> busChannelOf714 { 0, 1, 2, 3, 4, 5, 10, 11, 6, 7, 8, 9 };

// Layouts are made when a test runs: the framework's leak check runs before the test
// framework's own globals (its parameter lists among them) are destroyed.
struct RoutingCase
{
    const char* what;
    juce::AudioProcessor::BusesLayout (*layout)();
    int numInputs;
    std::vector<int> busChannelOfEngineChannel;
    bool stems;
};

void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << c.what;
}

bool isLeftRightPair (int a, int b)
{
    return b == a + 1 && a % 2 == 0 && a != bedCentre;
}

std::string caseName (const ::testing::TestParamInfo<RoutingCase>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c != 0; ++c)
        if (std::isalnum (static_cast<unsigned char> (*c)))
            name += *c;
    return name;
}

class BedRouting : public ::testing::TestWithParam<RoutingCase>
{
};
} // namespace

TEST_P (BedRouting, EveryEngineChannelLandsOnTheBusChannelOfItsSpeaker)
{
    const auto& c = GetParam();
    ProcessorHarness harness (c.layout());
    makeChannelsDistinct (harness);
    if (c.stems)
    {
        // Half of each component leaves the bed, so both the bed and every stem carry sound.
        harness.setPlain ("auxDirectTrim", -6.0f);
        harness.setPlain ("auxAmbienceTrim", -6.0f);
        harness.setPlain ("auxLfeTrim", -6.0f);
    }
    harness.prepare (sampleRate, blockSize);

    const auto input = makeProgramme (c.numInputs, numSamples, sampleRate);
    const auto output = harness.render (input, blockSize);
    const ReferenceRender reference (input, c.numInputs, harness.processor->makeEngineSettings());

    // The check means something only if no two engine channels are alike (a mono input
    // leaves each left and right pair the same, but every speaker pair still differs).
    for (int a = 0; a < bedChannelCount; ++a)
        for (int b = a + 1; b < bedChannelCount; ++b)
        {
            if (c.numInputs > 1 || ! isLeftRightPair (a, b))
            {
                ASSERT_GT (maxAbsDifference (reference.bed.getReadPointer (a), reference.bed.getReadPointer (b), numSamples), 1e-3f)
                    << "engine channels " << a << " and " << b << " are alike";
            }
        }

    for (size_t k = 0; k < c.busChannelOfEngineChannel.size(); ++k)
        EXPECT_LT (maxAbsDifference (output.getReadPointer (c.busChannelOfEngineChannel[k]), reference.bed.getReadPointer (static_cast<int> (k)), numSamples), 1e-6f)
            << "engine channel " << k;

    EXPECT_EQ (harness.processor->getTotalNumOutputChannels(), static_cast<int> (c.busChannelOfEngineChannel.size()) + (c.stems ? 5 : 0));

    if (c.stems)
    {
        const int firstStemChannel = static_cast<int> (c.busChannelOfEngineChannel.size());
        for (int s = 0; s < 5; ++s)
        {
            EXPECT_GT (peakOf (reference.stems.getReadPointer (s), numSamples), 1e-3f) << "stem channel " << s;
            EXPECT_LT (maxAbsDifference (output.getReadPointer (firstStemChannel + s), reference.stems.getReadPointer (s), numSamples), 1e-6f)
                << "stem channel " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Layouts,
    BedRouting,
    ::testing::Values (RoutingCase { "stereo in, 7.1.4 bed", [] { return ProcessorHarness::layoutOf (Set::stereo(), Set::create7point1point4()); }, 2, busChannelOf714, false },
                       RoutingCase { "mono in, 7.1.4 bed", [] { return ProcessorHarness::layoutOf (Set::mono(), Set::create7point1point4()); }, 1, busChannelOf714, false },
                       RoutingCase { "stereo in, stereo bed", [] { return ProcessorHarness::layoutOf (Set::stereo(), Set::stereo()); }, 2, { 0, 1 }, false },
                       RoutingCase { "stereo in, 7.1.4 bed and stems", [] { return ProcessorHarness::withAllStems(); }, 2, busChannelOf714, true }),
    caseName);
