// MenuUtils: one call per menu entry.

#include <MenuUtils.h>

#include <Bitmap.h>
#include <IconMenuItem.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

void MenuUtils::AddMenuItem(BMenu* menu, const char* label, uint32 what, const BHandler* handler,
    const BLooper* looper, char shortcut, uint32 modifiers, BBitmap* bitmap)
{
    if (menu == nullptr) {
        delete bitmap;
        return;
    }
    auto* message = new BMessage(what);
    BMenuItem* item = bitmap != nullptr
        ? new IconMenuItem(label, message, shortcut, modifiers, bitmap)
        : new BMenuItem(label, message, shortcut, modifiers);
    item->SetTarget(handler, looper);
    if (!menu->AddItem(item))
        delete item;
}
