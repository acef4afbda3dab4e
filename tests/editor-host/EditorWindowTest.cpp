// The built VST3 in a real window: loaded from disk through the framework's VST3 hosting,
// its editor put on an X display (run under xvfb-run), switched between its two views by
// real clicks on DETAIL and COMPACT, and closed and reopened twenty times.
#include "HostedPlugin.h"
#include "XPointer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace juce
{
// One step of the framework's message loop on Linux, the step that runDispatchLoopUntil
// repeats when modal loops are compiled in (they are not, in the hosting library).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int compactWidth = 980, compactHeight = 496;
constexpr int detailWidth = 1200, detailHeight = 826;
// The top bar's last button (DETAIL or COMPACT) spans the last 92 pixels of the content
// area, which ends 26 pixels from the window's right edge; the bar runs from y 16 to 48.
constexpr int switchButtonFromRight = 26 + 46;
constexpr int switchButtonY = 32;
// Where the host puts its window on the screen.
constexpr int windowX = 40, windowY = 30;

juce::File builtBundle()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("HALVANE_VST3", {});
    if (overridden.isNotEmpty())
        return juce::File (overridden);
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return juce::File (HALVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}

/** A host's plug-in window: the hosted editor on the desktop at a fixed place. */
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (windowX, windowY);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Let the plug-in attach and draw its view.
        pumpMessages (300);
    }

    ~HostWindow()
    {
        // The framework's X11 embedding posts callbacks that point at the embedding itself
        // while it handles window events; hide the window and let those run before the
        // window goes, as a DAW's event loop would, so none outlives it.
        if (editor != nullptr)
            editor->setVisible (false);
        pumpMessages (150);
        editor.reset();
        pumpMessages (50);
    }

    bool hasSize (int width, int height) const { return editor->getWidth() == width && editor->getHeight() == height; }

    /** A real click on the top bar's view switch of a window of the given width. */
    bool clickViewSwitch (int currentWidth) const
    {
        return xpointer::clickAt (windowX + currentWidth - switchButtonFromRight, windowY + switchButtonY);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct EditorWindow : ::testing::Test
{
    void SetUp() override
    {
        xpointer::tolerateXErrors();
        loaded = hvhost::loadVst3 (builtBundle(), 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        ASSERT_TRUE (loaded.instance->hasEditor());
    }

    void TearDown() override
    {
        loaded.instance.reset();
        pumpMessages (50);
    }

    hvhost::LoadedPlugin loaded;
};
} // namespace

TEST_F (EditorWindow, OpensCompactAndIsResizedByDetailAndCompact)
{
    HostWindow window (*loaded.instance);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_NE (window.editor->getPeer(), nullptr) << "the window is on the display";
    EXPECT_TRUE (window.hasSize (compactWidth, compactHeight));

    ASSERT_TRUE (window.clickViewSwitch (compactWidth)) << "the X test extension is needed";
    EXPECT_TRUE (pumpUntil ([&] { return window.hasSize (detailWidth, detailHeight); }, 5000))
        << "after DETAIL: " << window.editor->getWidth() << "x" << window.editor->getHeight();

    ASSERT_TRUE (window.clickViewSwitch (detailWidth));
    EXPECT_TRUE (pumpUntil ([&] { return window.hasSize (compactWidth, compactHeight); }, 5000))
        << "after COMPACT: " << window.editor->getWidth() << "x" << window.editor->getHeight();
}

TEST_F (EditorWindow, ClosedAndReopenedTwentyTimesKeepingTheLastView)
{
    {
        HostWindow window (*loaded.instance);
        ASSERT_NE (window.editor, nullptr);
        ASSERT_TRUE (window.clickViewSwitch (compactWidth));
        ASSERT_TRUE (pumpUntil ([&] { return window.hasSize (detailWidth, detailHeight); }, 5000));
    }

    for (int round = 0; round < 20; ++round)
    {
        HostWindow window (*loaded.instance);
        ASSERT_NE (window.editor, nullptr) << "round " << round;
        ASSERT_NE (window.editor->getPeer(), nullptr) << "round " << round;
        EXPECT_TRUE (window.hasSize (detailWidth, detailHeight)) << "round " << round << " opened in the last view used";
    }

    // The plug-in still answers after all that.
    HostWindow last (*loaded.instance);
    ASSERT_TRUE (last.clickViewSwitch (detailWidth));
    EXPECT_TRUE (pumpUntil ([&] { return last.hasSize (compactWidth, compactHeight); }, 5000));
}
