// The kit's window registry, the hooks a window keeps for menus and alerts, and what BWindow
// and BView reach of a window's Qt side, without Qt types. WindowState.h holds the Qt-free
// part of a window's private state, WindowPrivate.h the rest. The registry is BWindow's
// (kit/interface/Window.cpp); the rest is implemented in kit/qt (WindowGlue.cpp).
#pragma once

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <vector>

struct WindowState;

class BBitmap;
class BView;
class BWindow;

namespace kit_private {

// A drop of one of the program's drags on the window, and the fields that carry the dragged
// message and where the drop notice goes.
inline constexpr uint32 kMsgKitDrop = '_KDR';
inline constexpr char kDragMessageField[] = "_kit_drag_message_";
inline constexpr char kDropNoticeField[] = "_kit_drop_notice_";
// The button whose press a B_MOUSE_DOWN reports; "buttons" holds every button down.
inline constexpr char kPressedButtonField[] = "_kit_pressed_button_";

// Every window that exists, in the order they were made.
std::vector<BWindow*> AllWindows();
bool WindowExists(BWindow* window);

// The deepest visible view at a window point, or null.
BView* ViewAt(BWindow* window, BPoint windowPoint);

// A window, never shown and not among the application's windows, whose views draw into
// bitmap's pixels. The bitmap owns it.
BWindow* MakeOffscreenWindow(BBitmap* bitmap);

// Raises the shown floating windows that float over front: those of the application and
// those of subsets that front belongs to. Called whenever front comes to the front.
void RaiseFloatingWindows(BWindow* front);

// Set by alerts: closes the window when the application quits, instead of asking it.
// Null for other windows. With the window's lock held.
std::function<void()> DismissForQuit(BWindow* window);
void SetDismissForQuit(BWindow* window, std::function<void()> dismiss);

// Menus install this to see Command+key before the window's own shortcuts; it returns true
// when a menu item took the key. Installed once: later calls keep the first.
void InstallMenuShortcuts(BWindow* window, std::function<bool(uint32 key, uint32 modifiers)> take);

// The window's private state, made as the kit's WindowPrivate, with frame (screen
// coordinates) as the window's frame in pixels.
std::unique_ptr<WindowState> MakeWindowPrivate(BWindow* window, BRect frame);

// Whether the window's Qt widget has been made.
bool HasWindowWidget(const BWindow* window);
// Cuts the widget, if any, off from the window: it no longer reaches it.
void DetachWindowWidget(BWindow* window);
// Hides the widget, if any. On the GUI thread.
void HideWindowWidget(BWindow* window);
// Asks for the widget to be brought in line with the kit's record of the window (see
// WindowPrivate::RequestSync). With the kit lock held.
void RequestWindowSync(BWindow* window);
// Starts, restarts or stops the window's pulse timer after its rate or its views changed.
void StartPulse(BWindow* window);
// Gives an offscreen window a white backing store, with alpha, of the size of bounds.
void MakeOffscreenBacking(BWindow* window, BRect bounds);

} // namespace kit_private
