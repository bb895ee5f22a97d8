// BPopUpMenu: a menu shown on its own at a point of the screen, for context menus and the
// menus of menu fields. Whoever creates it owns it, except with an asynchronous Go and
// SetAsyncAutoDestruct(true), where it deletes itself once it closes.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    // Opens the menu with its top-left corner at where (screen coordinates) and, unless
    // async, waits until it closes: returns the chosen item, or null when the user chose
    // nothing (Escape, a click outside). Items send their messages only when
    // deliversMessage (always when async). A release of the mouse button that chooses
    // nothing leaves the menu open when openAnyway, or when it happens inside clickToOpen
    // (screen coordinates); otherwise it closes the menu. On the GUI thread the wait keeps
    // the other windows working, while the calling window gets no message until it ends.
    BMenuItem* Go(
        BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
    BMenuItem* Go(
        BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool async = false);

    void SetAsyncAutoDestruct(bool on) { fAutoDestruct = on; }
    bool AsyncAutoDestruct() const { return fAutoDestruct; }

private:
    BMenuItem* Run(
        BPoint where, bool deliversMessage, bool openAnyway, const BRect* clickToOpen, bool async);

    bool fAutoDestruct = false;
};
