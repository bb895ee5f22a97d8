// The kit's window registry and the hooks a window keeps for menus and alerts, without Qt
// types; WindowPrivate.h holds the rest of a window's private state.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <functional>
#include <vector>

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

} // namespace kit_private
