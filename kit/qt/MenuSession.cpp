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

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Menus take the pointer and the keyboard while they are open, so one session at a time.
std::shared_ptr<MenuSession> sCurrent;

// Only an existing, enabled item that is not a separator can be selected, chosen or hit; Hit
// reports a disabled item or a separator under the pointer as empty space within its menu.
bool IsChoosable(const BMenuItem* item)
{
    return item != nullptr && item->IsEnabled()
        && dynamic_cast<const BSeparatorItem*>(item) == nullptr;
}

} // namespace

// In a menu field or a row, the content starts after the left padding and is centred vertically on
// one line of text. For example, a frame 19 high (20 pixel rows) with a font height of ceil(11.2 +
// 3.1 + 0) = 15 gives top + floor(5 / 2) = top + 2. In a column, the fixed margins apply.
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

// The window that an item speaks for is found by climbing to the top menu. A top menu in an
// ordinary window answers with that window. A top menu in a MenuWindow, as a pop-up is, answers
// with the session's owner, but only while the session involves that menu and the owner window
// still exists; otherwise the answer is null.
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

// A linear scan that returns the first item flagged as selected, or null when the menu has no
// selection.
BMenuItem* MenuSession::SelectedItem(const BMenu* menu)
{
    for (BMenuItem* item : menu->fItems) {
        if (item->fSelected)
            return item;
    }
    return nullptr;
}

std::shared_ptr<MenuSession> MenuSession::Current()
{
    return sCurrent;
}

// A bar's session starts only when no session is open; the null it returns otherwise tells the
// caller that the menus are taken. Level 0 is the bar itself, with no window of its own. Opening
// without a button down makes the session sticky from the start, so the menus work by clicks.
// fOpenedAt is read by the quick-click rule for menu fields.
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

// Unlike a bar, a pop-up takes over: any open session is cancelled first. The pop-up's first
// window gets the session as a shared pointer.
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
    window->Open(where, BRect(), MenuWindow::kAtPoint);
    return session;
}

// True for the bar or pop-up that the session started from and for any menu it has open at some
// level.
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

// A window that went away by itself leaves its level without a window, so CloseFrom will not
// dismiss it again; the whole session is then cancelled.
void MenuSession::WindowGone(MenuWindow* window)
{
    for (Level& level : fLevels) {
        if (level.window == window)
            level.window = nullptr;
    }
    Cancel();
}

// Only an item of the bar at level 0 opens a menu here; any other item is ignored.
void MenuSession::OpenFromBar(BMenuItem* item)
{
    if (!fLevels.empty() && item != nullptr && item->Menu() == fLevels[0].menu)
        Select(0, item);
}

void MenuSession::Mouse(uint32 what, BPoint where, uint32 buttons)
{
    if (fDone)
        return;
    // Finish clears sCurrent, which may hold the last reference to the session, and the code after
    // it still uses members, so self keeps the session alive until the method returns.
    auto self = shared_from_this();
    fPointer = where;
    fButtons = buttons;
    fHasPointer = true;
    int32 level = -1;
    BMenuItem* item = Hit(where, &level);
    int32 arrow = 0;
    if (level >= 0) {
        BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
        arrow = menu->ScrollArrowAt(menu->ConvertFromScreen(where));
    }
    // fArrowSince restarts whenever the pointer leaves an arrow or moves to another arrow or
    // level. Pulse's speed-up therefore counts only an unbroken rest on one arrow.
    if (arrow == 0 || level != fArrowLevel || arrow != fArrowDirection)
        fArrowSince = 0;
    fArrowLevel = arrow != 0 ? level : -1;
    fArrowDirection = arrow;
    // The pointer resting on a scroll arrow scrolls the menu at each pulse of its window;
    // it neither selects nor closes anything.
    if (arrow != 0 && what != B_MOUSE_UP)
        return;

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
        // On the bar, a click on empty space ends the session when no menu is open below it, and
        // does nothing when one is. Elsewhere, a click on nothing choosable deselects its level
        // and closes the deeper ones.
        if (!(fBar != nullptr && level == 0 && item == nullptr))
            Select(level, item);
        else if (fLevels.size() == 1)
            Finish(nullptr);
        return;
    }

    if (what == B_MOUSE_MOVED) {
        // Outside every menu, only the deepest level's selection is dropped, and only when that
        // level has a window and its selected item opens no submenu. An item whose submenu is
        // open, and a bar title, stay selected while the pointer travels.
        if (level < 0) {
            int32 deepest = static_cast<int32>(fLevels.size()) - 1;
            BMenuItem* selected = Selected(deepest);
            if (fLevels[static_cast<size_t>(deepest)].window != nullptr && selected != nullptr
                && selected->Submenu() == nullptr)
                Select(deepest, nullptr);
            return;
        }
        // Over the bar, empty space changes nothing, and moving onto another title switches menus
        // only while a button is held or the session is sticky.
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
    // A release over a choosable item without a submenu chooses it, whether or not the session is
    // sticky.
    if (level >= 0 && IsChoosable(item) && item->Submenu() == nullptr) {
        Finish(item);
        return;
    }
    // With only the bar left open, a release elsewhere ends the session.
    if (fBar != nullptr && fLevels.size() == 1) {
        Finish(nullptr);
        return;
    }
    // A release in a dragging session that chose nothing turns the session sticky when it landed
    // on a menu or fOpenAnyway is set, so the menus wait for clicks; otherwise a release outside
    // every menu closes them.
    if (!fSticky) {
        if (fOpenAnyway || level >= 0)
            fSticky = true;
        else
            Finish(nullptr);
    }
}

// Keys act at FocusLevel. In a row, the vertical, Home, End, page and typed keys act on the menu
// open below, the column; with no menu open there, column is -1 and those keys do nothing. For
// example, with a bar's File menu open and nothing selected in it, focus is 0, next is 1 and
// column is 1.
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
    // From a bar whose menu is open, the keys that go through a menu act on that menu.
    int32 column = row ? (hasNext ? next : -1) : focus;
    int32 columnCount = column >= 0 ? fLevels[static_cast<size_t>(column)].menu->CountItems() : 0;
    // Type-ahead is under way only when something was typed within the last kTypeAheadTime.
    bool typing = !fTyped.empty() && system_time() - fTypedAt <= kTypeAheadTime;

    switch (bytes[0]) {
    case B_ESCAPE:
        Finish(nullptr);
        break;
    // On a bar, Up and Down enter the open menu at its first choosable item; in a column they move
    // the selection, wrapping around at either end.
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
    // In a row, the selection moves across the titles. In a column, Right enters an open submenu
    // at its first item, and Left closes the focused menu back to its parent, unless that parent
    // is a row. Otherwise, on a bar that is not a field, the neighbouring title is selected and
    // its menu entered.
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
    case B_HOME:
        if (column >= 0)
            SelectFrom(column, 0, 1);
        break;
    case B_END:
        // An empty column gives a start of -1, so SelectFrom finds nothing.
        if (column >= 0)
            SelectFrom(column, columnCount - 1, -1);
        break;
    case B_PAGE_UP:
    case B_PAGE_DOWN:
        if (column >= 0)
            MovePage(column, bytes[0] == B_PAGE_UP ? -1 : 1);
        break;
    case B_SPACE:
        // A space within a typed prefix belongs to it.
        if (typing && column >= 0) {
            TypeAhead(column, bytes);
            break;
        }
        [[fallthrough]];
    // Enter, and a space outside typing, opens the selected item's submenu at its first item or
    // chooses a choosable plain item; with nothing selected it does nothing.
    case B_ENTER:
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
        // Only bytes above space, other than Delete, start or extend type-ahead. The comparison is
        // unsigned, so UTF-8 bytes with the high bit set count too.
        if (column >= 0 && static_cast<unsigned char>(bytes[0]) > B_SPACE && bytes[0] != B_DELETE)
            TypeAhead(column, bytes);
        break;
    }
}

// The wheel scrolls the menu under the pointer, or the deepest menu when the pointer is outside
// every menu. A delta of one moves kWheelLines of ScrollStep; a menu that cannot scroll ignores
// the wheel.
void MenuSession::Wheel(BPoint where, float delta)
{
    if (fDone || delta == 0 || fLevels.empty())
        return;
    auto self = shared_from_this();
    int32 level = -1;
    Hit(where, &level);
    if (level < 0)
        level = static_cast<int32>(fLevels.size()) - 1;
    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    if (!menu->IsScrollable())
        return;
    // Replaying the last pointer position as a move selects whatever now lies under it. The replay
    // is skipped once the session is done or before any pointer event has arrived.
    ScrollLevel(level, delta * kWheelLines * menu->ScrollStep());
    // Another item now lies under the pointer.
    if (!fDone && fHasPointer)
        Mouse(B_MOUSE_MOVED, fPointer, fButtons);
}

// Each menu window's pulse comes here, but only the menu whose arrow the pointer rests on scrolls.
void MenuSession::Pulse(BMenu* menu)
{
    if (fDone || fArrowDirection == 0 || fArrowLevel < 0
        || fArrowLevel >= static_cast<int32>(fLevels.size())
        || fLevels[static_cast<size_t>(fArrowLevel)].menu != menu)
        return;
    auto self = shared_from_this();
    // The items go a line per interval, however long the drawing takes, and the longer the
    // pointer rests there, the faster: up to four lines an interval.
    bigtime_t now = system_time();
    // On the first pulse of a rest, the last pulse is set one interval back, so that pulse counts
    // exactly one interval.
    if (fArrowSince == 0) {
        fArrowSince = now;
        fArrowPulseAt = now - kScrollInterval;
    }
    // intervals is the time since the last pulse in whole intervals, at least 1, and speed grows
    // from 1 with the length of the rest, capped at 4. For example, a pulse 2.4 intervals after
    // the last, with a rest of 1.5 kScrollSpeedUp, gives intervals 2 and speed 2.5, so lines =
    // round(5) = 5.
    float intervals = std::max(1.0f,
        std::round(static_cast<float>(now - fArrowPulseAt) / static_cast<float>(kScrollInterval)));
    float speed = std::min(4.0f, 1.0f + static_cast<float>(now - fArrowSince) / kScrollSpeedUp);
    fArrowPulseAt = now;
    float lines = std::round(intervals * speed);
    ScrollLevel(fArrowLevel, static_cast<float>(fArrowDirection) * lines * menu->ScrollStep());
}

// When ScrollItemsBy reports that nothing moved, the selection stays. When the menu did move and a
// deeper level is open, the level's selection is cleared, which also closes its submenus.
void MenuSession::ScrollLevel(int32 level, float delta)
{
    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    if (!menu->ScrollItemsBy(delta))
        return;
    // A submenu does not stay open beside an item that scrolled away.
    if (level + 1 < static_cast<int32>(fLevels.size()))
        Select(level, nullptr);
}

// The search runs from the deepest level up, so a submenu lying over its parent wins, and menus
// without a window are skipped. A hit on a part of a menu that cannot be chosen still reports the
// level, with a null item.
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
    return SelectedItem(fLevels[static_cast<size_t>(level)].menu);
}

// The answer is level 0 when no deeper level has a selection, even if level 0 has none either;
// callers rely on fLevels holding at least one level.
int32 MenuSession::FocusLevel() const
{
    // The keyboard works in the deepest menu with a selection.
    for (int32 index = static_cast<int32>(fLevels.size()) - 1; index > 0; index--) {
        if (Selected(index) != nullptr)
            return index;
    }
    return 0;
}

// Selecting the item that is already selected does nothing. Otherwise every deeper level is closed
// first, so that a newly opened submenu becomes level + 1. The highlight then moves, the item is
// scrolled into view, and its submenu, if any, opens. A null item only clears the level.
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
    fLevels[static_cast<size_t>(level)].menu->ScrollToItem(item);
    if (item->Submenu() != nullptr)
        Open(level, item);
}

// With no selection, the walk starts just before the first item going down or just after the last
// going up. The double modulo keeps the remainder of a negative value in range: with a count of 5,
// from index 0 going up, ((0 - 1) % 5 + 5) % 5 = 4. When no item can be chosen, nothing changes.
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

// Walks from start in direction until it leaves the list, selecting the first choosable item; a
// start outside the list finds nothing and returns false.
bool MenuSession::SelectFrom(int32 level, int32 start, int32 direction)
{
    const std::vector<BMenuItem*>& items = fLevels[static_cast<size_t>(level)].menu->fItems;
    for (int32 index = start; index >= 0 && index < static_cast<int32>(items.size());
         index += direction) {
        if (IsChoosable(items[static_cast<size_t>(index)])) {
            Select(level, items[static_cast<size_t>(index)]);
            return true;
        }
    }
    return false;
}

// For example, with the selected item's top at 40, a page of 100 and direction 1, the limit is
// 140. Among items with tops 60, 100, 140 and 160, the target is the item at 140, because the loop
// stops at 160. The walk back toward the selected item excludes that item itself.
void MenuSession::MovePage(int32 level, int32 direction)
{
    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    const std::vector<BMenuItem*>& items = menu->fItems;
    int32 count = static_cast<int32>(items.size());
    int32 current = menu->IndexOf(Selected(level));
    if (current < 0) {
        SelectFrom(level, direction > 0 ? 0 : count - 1, direction);
        return;
    }
    // The farthest item that starts within a page of the selected one, then the nearest
    // choosable item back from there, or failing that on beyond it.
    float page = menu->ScrollPage();
    float limit = items[static_cast<size_t>(current)]->Frame().top + direction * page;
    int32 target = current;
    for (int32 index = current + direction; index >= 0 && index < count; index += direction) {
        float top = items[static_cast<size_t>(index)]->Frame().top;
        if (direction > 0 ? top > limit : top < limit)
            break;
        target = index;
    }
    for (int32 index = target; index != current; index -= direction) {
        if (IsChoosable(items[static_cast<size_t>(index)])) {
            Select(level, items[static_cast<size_t>(index)]);
            return;
        }
    }
    SelectFrom(level, target + direction, direction);
}

// A pause longer than kTypeAheadTime starts a new prefix. again holds when everything typed so far
// is the new key repeated: after "a", typing "a" searches for "a" from the item after the selected
// one. After "ab", typing "c" searches for "abc" from the selected item itself. Letters are
// compared lowercased, byte by byte.
void MenuSession::TypeAhead(int32 level, const char* bytes)
{
    bigtime_t now = system_time();
    if (now - fTypedAt > kTypeAheadTime)
        fTyped.clear();
    fTypedAt = now;
    std::string typed = bytes;
    // The same letter again moves on to the next item that starts with it; more letters
    // narrow the prefix, from the selected item on.
    bool again = !fTyped.empty() && fTyped.size() % typed.size() == 0;
    for (size_t at = 0; again && at < fTyped.size(); at += typed.size())
        again = fTyped.compare(at, typed.size(), typed) == 0;
    fTyped += typed;
    std::string prefix = again ? typed : fTyped;
    for (char& letter : prefix)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));

    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    const std::vector<BMenuItem*>& items = menu->fItems;
    int32 count = static_cast<int32>(items.size());
    int32 current = menu->IndexOf(Selected(level));
    // When IndexOf gives -1 (nothing selected), both cases start at 0. The modulo below wraps a
    // start past the end, and an empty menu skips the loop.
    int32 start = again ? current + 1 : std::max<int32>(current, 0);
    for (int32 step = 0; step < count; step++) {
        BMenuItem* candidate = items[static_cast<size_t>((start + step) % count)];
        if (!IsChoosable(candidate))
            continue;
        std::string label = candidate->Label();
        if (label.size() < prefix.size())
            continue;
        bool matches = true;
        for (size_t at = 0; matches && at < prefix.size(); at++)
            matches = std::tolower(static_cast<unsigned char>(label[at])) == prefix[at];
        if (matches) {
            Select(level, candidate);
            return;
        }
    }
}

// An existing selection in the level is kept, so coming back into a submenu leaves its item where
// it was.
void MenuSession::SelectFirst(int32 level)
{
    if (Selected(level) == nullptr)
        MoveSelection(level, 1);
}

// In a field or a row, the submenu goes below the item, at its left edge, and the item's frame is
// the opener. In a column, it goes to the right of the item, its top kBorder above the item's, and
// the whole parent menu is the opener. Windows of submenus hold the session only weakly.
void MenuSession::Open(int32 level, BMenuItem* item)
{
    BMenu* menu = fLevels[static_cast<size_t>(level)].menu;
    BMenu* submenu = item->Submenu();
    BRect frame = item->Frame();
    BPoint where;
    BRect opener;
    MenuWindow::Side side;
    if (menu->fFieldStyle || menu->Layout() == B_ITEMS_IN_ROW) {
        where = menu->ConvertToScreen(BPoint(frame.left, menu->Bounds().bottom + 1));
        opener = menu->ConvertToScreen(frame);
        side = MenuWindow::kBelow;
    } else {
        where = menu->ConvertToScreen(BPoint(frame.right + 1, frame.top - kBorder));
        opener = menu->ConvertToScreen(menu->Bounds());
        side = MenuWindow::kBeside;
    }
    auto* window = new MenuWindow(submenu, weak_from_this());
    fLevels.push_back({ submenu, window });
    window->Open(where, opener, side);
}

// Levels are removed from the deepest up to and including level, so CloseFrom(0) empties the
// session. Each closing menu loses its highlight and its window is dismissed, unless WindowGone
// already cleared that window.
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

// fDone makes a second call do nothing. sCurrent is cleared only when it still is this session,
// since a pop-up may have replaced it. The owner counts only while WindowExists confirms it.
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
        // In radio mode, the chosen item is marked before it is invoked.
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
    // Only a bar that is not a menu field tells its window that the menus ended.
    if (fBar != nullptr && owner != nullptr && !fBar->fFieldStyle)
        owner->MenusEnded();
    // fDone is set only after the item is invoked and the window told; kit_wake_waiters then lets
    // nested waits look at the session again.
    fDone = true;
    kit_wake_waiters();
    // fChosen is cleared before the pop-up is deleted, so the session keeps no pointer into it.
    if (fAutoDestruct && fPopUp != nullptr) {
        BPopUpMenu* menu = fPopUp;
        fPopUp = nullptr;
        fChosen = nullptr;
        delete menu;
    }
}
