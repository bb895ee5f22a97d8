// BMenuBar: the row of menus along the top of a window. The first menu bar added to a
// window becomes its key menu bar; the Command-key shortcuts of the items of a window's
// menu bars work whether or not a menu is open.
#pragma once

#include <Menu.h>

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
        uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

private:
    friend class BMenu;
    friend class BMenuField;

    // Fits the height to the font (and, for a menu field's bar, the width to the label).
    void FitToItems();
};
