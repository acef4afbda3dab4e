/*
 * Sends real left clicks to the X server through its test extension, over a connection that each
 * call opens and closes, and can install a process-wide handler that ignores X errors.
 */
#include "XPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xpointer
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignoreError);
}

bool clickAt (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (available)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        // XSync waits until the server has handled the move, so the press lands at the new
        // position.
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return available;
}
} // namespace xpointer
