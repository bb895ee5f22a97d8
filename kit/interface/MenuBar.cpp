// BMenuBar: the window's row of menus, its look, and the window's menu shortcuts.

#include <MenuBar.h>

#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "MenuSession.h"
#include "WindowGlue.h"

#include <cctype>
#include <cmath>

namespace {

// The search is depth-first through submenus. The item's shortcut is lowercased before it is
// compared, so key must be lowercase. Only Shift, Option and Control are compared, and they must
// match exactly: an item with Shift and 'S' matches key 's' only when modifiers is B_SHIFT_KEY.
BMenuItem* FindShortcut(BMenu* menu, uint32 key, uint32 modifiers)
{
    for (int32 index = 0; index < menu->CountItems(); index++) {
        BMenuItem* item = menu->ItemAt(index);
        uint32 itemModifiers = 0;
        char shortcut = item->Shortcut(&itemModifiers);
        if (shortcut != 0
            && static_cast<uint32>(std::tolower(static_cast<unsigned char>(shortcut))) == key
            && (itemModifiers & (B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY)) == modifiers)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = FindShortcut(item->Submenu(), key, modifiers))
                return found;
        }
    }
    return nullptr;
}

// Command+key over every menu bar of the window. The window sets its items' states in
// MenusBeginning, so it is asked first, exactly as when a menu opens: a shortcut whose item
// is disabled then does nothing.
bool HandleMenuShortcut(BWindow* window, uint32 key, uint32 modifiers)
{
    // This is an explicit stack. Children are pushed in reverse order so that they are popped in
    // order, giving a preorder walk; the first bar in tree order with a match wins.
    std::vector<BView*> pending { window->TopView() };
    BMenuItem* found = nullptr;
    while (!pending.empty() && found == nullptr) {
        BView* view = pending.back();
        pending.pop_back();
        if (auto* bar = dynamic_cast<BMenuBar*>(view))
            found = FindShortcut(bar, key, modifiers);
        for (int32 index = view->CountChildren() - 1; index >= 0; index--)
            pending.push_back(view->ChildAt(index));
    }
    if (found == nullptr)
        return false;
    window->MenusBeginning();
    // Items that open a submenu are never invoked by a shortcut. The result is true whenever an
    // item matched, even a disabled one, so the key counts as handled.
    if (found->IsEnabled() && found->Submenu() == nullptr)
        found->Invoke();
    window->MenusEnded();
    return true;
}

uint32 CurrentButtons(BWindow* window)
{
    BMessage* message = window != nullptr ? window->CurrentMessage() : nullptr;
    // The result is the buttons field of the message being handled, or 0 when there is no window
    // or no message.
    return message != nullptr ? static_cast<uint32>(message->FindInt32("buttons")) : 0;
}

} // namespace

BMenuBar::BMenuBar(
    BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(name, layout)
{
    // BMenu's constructor uses an empty frame, so the caller's frame is applied here. FitToItems
    // then sets the height if resize-to-fit is on.
    SetResizingMode(resizingMode);
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
    SetResizeToFit(resizeToFit);
    FitToItems();
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    BWindow* window = Window();
    // The first non-field bar attached to a window becomes its key menu bar; a menu field's bar
    // never does.
    if (!fFieldStyle && window->KeyMenuBar() == nullptr)
        window->SetKeyMenuBar(this);
    // The hook captures the window, so a shortcut searches every menu bar of that window.
    kit_private::InstallMenuShortcuts(window, [window](uint32 key, uint32 modifiers) {
        return HandleMenuShortcut(window, key, modifiers);
    });
    FitToItems();
}

void BMenuBar::DetachedFromWindow()
{
    if (auto session = MenuSession::Current(); session != nullptr && session->Involves(this))
        session->Cancel();
    // The key menu bar is cleared only if it is this bar.
    if (Window()->KeyMenuBar() == this)
        Window()->SetKeyMenuBar(nullptr);
    BMenu::DetachedFromWindow();
}

void BMenuBar::Draw(BRect updateRect)
{
    LayoutItems();
    BRect bounds = Bounds();
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    if (fFieldStyle) {
        BMenuItem* item = ItemAt(0);
        if (item == nullptr)
            return;
        bool enabled = IsEnabled();
        bool open = item->IsSelected();
        // The face is darker while the menu is open, lighter when enabled, and plain when
        // disabled. The top-left highlight turns dark while the button is pressed.
        rgb_color face = open ? tint_color(background, B_DARKEN_1_TINT)
            : enabled         ? tint_color(background, B_LIGHTEN_1_TINT)
                              : background;
        SetDrawingMode(B_OP_COPY);
        SetHighColor(face);
        FillRect(bounds);
        SetHighColor(tint_color(background, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
        StrokeRect(bounds);
        SetHighColor(
            open ? tint_color(background, B_DARKEN_2_TINT) : rgb_color { 255, 255, 255, 255 });
        StrokeLine(
            BPoint(bounds.left + 1, bounds.bottom - 1), BPoint(bounds.left + 1, bounds.top + 1));
        StrokeLine(BPoint(bounds.right - 1, bounds.top + 1));
        SetHighColor(tint_color(background, B_DARKEN_1_TINT));
        StrokeLine(BPoint(bounds.left + 2, bounds.bottom - 1),
            BPoint(bounds.right - 1, bounds.bottom - 1));
        StrokeLine(BPoint(bounds.right - 1, bounds.top + 2));

        rgb_color text = enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR)
                                 : tint_color(background, B_DISABLED_LABEL_TINT);
        // A button too narrow for a label still shows its arrow, centred.
        float arrowRight = bounds.Width() > MenuSession::kFieldArrow
            ? bounds.right - 5
            : std::floor(bounds.left + (bounds.Width() + 1) / 2 + 3);
        float middle = std::floor(bounds.top + (bounds.Height() + 1) / 2);
        SetHighColor(text);
        // The arrow points down, 6 pixels wide and 3 tall; in the narrow case its centre,
        // arrowRight - 3, falls on the button's middle.
        FillTriangle(BPoint(arrowRight - 6, middle - 2), BPoint(arrowRight, middle - 2),
            BPoint(arrowRight - 3, middle + 1));
        // The label is drawn only when there is room for the arrow plus padding. The state is
        // pushed around DrawContent so the item's drawing settings do not leak into this view.
        if (bounds.Width() > MenuSession::kFieldArrow + MenuSession::kFieldPadding) {
            SetDrawingMode(B_OP_OVER);
            SetLowColor(face);
            MovePenTo(item->ContentLocation());
            PushState();
            item->DrawContent();
            PopState();
        }
        return;
    }
    SetDrawingMode(B_OP_COPY);
    SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    StrokeLine(BPoint(bounds.left, bounds.top), BPoint(bounds.right, bounds.top));
    SetHighColor(tint_color(background, B_DARKEN_2_TINT));
    StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
    for (int32 index = 0; index < CountItems(); index++) {
        BMenuItem* item = ItemAt(index);
        if (item->Frame().Intersects(updateRect))
            item->Draw();
    }
}

void BMenuBar::MouseDown(BPoint where)
{
    if (!IsEnabled() || Window() == nullptr)
        return;
    uint32 buttons = CurrentButtons(Window());
    auto session = MenuSession::Current();
    // A click on a bar whose session is already running goes to that session; any other session is
    // cancelled before a new one starts.
    if (session != nullptr && session->Involves(this)) {
        session->Mouse(B_MOUSE_DOWN, ConvertToScreen(where), buttons);
        return;
    }
    if (session != nullptr)
        session->Cancel();
    // The pointer events stay with this view while the button is held, so the moves and the
    // release reach the session.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    // The window sets up its items before any of its menus opens.
    if (!fFieldStyle)
        Window()->MenusBeginning();
    session = MenuSession::StartFromBar(this, true);
    // The session is given screen coordinates.
    if (session != nullptr)
        session->Mouse(B_MOUSE_DOWN, ConvertToScreen(where), buttons);
}

void BMenuBar::MouseUp(BPoint where)
{
    auto session = MenuSession::Current();
    if (session != nullptr && session->Involves(this))
        session->Mouse(B_MOUSE_UP, ConvertToScreen(where), 0);
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    auto session = MenuSession::Current();
    if (session != nullptr && session->Involves(this))
        session->Mouse(B_MOUSE_MOVED, ConvertToScreen(where), CurrentButtons(Window()));
}

void BMenuBar::FitToItems()
{
    if (!ResizeToFit() || fFieldStyle)
        return;
    fLayoutValid = false;
    LayoutItems();
    // The width is kept and only the height changes. The layout is forced to run again first, and
    // fLayoutHeight - 1 follows BRect's convention of pixels minus one.
    ResizeTo(Bounds().Width(), fLayoutHeight - 1);
}
