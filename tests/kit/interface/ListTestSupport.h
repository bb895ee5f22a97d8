// Shared by the list tests: the pointer posted the way the desktop delivers it, and the
// window's pixels.
#pragma once

#include "ControlsTestSupport.h"
#include <WindowProbe.h>

#include <QImage>

// where is in window coordinates.
inline void PostMouse(BWindow* window, uint32 what, BPoint where, int32 buttons, int32 clicks = 1,
    int32 modifiers = 0)
{
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddInt32("buttons", buttons);
    message.AddInt32("modifiers", modifiers);
    if (what == B_MOUSE_DOWN)
        message.AddInt32("clicks", clicks);
    window->PostMessage(&message, window);
}

inline void PostClick(BWindow* window, BPoint where, int32 clicks = 1, int32 modifiers = 0)
{
    PostMouse(window, B_MOUSE_DOWN, where, B_PRIMARY_MOUSE_BUTTON, clicks, modifiers);
    PostMouse(window, B_MOUSE_UP, where, 0);
}

// Presses at from, moves to to in steps with the button down, and releases there.
inline void PostDrag(BWindow* window, BPoint from, BPoint to, int steps = 4)
{
    PostMouse(window, B_MOUSE_DOWN, from, B_PRIMARY_MOUSE_BUTTON);
    for (int step = 1; step <= steps; step++) {
        BPoint at(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps);
        PostMouse(window, B_MOUSE_MOVED, at, B_PRIMARY_MOUSE_BUTTON);
    }
    PostMouse(window, B_MOUSE_UP, to, 0);
}

using test_support::WindowPixels;
