#pragma once

// Real pointer input for the window test: clicks sent through the X server's test
// extension, so they reach whichever window is under the pointer (the plug-in's own).
// Kept apart from the framework's headers, which clash with X11's macros.
namespace xpointer
{
/** Makes X errors non-fatal for the whole process, as a host application does. The
    framework installs such a handler only in its own standalone applications; without one,
    Xlib's default handler exits on the first error (a window property that a display with
    no window manager lacks, for instance). */
void tolerateXErrors();

/** Moves the pointer to (x, y) on the screen and clicks the left button. False when no X
    display or no test extension is available. */
bool clickAt (int x, int y);
} // namespace xpointer
