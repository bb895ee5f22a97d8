// BMenu: a view that lists menu items in a column (or a row, for menu bars) and lets the
// user choose one. The menu owns its items; an item owns its submenu. A menu that is not a
// menu bar is shown in a pop-up window of the kit while it is open.
#pragma once

#include <Messenger.h>
#include <View.h>

#include <vector>

class BHandler;
class BMenuItem;
struct MenuSession;

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN,
    B_ITEMS_IN_MATRIX
};

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;

    // Adding passes ownership of the item (or of the submenu, wrapped in a new item) to
    // the menu. A bad index or an item already in a menu is refused with false.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Removing hands the item (and its submenu) back to the caller, who must delete it.
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenuItem* item);
    bool RemoveItem(BMenu* submenu);

    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 CountItems() const { return static_cast<int32>(fItems.size()); }
    int32 IndexOf(BMenuItem* item) const;
    int32 IndexOf(BMenu* submenu) const;
    // Search this menu and its submenus, depth first.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    // The first marked item of this menu (not its submenus), or null.
    BMenuItem* FindMarked() const;

    // Aims every item of this menu (not its submenus) at target.
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    virtual void SetEnabled(bool enabled);
    // False also when a menu above this one is disabled.
    bool IsEnabled() const;
    // In radio mode, marking an item unmarks the others, and choosing an item marks it.
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const { return fRadioMode; }
    // The item that opens this menu shows the label of the marked item.
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const { return fLabelFromMarked; }

    // The item that opens this menu and the menu that holds that item.
    BMenuItem* Superitem() const { return fSuperitem; }
    BMenu* Supermenu() const;
    menu_layout Layout() const { return fLayout; }

protected:
    // Kit-private for the menu classes: lays the items out (when something changed) from
    // each item's content size and the menu's margins.
    void LayoutItems() const;
    // The item whose frame holds point (menu coordinates), or null.
    BMenuItem* ItemAtPoint(BPoint point) const;
    // Marks the layout stale and redraws.
    void InvalidateLayout();
    // Called when an item of this menu changed its mark.
    void ItemMarked(BMenuItem* item);
    void SetResizeToFit(bool resize) { fResizeToFit = resize; }
    bool ResizeToFit() const { return fResizeToFit; }

    // Kit-private for the menu classes: a column menu taller than the screen shows
    // height pixels of its items at a time, between two scroll arrows; 0 shows them all.
    void SetVisibleHeight(float height);
    bool IsScrollable() const { return fVisibleHeight > 0; }
    // -1 over the upper scroll arrow, 1 over the lower one, 0 elsewhere (menu coordinates).
    int32 ScrollArrowAt(BPoint point) const;
    // Scrolls the items by delta pixels (down when positive), within their range; false
    // when they were already at that end.
    bool ScrollItemsBy(float delta);
    // Scrolls the least needed to show the whole of item.
    void ScrollToItem(const BMenuItem* item);
    // How far the items scroll per step of an arrow or the wheel, and per page.
    float ScrollStep() const;
    float ScrollPage() const;

private:
    friend class BMenuItem;
    friend class BMenuBar;
    friend class BMenuField;
    friend class BPopUpMenu;
    friend struct MenuSession;
    friend class MenuWindow;

    std::vector<BMenuItem*> fItems;
    BMenuItem* fSuperitem = nullptr;
    menu_layout fLayout;
    bool fEnabled = true;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    bool fResizeToFit = true;
    // A menu field's bar: one item drawn as a pop-up button.
    bool fFieldStyle = false;
    mutable bool fLayoutValid = false;
    mutable BFont fLayoutFont;
    mutable float fLayoutWidth = 0;
    mutable float fLayoutHeight = 0;
    float fVisibleHeight = 0;
};
