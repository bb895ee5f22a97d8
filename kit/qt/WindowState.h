// The Qt-free part of a window's private state: the kit's record of the window that BWindow
// reads and writes without Qt (visibility, size limits, subsets, pointer tracking, drags, the
// hooks of menus and alerts, what a sync must bring to the widget). WindowPrivate.h adds the
// Qt-typed rest (the widget, the frame in pixels, the backing store, the pulse timer).
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Point.h>
#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BBitmap;
class BView;
class BWindow;

// A window's private state as BWindow sees it. The kit makes each as a WindowPrivate
// (kit/qt), which adds the Qt-typed parts; the window owns it through this base.
struct WindowState {
    virtual ~WindowState() = default;

    // What the next sync brings to the widget (see WindowPrivate::RequestSync).
    bool syncPosted = false;
    bool titleChanged = false;
    bool flagsChanged = false;
    bool geometryChanged = false;
    bool limitsChanged = false;
    bool subsetChanged = false;
    bool pulsePending = false;
    bool shown = false;
    // Set once Show has started the window's thread; pulses run from then until Quit.
    bool running = false;
    // Set for the window a bitmap keeps for its views: never shown, its backing store is
    // loaded from the bitmap's pixels before each drawing and written back after it.
    BBitmap* offscreen = nullptr;
    // Read without the kit lock (IsHidden), so kept atomic.
    std::atomic<int32> hideLevel { 1 };
    int32 updatesDisabled = 0;
    // The view that asked for all pointer events until the buttons are released, and the
    // buttons held when it asked (none when it asked outside a press).
    BView* tracking = nullptr;
    uint32 trackingButtons = 0;
    uint32 buttons = 0;
    bigtime_t lastClick = 0;
    int32 clicks = 0;
    float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;
    std::vector<BWindow*> subset;
    bool active = false;
    // A drag that follows the window's own pointer messages, where there is no display to
    // drag on (owned); the point of the dragged image under the pointer; and where the drop
    // notice goes.
    std::unique_ptr<BMessage> drag;
    BPoint dragOffset;
    BMessenger dragReply;
    // Menus install this to see Command+key before the window's own shortcuts; it returns
    // true when a menu item took the key.
    std::function<bool(uint32 key, uint32 modifiers)> menuShortcuts;
    // Set by alerts: closes the window when the application quits, instead of asking it.
    std::function<void()> dismissForQuit;
};
