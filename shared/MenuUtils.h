// MenuUtils: builds one menu entry in a single call, and runs a view's context menu. Holds
// no state.
#pragma once

#include <SupportDefs.h>

class BBitmap;
class BHandler;
class BLooper;
class BMenu;
class BPopUpMenu;
class BView;
struct BPoint;

class MenuUtils {
public:
    MenuUtils() = default;

    // Appends to menu a new item sending a fresh message `what` to handler in looper: an
    // IconMenuItem when bitmap is not null (the item takes it over), else a plain item.
    // The menu owns the item and the item its message. A shortcut of 0 means none.
    void AddMenuItem(BMenu* menu, const char* label, uint32 what, const BHandler* handler,
        const BLooper* looper, char shortcut, uint32 modifiers, BBitmap* bitmap);

    // Shows menu at where (view coordinates) and waits for the user's choice; a release
    // within 5 pixels of the click leaves it open. The chosen item's message is posted to
    // the view's window. Deletes the menu.
    void RunContextMenu(BView* view, BPopUpMenu* menu, BPoint where);
};
