#include "EditorWindow.h"

#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace juce
{
// One step of the framework's message loop, the step that runDispatchLoopUntil repeats when
// modal loops are compiled in (they are not, in the hosting library).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace hvhost
{
namespace
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

/** The ink of the lettering, outlines and the verdict block: darker than the teal and
    anything else on the paper. */
bool isInk (juce::Colour c)
{
    return c.getPerceivedBrightness() < 0.3f;
}

#if JUCE_WINDOWS
/** What the window shows, copied from its device context: the plug-in's view is a child
    window that draws itself, which the framework's own snapshot of the host's component
    cannot see. */
juce::Image readBackWindow (juce::Component& window)
{
    auto* hwnd = static_cast<HWND> (window.getWindowHandle());
    // The framework paints what changed on the display's vertical blank, which Wine's DXGI
    // never reports: under Wine only the first paint would reach the window. A redraw of the
    // whole window, the plug-in's view included, paints what the editor shows now.
    RedrawWindow (hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client {};
    GetClientRect (hwnd, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return {};

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    auto* windowDc = GetDC (hwnd);
    auto* memoryDc = CreateCompatibleDC (windowDc);
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memoryDc, bitmap);
    const bool copied = BitBlt (memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;

    juce::Image image;
    if (copied && bits != nullptr)
    {
        image = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* bgra = static_cast<const juce::uint8*> (bits) + 4 * (y * width + x);
                pixels.setPixelColour (x, y, juce::Colour (bgra[2], bgra[1], bgra[0]));
            }
    }
    SelectObject (memoryDc, previous);
    DeleteObject (bitmap);
    DeleteDC (memoryDc);
    ReleaseDC (hwnd, windowDc);
    return image;
}
#else
juce::Image readBackWindow (juce::Component&) { return {}; }
#endif
} // namespace

bool showEditor (juce::AudioPluginInstance& plugin, juce::Image& picture, juce::String& error)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return (error = "the plug-in made no editor"), false;
    editor->setTopLeftPosition (40, 30);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Let the plug-in attach its view and draw it, with a few refresh ticks.
    pumpMessages (800);
    if (editor->getPeer() == nullptr)
        return (error = "the editor is not on the desktop"), false;
    std::cout << "editor window " << editor->getWidth() << "x" << editor->getHeight() << "\n";
    picture = readBackWindow (*editor);

    // Hidden first, and its pending callbacks run, as a host's event loop would close it.
    editor->setVisible (false);
    pumpMessages (150);
    editor.reset();
    pumpMessages (50);
    return true;
}

bool comparePictures (const juce::Image& reference, const juce::Image& picture, double minimumMatchingShare, const juce::File& difference)
{
    if (! reference.isValid() || ! picture.isValid())
        return (std::cout << "picture missing\n"), false;
    std::cout << "sizes " << reference.getWidth() << "x" << reference.getHeight() << " and " << picture.getWidth() << "x" << picture.getHeight() << "\n";
    if (reference.getBounds() != picture.getBounds())
        return false;

    constexpr int tolerance = 8; // of 255, per colour component
    juce::Image diff (juce::Image::RGB, reference.getWidth(), reference.getHeight(), true);
    juce::int64 matching = 0, total = 0, referenceInk = 0, pictureInk = 0;
    double sum = 0.0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto a = reference.getPixelAt (x, y), b = picture.getPixelAt (x, y);
            referenceInk += isInk (a) ? 1 : 0;
            pictureInk += isInk (b) ? 1 : 0;
            const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
            matching += d <= tolerance ? 1 : 0;
            sum += d;
            ++total;
            const auto shown = (juce::uint8) juce::jmin (255, 4 * d);
            diff.setPixelAt (x, y, juce::Colour (shown, shown, shown));
        }
    const double share = (double) matching / (double) total;
    const double inkRatio = referenceInk > 0 ? (double) pictureInk / (double) referenceInk : 0.0;
    std::cout << "pixels within " << tolerance << " of 255: " << juce::String (100.0 * share, 2) << " %, mean difference "
              << juce::String (sum / (double) total, 2) << " of 255\n"
              << "ink: " << pictureInk << " pixels against " << referenceInk << " (ratio "
              << juce::String (inkRatio, 3) << ")\n";

    difference.deleteFile();
    juce::FileOutputStream out (difference);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (diff, out);
    // A face of another weight or another family changes how much of the window is lettering
    // far more than the edges of the same glyphs drawn by two font engines do.
    constexpr double inkRatioTolerance = 0.05;
    return share >= minimumMatchingShare && std::abs (inkRatio - 1.0) <= inkRatioTolerance;
}
} // namespace hvhost
