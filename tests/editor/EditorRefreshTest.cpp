// The refresh tick: the snapshot follows the processor's published values and the status
// badge follows the verdict and the bypass switch.
#include "EditorTestSupport.h"

#include "processor/ParameterIds.h"

using namespace editortest;

namespace
{
using Set = juce::AudioChannelSet;

// Opens the editor on a processor with all its output buses enabled and lets a test feed it a
// programme. Ticks are made by calling timerCallback() directly, so a test decides when the
// snapshot is taken.
struct EditorRefresh : EditorFixture
{
    void SetUp() override
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::stereo());
        // 12 + 2 + 2 + 1 = 17 output channels, the count a tick is expected to report.
        layout.outputBuses.addArray ({ Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono() });
        ASSERT_TRUE (processor->setBusesLayout (layout));
        // Comes last so that the editor is created on a processor that already has this layout.
        EditorFixture::SetUp();
    }

    /** Half a second of noise with a bass line, in host-sized blocks. */
    void play (double sampleRate)
    {
        constexpr int blockSize = 512;
        processor->prepareToPlay (sampleRate, blockSize);
        // The fixed seed gives the same noise on every run.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        // Whole blocks only: at 44100 Hz, 22050 / 512 gives 43 blocks, or 22016 samples.
        for (int block = 0; block < (int) (0.5 * sampleRate) / blockSize; ++block)
        {
            // Input and output share this buffer, so the previous block's output has to be cleared
            // before new input is written.
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                // The phase counts samples from the start of the first block, so the sine runs on
                // without a jump at block edges. At 44100 Hz it is about 49 Hz.
                const auto bass = 0.3f * std::sin (0.007f * (float) (block * blockSize + i));
                // The bass is the same in both channels while each draws its own noise of up to
                // 0.1 either way, giving a correlated and an uncorrelated part.
                buffer.setSample (0, i, bass + 0.2f * (random.nextFloat() - 0.5f));
                buffer.setSample (1, i, bass + 0.2f * (random.nextFloat() - 0.5f));
            }
            processor->processBlock (buffer, midi);
        }
    }
};
} // namespace

// Audio has been processed at 44100 Hz, yet the snapshot still reads 48000 and 12 channels:
// processing alone does not reach the editor, only a tick does.
TEST_F (EditorRefresh, BeforeTheFirstTickTheSnapshotHoldsItsInitialValues)
{
    play (44100.0);
    const auto& s = editor->getSnapshot();
    EXPECT_EQ (s.inputPeakDb[0], -200.0f);
    EXPECT_EQ (s.bedPeakDb[0], 0.0f);
    EXPECT_EQ (s.stemPeakDb[2], 0.0f);
    EXPECT_TRUE (s.qcPass);
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.outputChannels, 12);
    EXPECT_TRUE (editor->getTopBar().status.isEmpty()) << "the badge is set on the first tick";
}

TEST_F (EditorRefresh, ATickCopiesThePublishedValues)
{
    play (44100.0);
    editor->timerCallback();

    const auto& s = editor->getSnapshot();
    // No block is processed between the tick and these reads, so the published values cannot move
    // and exact equality is fair.
    const auto& m = processor->getPublishedMeters();
    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ (s.inputPeakDb[c], m.inputPeakDb[c].load());
    for (size_t c = 0; c < s.bedPeakDb.size(); ++c)
        EXPECT_EQ (s.bedPeakDb[c], m.bedPeakDb[c].load()) << c;
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ (s.stemPeakDb[c], m.stemPeakDb[c].load()) << c;
    // Equality alone would also hold if neither side had ever been updated; the input peak starts
    // at -200.
    EXPECT_GT (s.inputPeakDb[0], -30.0f) << "the programme reached the meters";
    EXPECT_TRUE (s.directBusActive && s.ambienceBusActive && s.lfeBusActive);
    EXPECT_EQ (s.ituMatchPercent, m.ituMatchPercent.load());
    EXPECT_EQ (s.foldMatchPercent, m.foldMatchPercent.load());
    EXPECT_EQ (s.unityResidualDb, m.unityResidualDb.load());
    EXPECT_EQ (s.downmixErrorDb, m.downmixErrorDb.load());
    EXPECT_EQ (s.monoCompatibility, m.monoCompatibility.load());
    EXPECT_EQ (s.qcPass, m.qcPass.load());
    EXPECT_EQ (s.sampleRate, 44100.0);
    EXPECT_EQ (s.outputChannels, 17) << "bed plus the three stem buses";
    // The badge is checked against whichever verdict the programme produced, so this test does not
    // depend on the verdict itself.
    EXPECT_EQ (editor->getTopBar().status, s.qcPass ? "APPLE QC PASS" : "APPLE QC WARN");
    EXPECT_EQ (editor->getTopBar().statusEmphasised, ! s.qcPass);
}

TEST_F (EditorRefresh, BypassShowsOnTheBadgeFromTheNextTick)
{
    editor->timerCallback();
    EXPECT_EQ (editor->getTopBar().status, "APPLE QC PASS");

    // Setting the parameter does not update the badge text by itself here; the following tick
    // does.
    automate (hvup::ids::bypass, 1.0f);
    editor->timerCallback();
    EXPECT_EQ (editor->getTopBar().status, "BYPASSED");
    EXPECT_FALSE (editor->getTopBar().statusEmphasised);

    automate (hvup::ids::bypass, 0.0f);
    editor->timerCallback();
    EXPECT_EQ (editor->getTopBar().status, "APPLE QC PASS");
}
