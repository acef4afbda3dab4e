// What an open window repaints: on a refresh tick only the displays that visibly changed,
// nothing at all while the meters are still (silence, bypass), and a control alone when its
// value moves. Every repaint request of the window is recorded where the framework hands it
// to the window's cached image.
#include "EditorTestSupport.h"

#include "editor/DisplayRefresh.h"
#include "editor/LevelMeters.h"
#include "editor/QcPanel.h"
#include "processor/ParameterIds.h"

using namespace editortest;

namespace
{
using Set = juce::AudioChannelSet;
using Areas = std::vector<juce::Rectangle<int>>;

/** Stands in for the window's cached image and keeps every area the window asks to repaint. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c)
        : component (c)
    {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& component;
    Areas areas;
};

struct EditorRepaint : EditorFixture
{
    void SetUp() override
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::stereo());
        layout.outputBuses.addArray ({ Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono() });
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, blockSize);
        EditorFixture::SetUp();
        editor->setDetailMode (true);
        editor->setVisible (true); // a hidden component drops its repaints before they reach anyone
        recorder = new RepaintRecorder (*editor);
        editor->setCachedComponentImage (recorder); // owned by the editor from here
    }

    void TearDown() override { editor->setCachedComponentImage (nullptr); }

    /** A tenth of a second of a bass line under noise, or of silence. */
    void play (bool programme)
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 10; ++block)
        {
            buffer.clear();
            if (programme)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto t = (float) (position + i);
                    const auto bass = 0.3f * std::sin (0.007f * t);
                    buffer.setSample (0, i, bass + 0.3f * (random.nextFloat() - 0.5f));
                    buffer.setSample (1, i, bass + 0.3f * (random.nextFloat() - 0.5f));
                }
            position += blockSize;
            processor->processBlock (buffer, midi);
        }
    }

    /** One tick, and the areas it asked to repaint. */
    Areas tick()
    {
        recorder->areas.clear();
        editor->timerCallback();
        return recorder->areas;
    }

    static constexpr int blockSize = 480;
    RepaintRecorder* recorder = nullptr;
    juce::Random random { 11 };
    int position = 0;
};

int totalArea (const Areas& areas)
{
    int sum = 0;
    for (const auto& a : areas)
        sum += a.getWidth() * a.getHeight();
    return sum;
}
} // namespace

TEST_F (EditorRepaint, AStillWindowInSilenceRepaintsNothing)
{
    play (false);
    tick(); // the first tick takes over what the processor has published so far
    for (int i = 0; i < 5; ++i)
    {
        play (false);
        EXPECT_TRUE (tick().empty()) << "tick " << i;
    }
}

TEST_F (EditorRepaint, ABypassedWindowRepaintsNothingOnceTheBadgeSaysSo)
{
    play (true);
    tick();
    automate (hvup::ids::bypass, 1.0f);
    play (true);
    tick(); // the badge turns to BYPASSED

    for (int i = 0; i < 5; ++i)
    {
        play (true);
        EXPECT_TRUE (tick().empty()) << "tick " << i;
    }
}

TEST_F (EditorRepaint, AProgrammeRepaintsOnlyTheMetersAndPanelsNeverTheWholeWindow)
{
    play (true);
    tick();
    play (true);
    const auto areas = tick();

    ASSERT_FALSE (areas.empty()) << "the meters move";
    const auto window = editor->getLocalBounds();
    const juce::Rectangle<int> displays (0, 60, editor->getWidth(), 300 - 60); // QC panel and meters
    for (const auto& area : areas)
    {
        EXPECT_NE (area, window);
        EXPECT_TRUE (displays.contains (area) || area.getY() >= editor->getHeight() - 60) << area.toString();
    }
    EXPECT_LT (totalArea (areas), window.getWidth() * window.getHeight() / 8);
}

TEST_F (EditorRepaint, AKnobMovedByTheHostRepaintsItselfOnly)
{
    tick();
    recorder->areas.clear();
    automate (hvup::ids::onPhase, 60.0f);

    const auto knob = editor->findControl (hvup::ids::onPhase)->getBounds();
    ASSERT_FALSE (recorder->areas.empty());
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (knob.contains (area)) << area.toString();
}

namespace
{
constexpr int detailWidth = 1200, detailHeight = 826;

Areas changes (DisplaySnapshot& shown, const DisplaySnapshot& latest)
{
    return hvup::refresh::takeVisibleChanges (shown, latest, true, detailWidth, detailHeight);
}

/** How far in pixels the fill edge of a detail-view bar moves per dB. */
float pixelsPerDb()
{
    const auto g = hvup::meters::geometryFor (true);
    return (g.height() - 2.8f) / 60.0f;
}

juce::Rectangle<int> bedBar (int channel)
{
    const auto g = hvup::meters::geometryFor (true);
    return juce::Rectangle<float> (hvup::meters::bedBarX (channel, g), g.top, g.barWidth, g.height()).getSmallestIntegerContainer().expanded (1);
}
} // namespace

TEST (DisplayRefresh, EqualSnapshotsRepaintNothing)
{
    DisplaySnapshot shown, latest;
    shown.bedPeakDb.fill (-20.0f);
    latest.bedPeakDb.fill (-20.0f);
    EXPECT_TRUE (changes (shown, latest).empty());
}

TEST (DisplayRefresh, ABarIsRepaintedOnlyWhenItsFillEdgeMovedByMoreThanAPixel)
{
    struct Case
    {
        float movePixels;
        bool repainted;
    };
    for (const auto c : { Case { 0.4f, false }, Case { 0.95f, false }, Case { 1.2f, true }, Case { 30.0f, true }, Case { -2.0f, true } })
    {
        DisplaySnapshot shown, latest;
        shown.bedPeakDb.fill (-30.0f);
        latest.bedPeakDb = shown.bedPeakDb;
        latest.bedPeakDb[5] = -30.0f + c.movePixels / pixelsPerDb();

        const auto areas = changes (shown, latest);
        if (c.repainted)
        {
            ASSERT_EQ (areas.size(), 1u) << c.movePixels;
            EXPECT_EQ (areas[0], bedBar (5));
            EXPECT_EQ (shown.bedPeakDb[5], latest.bedPeakDb[5]) << "drawn from now on";
        }
        else
        {
            EXPECT_TRUE (areas.empty()) << c.movePixels;
            EXPECT_EQ (shown.bedPeakDb[5], -30.0f) << "the screen keeps the level it shows";
        }
    }
}

TEST (DisplayRefresh, ASlowDriftIsMeasuredFromWhatIsOnScreen)
{
    DisplaySnapshot shown, latest;
    shown.bedPeakDb.fill (-30.0f);
    latest.bedPeakDb = shown.bedPeakDb;

    // Steps of 0.6 pixels: none alone is worth a repaint, the second one adds up to more than one.
    latest.bedPeakDb[2] += 0.6f / pixelsPerDb();
    EXPECT_TRUE (changes (shown, latest).empty());
    latest.bedPeakDb[2] += 0.6f / pixelsPerDb();
    EXPECT_EQ (changes (shown, latest), Areas { bedBar (2) });
}

TEST (DisplayRefresh, EachPanelIsRepaintedWhenItsTextOrColourChanges)
{
    struct Case
    {
        const char* what;
        void (*change) (DisplaySnapshot&);
        juce::Rectangle<int> area;
    };
    const auto card = [] (int i) {
        const auto c = hvup::qc::cardColumns[i];
        return juce::Rectangle<float> (c.x, hvup::qc::cardTop, c.width, hvup::qc::cardHeight).getSmallestIntegerContainer();
    };
    const auto g = hvup::meters::geometryFor (true);
    const auto stem1 = juce::Rectangle<float> (hvup::meters::stemBarX (1, g, detailWidth), g.top, hvup::meters::stemBarWidth (g), g.height())
                           .getSmallestIntegerContainer()
                           .expanded (1);

    const Case cases[] = {
        { "verdict", [] (DisplaySnapshot& s) { s.qcPass = false; }, hvup::qc::verdictArea.getSmallestIntegerContainer() },
        { "downmix error", [] (DisplaySnapshot& s) { s.downmixErrorDb = 1.25f; }, card (0) },
        { "correlation", [] (DisplaySnapshot& s) { s.monoCompatibility = 0.5f; }, card (1) },
        { "unity sum", [] (DisplaySnapshot& s) { s.unityResidualDb = -40.0f; }, card (2) },
        { "itu match sub-text", [] (DisplaySnapshot& s) { s.foldMatchPercent = 97.0f; }, card (3) },
        { "clip warning", [] (DisplaySnapshot& s) { s.outputClip = true; }, hvup::meters::clipWarningArea (detailWidth).getSmallestIntegerContainer() },
        { "phase lock", [] (DisplaySnapshot& s) { s.phaseLockEngaged = true; },
          hvup::qc::phaseLockArea.getSmallestIntegerContainer().getIntersection ({ 0, 0, detailWidth, detailHeight }) },
        { "stem bus colour", [] (DisplaySnapshot& s) { s.ambienceBusActive = true; }, stem1 },
    };
    for (const auto& c : cases)
    {
        DisplaySnapshot shown, latest;
        c.change (latest);
        EXPECT_EQ (changes (shown, latest), Areas { c.area }) << c.what;
        EXPECT_TRUE (changes (shown, latest).empty()) << c.what << ": taken over";
    }
}

TEST (DisplayRefresh, AValueThatReadsTheSameRepaintsNothing)
{
    DisplaySnapshot shown, latest;
    latest.monoCompatibility = 0.998f;   // still reads 1.00
    latest.ituMatchPercent = 100.02f;    // still reads 100.0 %
    latest.phaseLockReductionDb = -3.0f; // phase lock not engaged: no line either way
    shown.inputClip = true;              // CLIP IN either way: the latched input clip wins
    latest.inputClip = true;
    latest.outputClip = true;
    EXPECT_TRUE (changes (shown, latest).empty());
}

TEST (DisplayRefresh, TheStatusTextIsRepaintedWhenTheRateOrChannelCountChanges)
{
    DisplaySnapshot shown, latest;
    latest.sampleRate = 44100.0;
    const auto areas = changes (shown, latest);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0].getY(), detailHeight - 53);
    EXPECT_EQ (areas[0].getX(), 262);

    latest.outputChannels = 17;
    EXPECT_EQ (changes (shown, latest).size(), 1u);
}
