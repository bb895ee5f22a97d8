// BMenu: the item list, its layout from the items' content sizes, and drawing.

#include <Menu.h>

#include <Handler.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <SeparatorItem.h>
#include <Window.h>

#include "MenuSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Measures = MenuSession;

// The frame starts empty at the origin; the size the items need is kept in fLayoutWidth and
// fLayoutHeight, which LayoutItems fills and GetPreferredSize reports.
BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW)
    , fLayout(layout)
{
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
    // LayoutItems compares the view's font with fLayoutFont, so setting a different font later
    // makes the next layout run again without any explicit invalidation.
    SetFont(be_plain_font);
}

BMenu::~BMenu()
{
    // A session that shows this menu is cancelled first, so it does not keep using a menu whose
    // items are about to be deleted.
    if (auto session = MenuSession::Current(); session != nullptr && session->Involves(this))
        session->Cancel();
    // The item that opens this menu keeps no pointer to it once it is gone.
    if (fSuperitem != nullptr)
        fSuperitem->fSubmenu = nullptr;
    for (BMenuItem* item : fItems) {
        // Each item is detached before it is deleted, which is the same state RemoveItem leaves an
        // item in.
        item->fMenu = nullptr;
        delete item;
    }
    fItems.clear();
}

void BMenu::AttachedToWindow()
{
    // This only flags the layout as stale; unlike InvalidateLayout it does not refit a bar or
    // request a redraw.
    fLayoutValid = false;
    BView::AttachedToWindow();
}

void BMenu::Draw(BRect updateRect)
{
    // The layout is made current first, because the intersection test below relies on up-to-date
    // item frames.
    LayoutItems();
    for (BMenuItem* item : fItems) {
        if (item->fFrame.Intersects(updateRect))
            item->Draw();
    }
    // Row layouts draw no border and no scroll arrows; only their items are drawn.
    if (fLayout == B_ITEMS_IN_ROW)
        return;
    BRect bounds = Bounds();
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    SetDrawingMode(B_OP_COPY);
    if (IsScrollable()) {
        // The arrows' bands cover the items scrolled under them; an arrow is greyed at the
        // end it can scroll no further towards.
        const float band = Measures::kScrollArrowHeight;
        const float top = Bounds().top;
        // These are the same scroll limits that ScrollItemsBy uses, so each arrow is greyed
        // exactly when that end has been reached.
        const float topMost = Measures::kBorder - band;
        const float bottomMost
            = std::max(topMost, fLayoutHeight - Measures::kBorder - fVisibleHeight + band);
        for (int32 direction : { -1, 1 }) {
            // Direction -1 is the upper band (band pixels tall, from bounds.top) and direction 1
            // is the lower band (ending at bounds.bottom).
            BRect area = direction < 0
                ? BRect(bounds.left, bounds.top, bounds.right, bounds.top + band - 1)
                : BRect(bounds.left, bounds.bottom - band + 1, bounds.right, bounds.bottom);
            SetHighColor(background);
            FillRect(area);
            SetHighColor(tint_color(background, B_DARKEN_1_TINT));
            // The dividing line is drawn on the side of the band that faces the items.
            float edge = direction < 0 ? area.bottom : area.top;
            StrokeLine(BPoint(area.left + 1, edge), BPoint(area.right - 1, edge));
            bool more = direction < 0 ? top > topMost : top < bottomMost;
            SetHighColor(more ? ui_color(B_MENU_ITEM_TEXT_COLOR)
                              : tint_color(background, B_DISABLED_LABEL_TINT));
            float middle = std::floor((area.left + area.right) / 2);
            float centre = std::floor((area.top + area.bottom) / 2);
            // For direction -1 the tip lies 2 pixels above the centre and the base 2 below, so the
            // triangle points up; for direction 1 it points down. The base is 8 pixels wide.
            float tip = centre + direction * 2;
            float base = centre - direction * 2;
            FillTriangle(BPoint(middle, tip), BPoint(middle - 4, base), BPoint(middle + 4, base));
        }
    }
    // A raised panel: light top and left edges, dark bottom and right ones.
    SetHighColor(tint_color(background, B_DARKEN_4_TINT));
    StrokeRect(bounds);
    SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    StrokeLine(BPoint(bounds.left + 1, bounds.bottom - 1), BPoint(bounds.left + 1, bounds.top + 1));
    // StrokeLine with a single point continues from the pen, which the previous line left at the
    // top-left corner, so this draws the light top edge.
    StrokeLine(BPoint(bounds.right - 1, bounds.top + 1));
}

void BMenu::GetPreferredSize(float* width, float* height)
{
    LayoutItems();
    // Both values are one less than the pixel counts held in the layout fields, following BRect's
    // convention that Width() is pixels minus one.
    if (width != nullptr)
        *width = fLayoutWidth - 1;
    if (height != nullptr)
        *height = fLayoutHeight - 1;
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    // An index equal to CountItems() appends. An item whose fMenu is already set is refused, so an
    // item can belong to only one menu at a time.
    if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->Install(this);
    InvalidateLayout();
    return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
    // A submenu that already has a superitem is refused. Otherwise it is wrapped in a new item
    // that opens it.
    if (submenu == nullptr || submenu->fSuperitem != nullptr || index < 0 || index > CountItems())
        return false;
    return AddItem(new BMenuItem(submenu), index);
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem);
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BMenuItem* item = fItems[static_cast<size_t>(index)];
    // If an open session involves the submenu being removed, it is cancelled, because that menu is
    // about to leave this tree.
    if (item->Submenu() != nullptr) {
        if (auto session = MenuSession::Current();
            session != nullptr && session->Involves(item->Submenu()))
            session->Cancel();
    }
    fItems.erase(fItems.begin() + index);
    // The item is detached and unselected so that AddItem will accept it again, since AddItem
    // refuses items whose fMenu is set.
    item->fMenu = nullptr;
    item->fSelected = false;
    InvalidateLayout();
    return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    return RemoveItem(IndexOf(item)) != nullptr;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
    // IndexOf returns -1 when the submenu is absent; RemoveItem then yields null and the call
    // returns false.
    BMenuItem* item = RemoveItem(IndexOf(submenu));
    if (item == nullptr)
        return false;
    // The item goes; the submenu stays with the caller.
    item->fSubmenu = nullptr;
    submenu->fSuperitem = nullptr;
    delete item;
    return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[static_cast<size_t>(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
    // This is a linear search that returns -1 when the item is absent.
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found != fItems.end() ? static_cast<int32>(found - fItems.begin()) : -1;
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
    if (submenu == nullptr)
        return -1;
    for (size_t index = 0; index < fItems.size(); index++) {
        if (fItems[index]->Submenu() == submenu)
            return static_cast<int32>(index);
    }
    return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    // The search is depth-first: an item's own label is checked before its submenu's items, and
    // each subtree before the next item.
    for (BMenuItem* item : fItems) {
        if (std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : fItems) {
        // Items without a message have no command, so they can never match here, but their
        // submenus are still searched.
        if (item->Message() != nullptr && item->Command() == command)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    status_t result = B_OK;
    // Every item is tried even after one fails. The result is the status of the last failure, or
    // B_OK when all succeed or the menu is empty.
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(target);
        if (status != B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(messenger);
        if (status != B_OK)
            result = status;
    }
    return result;
}

void BMenu::SetEnabled(bool enabled)
{
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    if (Window() != nullptr)
        Invalidate();
    // The item that opens this menu is redrawn too, inside the menu that holds it.
    if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr
        && fSuperitem->Menu()->Window() != nullptr)
        fSuperitem->Menu()->Invalidate(fSuperitem->Frame());
}

bool BMenu::IsEnabled() const
{
    if (!fEnabled)
        return false;
    // The result is true only if this menu's flag is set and its superitem, if there is one,
    // reports itself enabled.
    return fSuperitem == nullptr || fSuperitem->IsEnabled();
}

void BMenu::SetRadioMode(bool on)
{
    fRadioMode = on;
    // Radio mode holds at most one mark.
    if (on) {
        // The flag is set before this call so that ItemMarked unmarks the other items. For
        // example, with items 0 and 2 both marked, item 0 keeps its mark and item 2 loses it.
        if (BMenuItem* marked = FindMarked())
            ItemMarked(marked);
    }
}

void BMenu::SetLabelFromMarked(bool on)
{
    fLabelFromMarked = on;
    if (on && fSuperitem != nullptr) {
        BMenuItem* marked = FindMarked();
        // When no item is marked, the superitem shows the menu's own name.
        fSuperitem->SetLabel(marked != nullptr ? marked->Label() : Name());
    }
}

BMenu* BMenu::Supermenu() const
{
    return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

// This method is const but fills the mutable layout cache. The cache is reused only while it is
// flagged valid and the font is unchanged.
void BMenu::LayoutItems() const
{
    BFont font;
    GetFont(&font);
    if (fLayoutValid && font == fLayoutFont)
        return;
    fLayoutValid = true;
    fLayoutFont = font;
    font_height metrics;
    font.GetHeight(&metrics);
    float fontHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);

    // Every item gets the current bounds as its frame, while the width comes from the widest
    // content. This is why PlaceMenuBar resizes the bar and then marks the layout stale again.
    if (fFieldStyle) {
        // One button over the whole view.
        BRect bounds = Bounds();
        float contentWidth = 0;
        for (BMenuItem* item : fItems) {
            float width = 0;
            item->GetContentSize(&width, nullptr);
            contentWidth = std::max(contentWidth, width);
            item->fFrame = bounds;
        }
        fLayoutWidth = contentWidth + 2 * Measures::kFieldPadding + Measures::kFieldArrow;
        fLayoutHeight = fontHeight + Measures::kRowTop + Measures::kRowBottom;
        return;
    }

    if (fLayout == B_ITEMS_IN_ROW) {
        float contentHeight = fontHeight;
        std::vector<float> widths;
        for (BMenuItem* item : fItems) {
            float width = 0;
            float height = 0;
            item->GetContentSize(&width, &height);
            widths.push_back(width);
            // The row is as tall as the tallest item, and never shorter than one font line.
            contentHeight = std::max(contentHeight, height);
        }
        fLayoutHeight = contentHeight + Measures::kRowTop + Measures::kRowBottom;
        float rowHeight = fLayoutHeight;
        // Without resize-to-fit, the frames fill a view that is taller than the content.
        // Bounds().Height() + 1 is the view's height in pixels.
        if (!fResizeToFit)
            rowHeight = std::max(rowHeight, Bounds().Height() + 1);
        float x = Measures::kRowInset;
        for (size_t index = 0; index < fItems.size(); index++) {
            float width = widths[index] + 2 * Measures::kRowPadding;
            // The frames stop one pixel above the bottom of the row, leaving that pixel free.
            // Items are placed left to right from kRowInset, each as wide as its content plus
            // padding on both sides.
            fItems[index]->fFrame = BRect(x, 0, x + width - 1, rowHeight - 2);
            x += width;
        }
        fLayoutWidth = x + Measures::kRowInset;
        return;
    }

    float contentWidth = 0;
    float shortcutWidth = 0;
    bool anySubmenu = false;
    std::vector<float> heights;
    for (BMenuItem* item : fItems) {
        float width = 0;
        float height = 0;
        item->GetContentSize(&width, &height);
        heights.push_back(height);
        contentWidth = std::max(contentWidth, width);
        std::string shortcut = item->ShortcutText();
        if (!shortcut.empty())
            shortcutWidth = std::max(shortcutWidth, std::ceil(font.StringWidth(shortcut.c_str())));
        anySubmenu = anySubmenu || item->Submenu() != nullptr;
    }
    // All items share one width, namely the widest content plus the margins. Room for shortcut
    // text is added only if some item has a shortcut, and room for an arrow only if some item
    // opens a submenu.
    float width = Measures::kLeftMargin + contentWidth + Measures::kRightMargin;
    if (shortcutWidth > 0)
        width += Measures::kShortcutGap + shortcutWidth;
    if (anySubmenu)
        width += Measures::kArrowWidth;
    width = std::max(width + 2 * Measures::kBorder, Measures::kMinimumWidth);
    float y = Measures::kBorder;
    for (size_t index = 0; index < fItems.size(); index++) {
        float height = heights[index] + Measures::kItemTop + Measures::kItemBottom;
        // Items are stacked from kBorder downwards, each as tall as its content plus the top and
        // bottom item padding.
        fItems[index]->fFrame
            = BRect(Measures::kBorder, y, width - Measures::kBorder - 1, y + height - 1);
        y += height;
    }
    fLayoutWidth = width;
    // An empty menu is still one font line tall, plus its borders.
    fLayoutHeight = std::max(y + Measures::kBorder, 2 * Measures::kBorder + fontHeight);
}

BMenuItem* BMenu::ItemAtPoint(BPoint point) const
{
    LayoutItems();
    // The arrow bands cover items that are scrolled beneath them, so a point over a band picks no
    // item.
    if (ScrollArrowAt(point) != 0)
        return nullptr;
    for (BMenuItem* item : fItems) {
        if (item->fFrame.Contains(point))
            return item;
    }
    return nullptr;
}

void BMenu::SetVisibleHeight(float height)
{
    // Row menus never scroll, and a negative height also turns scrolling off. A scrollable menu
    // starts at its top limit, with the first item just under the upper band.
    fVisibleHeight = fLayout == B_ITEMS_IN_ROW ? 0 : std::max(0.0f, height);
    ScrollTo(0, IsScrollable() ? Measures::kBorder - Measures::kScrollArrowHeight : 0);
}

int32 BMenu::ScrollArrowAt(BPoint point) const
{
    if (!IsScrollable())
        return 0;
    BRect bounds = Bounds();
    if (!bounds.Contains(point))
        return 0;
    // The upper band covers rows bounds.top to bounds.top + band - 1, and the lower band mirrors
    // it at the bottom.
    if (point.y <= bounds.top + Measures::kScrollArrowHeight - 1)
        return -1;
    if (point.y >= bounds.bottom - Measures::kScrollArrowHeight + 1)
        return 1;
    return 0;
}

bool BMenu::ScrollItemsBy(float delta)
{
    if (!IsScrollable())
        return false;
    LayoutItems();
    // At either end the outermost item lies right against its arrow's band.
    const float band = Measures::kScrollArrowHeight;
    const float topMost = Measures::kBorder - band;
    // For example, with a band of 16, a border of 1, a layout height of 500 and a visible height
    // of 300: topMost is -15 and bottomMost is 500 - 1 - 300 + 16 = 215. The max keeps the range
    // non-empty when the items fit.
    const float bottomMost
        = std::max(topMost, fLayoutHeight - Measures::kBorder - fVisibleHeight + band);
    float top = Bounds().top;
    // The new position is rounded to a whole pixel before it is clamped. A false result means
    // clamping left the position where it was.
    float wanted = std::clamp(std::round(top + delta), topMost, bottomMost);
    if (wanted == top)
        return false;
    ScrollTo(0, wanted);
    return true;
}

void BMenu::ScrollToItem(const BMenuItem* item)
{
    if (!IsScrollable() || item == nullptr || item->fMenu != this)
        return;
    LayoutItems();
    const float band = Measures::kScrollArrowHeight;
    BRect bounds = Bounds();
    BRect frame = item->fFrame;
    // For example, with bounds.top at 100, a band of 16 and an item whose top is at 90, the items
    // scroll by 90 - 116 = -26, which puts the item's top right under the band.
    if (frame.top < bounds.top + band)
        ScrollItemsBy(frame.top - (bounds.top + band));
    else if (frame.bottom > bounds.bottom - band)
        ScrollItemsBy(frame.bottom - (bounds.bottom - band));
}

float BMenu::ScrollStep() const
{
    LayoutItems();
    for (BMenuItem* item : fItems) {
        if (dynamic_cast<BSeparatorItem*>(item) == nullptr)
            return item->fFrame.Height() + 1;
    }
    font_height metrics;
    GetFontHeight(&metrics);
    // With no such item, the step is computed the way LayoutItems sizes an item whose content is
    // one font line.
    return std::ceil(metrics.ascent + metrics.descent + metrics.leading) + Measures::kItemTop
        + Measures::kItemBottom;
}

float BMenu::ScrollPage() const
{
    float shown = fVisibleHeight - 2 * Measures::kScrollArrowHeight;
    // A page is the visible part between the bands minus one step, and never less than one step.
    // For example, a visible height of 300, a band of 16 and a step of 20 give 268 - 20 = 248.
    return std::max(ScrollStep(), shown - ScrollStep());
}

void BMenu::InvalidateLayout()
{
    fLayoutValid = false;
    // A menu bar refits its height at once, and a field's bar has its BMenuField place it again.
    if (auto* bar = dynamic_cast<BMenuBar*>(this))
        bar->FitToItems();
    if (fFieldStyle) {
        if (auto* field = dynamic_cast<BMenuField*>(Parent()))
            field->PlaceMenuBar();
    }
    if (Window() != nullptr)
        Invalidate();
}

void BMenu::ItemMarked(BMenuItem* item)
{
    // Radio mode acts only when an item gains a mark. The other items' fMarked flags are cleared
    // directly and their frames are redrawn.
    if (item->IsMarked() && fRadioMode) {
        for (BMenuItem* other : fItems) {
            if (other != item && other->fMarked) {
                other->fMarked = false;
                if (Window() != nullptr)
                    Invalidate(other->fFrame);
            }
        }
    }
    if (fLabelFromMarked && fSuperitem != nullptr) {
        BMenuItem* marked = FindMarked();
        fSuperitem->SetLabel(marked != nullptr ? marked->Label() : Name());
    }
}
