// The menu session: which menus are open, which items are selected, and what mouse and
// keyboard input do to them, from the first click until an item is chosen or the menus
// close.

#include "MenuSession.h"

#include "MenuWindow.h"
#include "WindowPrivate.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <KitWait.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <Window.h>

#include <cmath>

namespace {

// Menus take the pointer and the keyboard while they are open, so one session at a time.
std::shared_ptr<MenuSession> sCurrent;

bool IsChoosable(const BMenuItem* item)
{
    return item != nullptr && item->IsEnabled()
        && dynamic_cast<const BSeparatorItem*>(item) == nullptr;
}

} // namespace

BPoint MenuSession::ContentLocation(const BMenuItem* item)
{
    const BMenu* menu = item->Menu();
    BRect frame = item->Frame();
    if (menu->fFieldStyle || menu->Layout() == B_ITEMS_IN_ROW) {
        font_height metrics;
        menu->GetFontHeight(&metrics);
        float fontHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
        float padding = menu->fFieldStyle ? kFieldPadding : kRowPadding;
        return BPoint(
            frame.left + padding, frame.top + std::floor((frame.Height() + 1 - fontHeight) / 2));
    }
    return BPoint(frame.left + kLeftMargin, frame.top + kItemTop);
}

BWindow* MenuSession::WindowFor(const BMenuItem* item)
{
    const BMenu* top = item->Menu();
    while (top != nullptr && top->Supermenu() != nullptr)
        top = top->Supermenu();
    if (top == nullptr)
        return nullptr;
    BWindow* window = top->Window();
    if (window != nullptr && dynamic_cast<MenuWindow*>(window) == nullptr)
        return window;
    if (sCurrent != nullptr && sCurrent->Involves(top) && sCurrent->fOwner != nullptr
        && kit_private::WindowExists(sCurrent->fOwner))
        return sCurrent->fOwner;
    return nullptr;
}

std::shared_ptr<MenuSession> MenuSession::Current()
{
    return sCurrent;
}

std::shared_ptr<MenuSession> MenuSession::StartFromBar(BMenuBar* bar, bool buttonDown)
{
    if (sCurrent != nullptr)
        return nullptr;
    auto session = std::make_shared<MenuSession>();
    session->fLevels.push_back({ bar, nullptr });
    session->fBar = bar;
    session->fOwner = bar->Window();
    session->fSticky = !buttonDown;
    session->fOpenedAt = system_time();
    sCurrent = session;
    return session;
}

std::shared_ptr<MenuSession> MenuSession::StartPopUp(BPopUpMenu* menu, BPoint where, bool deliver,
    bool openAnyway, const BRect* clickToOpen, bool autoDestruct, BWindow* owner)
{
    if (sCurrent != nullptr)
        sCurrent->Cancel();
    auto session = std::make_shared<MenuSession>();
    session->fPopUp = menu;
    session->fOwner = owner;
    session->fDeliver = deliver;
    session->fOpenAnyway = openAnyway;
    session->fAutoDestruct = autoDestruct;
    if (clickToOpen != nullptr) {
        session->fClickToOpen = *clickToOpen;
        session->fHasClickToOpen = true;
    }
    sCurrent = session;
    auto* window = new MenuWindow(menu, session);
    session->fLevels.push_back({ menu, window });
    window->Open(where);
    return session;
}

bool MenuSession::Involves(const BMenu* menu) const
{
    if (menu == fPopUp || menu == fBar)
        return true;
    for (const Level& level : fLevels) {
        if (level.menu == menu)
            return true;
    }
    return false;
}

void MenuSession::WindowGone(MenuWindow* window)
{
    for (Level& level : fLevels) {
        if (level.window == window)
            level.window = nullptr;
    }
    Cancel();
}

void MenuSession::OpenFromBar(BMenuItem* item)
{
    if (!fLevels.empty() && item != nullptr && item->Menu() == fLevels[0].menu)
        Select(0, item);
}

void MenuSession::Mouse(uint32 what, BPoint where, uint32 buttons)
{
    if (fDone)
        return;
    auto self = shared_from_this();
    int32 level = -1;
    BMenuItem* item = Hit(where, &level);

    if (what == B_MOUSE_DOWN) {
        if (level < 0) {
            // A click outside every menu closes them all.
            Finish(nullptr);
            return;
        }
        if (fBar != nullptr && level == 0 && fSticky && item != nullptr && item == Selected(0)) {
            // A second click on an open menu's title closes it.
            Finish(nullptr);
            return;
        }
        if (!(fBar != nullptr && level == 0 && item == nullptr))
            Select(level, item);
        else if (fLevels.size() == 1)
            Finish(nullptr);
        return;
    }

    if (what == B_MOUSE_MOVED) {
        if (level < 0) {
            int32 deepest = static_cast<int32>(fLevels.size()) - 1;
            BMenuItem* selected = Selected(deepest);
            if (fLevels[static_cast<size_t>(deepest)].window != nullptr && selected != nullptr
                && selected->Submenu() == nullptr)
                Select(deepest, nullptr);
            return;
        }
        if (fBar != nullptr && level == 0 && (item == nullptr || (buttons == 0 && !fSticky)))
            return;
        Select(level, item);
        return;
    }

    // B_MOUSE_UP
    if (!fSticky && fHasClickToOpen && fClickToOpen.Contains(where)) {
        // The release of the click that opened the menu: it stays open for a second click.
        fSticky = true;
        return;
    }
    if (!fSticky && fBar != nullptr && fBar->fFieldStyle
        && system_time() - fOpenedAt < kClickTime) {
        // A menu field's menu opens over the field, its marked item under the pointer: the
        // release of a quick click there leaves it open for a second click rather than
        // choosing whatever item lies under the pointer.
        fSticky = true;
        return;
    }
    if (level >= 0 && IsChoosable(item) && item->Submenu() == nullptr) {
        Finish(item);
        return;
    }
    if (fBar != nullptr && fLevels.size() == 1) {
        Finish(nullptr);
        return;
    }
    if (!fSticky) {
        if (fOpenAnyway || level >= 0)
            fSticky = true;
        else
            Finish(nullptr);
    }
}

void MenuSession::Key(const char* bytes)
{
    if (fDone || bytes == nullptr || bytes[0] == 0)
        return;
    auto self = shared_from_this();
    int32 focus = FocusLevel();
    BMenu* menu = fLevels[static_cast<size_t>(focus)].menu;
    bool row = menu->Layout() == B_ITEMS_IN_ROW;
    BMenuItem* selected = Selected(focus);
    int32 next = focus + 1;
    bool hasNext = next < static_cast<int32>(fLevels.size());

    switch (bytes[0]) {
    case B_ESCAPE:
        Finish(nullptr);
        break;
    case B_UP_ARROW:
    case B_DOWN_ARROW:
        if (row) {
            if (hasNext)
                SelectFirst(next);
        } else {
            MoveSelection(focus, bytes[0] == B_UP_ARROW ? -1 : 1);
        }
        break;
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW: {
        int32 direction = bytes[0] == B_LEFT_ARROW ? -1 : 1;
        if (row) {
            MoveSelection(focus, direction);
        } else if (direction > 0 && selected != nullptr && selected->Submenu() != nullptr
            && hasNext) {
            SelectFirst(next);
        } else if (direction < 0 && focus > 0
            && fLevels[static_cast<size_t>(focus - 1)].menu->Layout() != B_ITEMS_IN_ROW) {
            CloseFrom(focus);
        } else if (fBar != nullptr && !fBar->fFieldStyle) {
            // From a menu of the bar, sideways goes to the neighbouring menu.
            MoveSelection(0, direction);
            if (fLevels.size() > 1)
                SelectFirst(1);
        }
        break;
    }
    case B_ENTER:
    case B_SPACE:
        if (selected == nullptr)
            break;
        if (selected->Submenu() != nullptr) {
            if (hasNext)
                SelectFirst(next);
        } else if (IsChoosable(selected)) {
            Finish(selected);
        }
        break;
    default:
        break;
    }
}

BMenuItem* MenuSession::Hit(BPoint where, int32* level) const
{
    for (int32 index = static_cast<int32>(fLevels.size()) - 1; index >= 0; index--) {
        BMenu* menu = fLevels[static_cast<size_t>(index)].menu;
        if (menu->Window() == nullptr)
            continue;
        BPoint local = menu->ConvertFromScreen(where);
        if (!menu->Bounds().Contains(local))
            continue;
        *level = index;
        BMenuItem* item = menu->ItemAtPoint(local);
        return IsChoosable(item) ? item : nullptr;
    }
    *level = -1;
    return nullptr;
}

BMenuItem* MenuSession::Selected(int32 level) const
{
    if (level < 0 || level >= static_cast<int32>(fLevels.size()))
        return nullptr;
    for (BMenuItem* item : fLevels[static_cast<size_t>(level)].menu->fItems) {
        if (item->fSelected)
            return item;
    }
    return nullptr;
}

int32 MenuSession::FocusLevel() const
{
    // The keyboard works in the deepest menu with a selection.
    for (int32 index = static_cast<int32>(fLevels.size()) - 1; index > 0; index--) {
        if (Selected(index) != nullptr)
            return index;
    }
    return 0;
}

void MenuSession::Select(int32 level, BMenuItem* item)
{
    BMenuItem* current = Selected(level);
    if (current == item)
        return;
    CloseFrom(level + 1);
    if (current != nullptr)
        current->Highlight(false);
    if (item == nullptr)
        return;
    item->Highlight(true);
    if (item->Submenu() != nullptr)
        Open(level, item);
}

void MenuSession::MoveSelection(int32 level, int32 direction)
{
    const std::vector<BMenuItem*>& items = fLevels[static_cast<size_t>(level)].menu->fItems;
    int32 count = static_cast<int32>(items.size());
    if (count == 0)
        return;
    BMenuItem* current = Selected(level);
    int32 start = -1;
    for (int32 index = 0; index < count; index++) {
        if (items[static_cast<size_t>(index)] == current)
            start = index;
    }
    if (start < 0)
        start = direction > 0 ? -1 : count;
    for (int32 step = 1; step <= count; step++) {
        int32 index = ((start + direction * step) % count + count) % count;
        BMenuItem* candidate = items[static_cast<size_t>(index)];
        if (IsChoosable(candidate)) {
            Select(level, candidate);
            return;
        }
    }
}

void MenuSession::SelectFirst(int32 level)
{
    if (Selected(level) == nullptr)
        MoveSelection(level, 1);
}

void MenuSession::Open(int32 level, BMenuItem* item)
{
    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    BMenu* submenu = item->Submenu();
    BRect frame = item->Frame();
    BPoint where;
    if (menu->fFieldStyle || menu->Layout() == B_ITEMS_IN_ROW)
        where = menu->ConvertToScreen(BPoint(frame.left, menu->Bounds().bottom + 1));
    else
        where = menu->ConvertToScreen(BPoint(frame.right + 1, frame.top - kBorder));
    auto* window = new MenuWindow(submenu, weak_from_this());
    fLevels.push_back({ submenu, window });
    window->Open(where);
}

void MenuSession::CloseFrom(int32 level)
{
    while (static_cast<int32>(fLevels.size()) > level) {
        Level closing = fLevels.back();
        fLevels.pop_back();
        for (BMenuItem* item : closing.menu->fItems) {
            if (item->fSelected)
                item->Highlight(false);
        }
        if (closing.window != nullptr)
            closing.window->Dismiss();
    }
}

void MenuSession::Finish(BMenuItem* chosen)
{
    if (fDone)
        return;
    auto self = shared_from_this();
    fChosen = chosen;
    if (sCurrent.get() == this)
        sCurrent.reset();
    CloseFrom(fBar != nullptr ? 1 : 0);
    if (fBar != nullptr) {
        if (BMenuItem* selected = Selected(0))
            selected->Highlight(false);
        fLevels.clear();
    }
    BWindow* owner = fOwner != nullptr && kit_private::WindowExists(fOwner) ? fOwner : nullptr;
    if (chosen != nullptr) {
        BMenu* menu = chosen->Menu();
        if (menu != nullptr && menu->IsRadioMode())
            chosen->SetMarked(true);
        if (fDeliver) {
            // Items without a target of their own speak to the window that opened the menu.
            BWindow* saved = fOwner;
            fOwner = owner;
            sCurrent = self;
            chosen->Invoke();
            sCurrent.reset();
            fOwner = saved;
        }
    }
    if (fBar != nullptr && owner != nullptr && !fBar->fFieldStyle)
        owner->MenusEnded();
    fDone = true;
    kit_wake_waiters();
    if (fAutoDestruct && fPopUp != nullptr) {
        BPopUpMenu* menu = fPopUp;
        fPopUp = nullptr;
        fChosen = nullptr;
        delete menu;
    }
}
