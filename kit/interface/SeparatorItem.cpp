// BSeparatorItem: an engraved line across the menu.

#include <SeparatorItem.h>

#include <Menu.h>

// The item has an empty label and no message, and it is disabled through the base class because
// this class's own SetEnabled ignores every call.
BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
    // A separator is never chosen, whatever its menu says.
}

// Every separator asks for the same content size: no width of its own and a height of four pixels
// for the two lines and the space around them.
void BSeparatorItem::GetContentSize(float* width, float* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 4;
}

// The item's frame is filled with the menu background, then a dark line is drawn with a light line
// next to it.
void BSeparatorItem::Draw()
{
    BMenu* menu = Menu();
    if (menu == nullptr)
        return;
    BRect frame = Frame();
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    menu->SetDrawingMode(B_OP_COPY);
    menu->SetHighColor(background);
    menu->FillRect(frame);
    // The middle is found by rounding down. For example, a frame from top 10 to bottom 13 gives 10
    // + 2 - 1 = 11, so the lines fall on rows 11 and 12.
    float middle = frame.top + (frame.Height() + 1) / 2 - 1;
    // In a menu whose items lie in a row, the pair of lines is drawn upright at the horizontal
    // centre, two pixels short of the top and bottom.
    if (menu->Layout() == B_ITEMS_IN_ROW) {
        float center = frame.left + (frame.Width() + 1) / 2 - 1;
        menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
        menu->StrokeLine(BPoint(center, frame.top + 2), BPoint(center, frame.bottom - 2));
        menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
        menu->StrokeLine(BPoint(center + 1, frame.top + 2), BPoint(center + 1, frame.bottom - 2));
        return;
    }
    menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
    menu->StrokeLine(BPoint(frame.left + 1, middle), BPoint(frame.right - 1, middle));
    menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    menu->StrokeLine(BPoint(frame.left + 1, middle + 1), BPoint(frame.right - 1, middle + 1));
}
