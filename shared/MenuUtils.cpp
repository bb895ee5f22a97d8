// MenuUtils: one call per menu entry.

#include <MenuUtils.h>

#include <Bitmap.h>
#include <IconMenuItem.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

namespace {

// How far from the click a release still leaves a context menu open.
constexpr float kClickSlop = 5;

} // namespace

void MenuUtils::AddMenuItem(BMenu* menu, const char* label, uint32 what, const BHandler* handler,
    const BLooper* looper, char shortcut, uint32 modifiers, BBitmap* bitmap)
{
    // With no menu there is no item to own the bitmap, so it is deleted here.
    if (menu == nullptr) {
        delete bitmap;
        return;
    }
    auto* message = new BMessage(what);
    BMenuItem* item = bitmap != nullptr
        ? new IconMenuItem(label, message, shortcut, modifiers, bitmap)
        : new BMenuItem(label, message, shortcut, modifiers);
    item->SetTarget(handler, looper);
    // The item owns its message and any bitmap, so deleting it frees everything built above.
    if (!menu->AddItem(item))
        delete item;
}

void MenuUtils::RunContextMenu(BView* view, BPopUpMenu* menu, BPoint where)
{
    const BPoint screen = view->ConvertToScreen(where);
    // A 10 by 10 screen rectangle centred on the click. Example: a click at screen (100, 50) gives
    // (95, 45)-(105, 55).
    const BRect clickToOpen(
        screen.x - kClickSlop, screen.y - kClickSlop, screen.x + kClickSlop, screen.y + kClickSlop);
    // Go is called with message delivery off and the menu forced open, so it only returns the
    // chosen item, or null, and the message is posted below.
    BMenuItem* chosen = menu->Go(screen, false, true, clickToOpen);
    if (chosen != nullptr && chosen->Message() != nullptr && view->Window() != nullptr)
        view->Window()->PostMessage(chosen->Message());
    // Deleted only after its item's message has been posted.
    delete menu;
}
