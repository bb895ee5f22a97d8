// BMenuItem: label, mark, shortcut and submenu of one menu entry, and how it draws.

#include <MenuItem.h>

#include <Menu.h>
#include <MenuBar.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "Accessibility.h"
#include "MenuSession.h"

#include <cctype>
#include <cmath>

// The modifiers always gain B_COMMAND_KEY when there is a shortcut and are stored as 0 when there
// is none, e.g. ('Q', B_SHIFT_KEY) keeps Shift plus Command, while (0, B_SHIFT_KEY) keeps nothing.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
    , fModifiers(shortcut != 0 ? modifiers | B_COMMAND_KEY : 0)
    , fShortcut(shortcut)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr)
    , fSubmenu(submenu)
{
    // A null submenu leaves the label empty. Otherwise the submenu records this item as its
    // superitem, which links it back to the item that opens it.
    if (submenu != nullptr) {
        fLabel = submenu->Name() != nullptr ? submenu->Name() : "";
        submenu->fSuperitem = this;
    }
}

BMenuItem::~BMenuItem()
{
    // The item is removed from the menu that holds it before its own submenu is deleted.
    if (fMenu != nullptr)
        fMenu->RemoveItem(this);
    delete fSubmenu;
}

status_t BMenuItem::Invoke(BMessage* message)
{
    // IsEnabled also checks the menu, so an item in a disabled menu returns B_NOT_ALLOWED as well.
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    // An explicit message wins over the item's own. With neither, nothing is sent.
    BMessage* source = message != nullptr ? message : Message();
    if (source == nullptr)
        return B_BAD_VALUE;
    // The fields go on a copy, so the stored message stays unchanged and repeated invokes do not
    // pile up "when", "source" and "index" fields.
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    // The index is -1 for an item that is in no menu.
    copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
    // A valid messenger target is served by BInvoker. Otherwise the message goes to the window
    // found by MenuSession::WindowFor, and no window gives B_BAD_HANDLER.
    if (Messenger().IsValid())
        return BInvoker::Invoke(&copy);
    // Without a target the item speaks to the window its menus hang from.
    BWindow* window = MenuSession::WindowFor(this);
    if (window == nullptr)
        return B_BAD_HANDLER;
    return window->PostMessage(&copy);
}

void BMenuItem::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    // A new label can change the item's width, so the menu must lay out its items again.
    if (fMenu != nullptr)
        fMenu->InvalidateLayout();
}

void BMenuItem::SetEnabled(bool enabled)
{
    // An unchanged state returns early, with no redraw and no accessibility notice.
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    // Only the item's own frame is redrawn, and only when the menu is in a window.
    if (fMenu != nullptr && fMenu->Window() != nullptr)
        fMenu->Invalidate(fFrame);
    if (fMenu != nullptr)
        kit_private::AccessibleNotify(fMenu, kit_private::AccessibleChange::State);
}

bool BMenuItem::IsEnabled() const
{
    if (!fEnabled)
        return false;
    // A disabled menu makes all its items report disabled, while their own fEnabled stays as it
    // was.
    return fMenu == nullptr || fMenu->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
    if (fMarked == marked)
        return;
    fMarked = marked;
    if (fMenu != nullptr) {
        // The menu hears about the mark before the item is redrawn.
        fMenu->ItemMarked(this);
        if (fMenu->Window() != nullptr)
            fMenu->Invalidate(fFrame);
        kit_private::AccessibleNotify(fMenu, kit_private::AccessibleChange::State);
    }
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    // The same modifier rule as the constructor: Command is added, or everything is cleared when
    // shortcut is 0.
    fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
    if (fMenu != nullptr)
        fMenu->InvalidateLayout();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

void BMenuItem::GetContentSize(float* width, float* height)
{
    font_height metrics = { 0, 0, 0 };
    float labelWidth = 0;
    // The item measures with its menu's font once installed and with be_plain_font before that.
    // Both sizes are rounded up, and the height includes the leading.
    if (fMenu != nullptr) {
        fMenu->GetFontHeight(&metrics);
        labelWidth = fMenu->StringWidth(fLabel.c_str());
    } else {
        be_plain_font->GetHeight(&metrics);
        labelWidth = be_plain_font->StringWidth(fLabel.c_str());
    }
    if (width != nullptr)
        *width = std::ceil(labelWidth);
    if (height != nullptr)
        *height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void BMenuItem::DrawContent()
{
    if (fMenu == nullptr)
        return;
    // The pen stands at the top-left of the label; the text hangs below it, so an item
    // that moves the pen (to make room for a picture, say) moves the whole label.
    font_height metrics;
    fMenu->GetFontHeight(&metrics);
    // The pen drops by the ascent to the baseline, e.g. a pen at y 20 with ascent 11.2 draws the
    // label at y 32, which becomes fLabelBaseline.
    fMenu->MovePenBy(0, std::ceil(metrics.ascent));
    fLabelBaseline = fMenu->PenLocation().y;
    fMenu->DrawString(fLabel.c_str());
}

namespace {

constexpr float kMarkLeft = 4;

} // namespace

void BMenuItem::Draw()
{
    if (fMenu == nullptr)
        return;
    BMenu* menu = fMenu;
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    bool enabled = IsEnabled();
    // A disabled item never looks highlighted, even when selected. Its text is a tint of the
    // background rather than the item text colour.
    bool highlighted = fSelected && enabled;
    rgb_color fill = highlighted ? tint_color(background, B_HIGHLIGHT_BACKGROUND_TINT) : background;
    rgb_color text = enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR)
                             : tint_color(background, B_DISABLED_LABEL_TINT);

    menu->SetDrawingMode(B_OP_COPY);
    menu->SetHighColor(fill);
    menu->SetLowColor(fill);
    menu->FillRect(fFrame);

    font_height metrics;
    menu->GetFontHeight(&metrics);
    BPoint content = ContentLocation();
    float labelHeight = std::ceil(metrics.ascent + metrics.descent);

    // For example, with content.y 20 and a label height of 15, middle is floor(27.5) = 27. The
    // stroke runs from (left+4, 27) down to (left+6, 30) and up to (left+11, 24).
    if (fMarked) {
        // A check mark in the left margin, centred on the first line of the label.
        float middle = std::floor(content.y + labelHeight / 2);
        BPoint points[] = {
            BPoint(fFrame.left + kMarkLeft, middle),
            BPoint(fFrame.left + kMarkLeft + 2, middle + 3),
            BPoint(fFrame.left + kMarkLeft + 7, middle - 3),
        };
        menu->SetHighColor(text);
        menu->SetPenSize(2);
        menu->StrokeLine(points[0], points[1]);
        menu->StrokeLine(points[1], points[2]);
        menu->SetPenSize(1);
    }

    // B_OP_OVER lets the label draw over the fill already painted.
    menu->SetDrawingMode(B_OP_OVER);
    menu->SetHighColor(text);
    menu->SetLowColor(fill);
    menu->MovePenTo(content);
    // Where the label's baseline is unless DrawContent says otherwise; the shortcut sits
    // on it.
    fLabelBaseline = content.y + std::ceil(metrics.ascent);
    DrawContent();

    // What the content hooks may have changed is the menu's to keep: put it back.
    menu->SetDrawingMode(B_OP_OVER);
    menu->SetHighColor(text);
    menu->SetLowColor(fill);

    // The submenu arrow takes the rightmost place, and the shortcut is right-aligned to its left.
    float right = fFrame.right - MenuSession::kRightMargin;
    // A row layout, as in a menu bar, shows neither an arrow nor a shortcut.
    if (fSubmenu != nullptr && menu->Layout() != B_ITEMS_IN_ROW) {
        // For example, a frame with top 0 and Height() 16 gives middle 8. The triangle then spans
        // y 4 to 12 and points right to x = right.
        float middle = std::floor(fFrame.top + (fFrame.Height() + 1) / 2);
        menu->FillTriangle(
            BPoint(right - 4, middle - 4), BPoint(right - 4, middle + 4), BPoint(right, middle));
        right -= MenuSession::kArrowWidth;
    }
    std::string shortcut = ShortcutText();
    if (!shortcut.empty() && menu->Layout() != B_ITEMS_IN_ROW) {
        float width = menu->StringWidth(shortcut.c_str());
        // The shortcut ends at right and sits on the label's baseline, so it lines up with the
        // label.
        menu->DrawString(shortcut.c_str(), BPoint(right - width, fLabelBaseline));
    }
}

void BMenuItem::Highlight(bool highlight)
{
    // The selection is stored even without a window. Only highlighting (not unhighlighting) sends
    // a focus notice with the item's index.
    fSelected = highlight;
    if (fMenu != nullptr && fMenu->Window() != nullptr)
        fMenu->Invalidate(fFrame);
    if (highlight && fMenu != nullptr)
        kit_private::AccessibleNotify(
            fMenu, kit_private::AccessibleChange::Focus, fMenu->IndexOf(this));
}

BPoint BMenuItem::ContentLocation() const
{
    // Without a menu, the content simply starts at the frame's top-left corner.
    if (fMenu == nullptr)
        return fFrame.LeftTop();
    return MenuSession::ContentLocation(this);
}

void BMenuItem::Install(BMenu* menu)
{
    fMenu = menu;
}

std::string BMenuItem::ShortcutText() const
{
    // The prefixes always come in the order Meta, Ctrl, Alt, Shift, e.g. Command plus Shift with
    // 'q' gives "Ctrl+Shift+Q".
    if (fShortcut == 0)
        return std::string();
    std::string text;
    if ((fModifiers & B_CONTROL_KEY) != 0)
        text += "Meta+";
    if ((fModifiers & B_COMMAND_KEY) != 0)
        text += "Ctrl+";
    if ((fModifiers & B_OPTION_KEY) != 0)
        text += "Alt+";
    if ((fModifiers & B_SHIFT_KEY) != 0)
        text += "Shift+";
    // The cast to unsigned char keeps std::toupper defined for chars with a negative value.
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(fShortcut)));
    return text;
}
