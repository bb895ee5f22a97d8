// Kit-private machinery of menus: the measures menus lay their items out with, and the
// tracking session that runs while menus are open. One session exists at a time; it owns
// the pop-up windows it opens and lives until the user chooses an item or closes the menus.
#pragma once

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BMenu;
class BMenuBar;
class BMenuItem;
class BPopUpMenu;
class BWindow;
class MenuWindow;

struct MenuSession : std::enable_shared_from_this<MenuSession> {
    // Column menus: a border, a margin for the mark left of the content, room for the
    // shortcut and the submenu arrow right of it.
    static constexpr float kBorder = 1;
    static constexpr float kLeftMargin = 16;
    static constexpr float kRightMargin = 8;
    static constexpr float kItemTop = 2;
    static constexpr float kItemBottom = 2;
    static constexpr float kShortcutGap = 20;
    static constexpr float kArrowWidth = 14;
    static constexpr float kMinimumWidth = 60;
    // A menu cut to the screen: the height of its scroll arrows' bands, and how often an
    // arrow under the resting pointer scrolls the items by a step.
    static constexpr float kScrollArrowHeight = 14;
    static constexpr bigtime_t kScrollInterval = 40000;
    // Resting this long on an arrow doubles its speed, three times as long quadruples it.
    static constexpr float kScrollSpeedUp = 1000000;
    // Lines the wheel scrolls per notch.
    static constexpr float kWheelLines = 3;
    // Typed letters within this time of each other add up to one prefix to jump to.
    static constexpr bigtime_t kTypeAheadTime = 1000000;
    // Rows (menu bars): padding around each title.
    static constexpr float kRowPadding = 8;
    static constexpr float kRowTop = 4;
    static constexpr float kRowBottom = 4;
    static constexpr float kRowInset = 2;
    // A menu field's button: room for the label and the arrow.
    static constexpr float kFieldPadding = 6;
    static constexpr float kFieldArrow = 16;
    // A press and release closer together than this are a click, which opens a menu field's
    // menu and leaves it open.
    static constexpr bigtime_t kClickTime = 500000;

    static BPoint ContentLocation(const BMenuItem* item);
    // The window an item without a target sends its message to.
    static BWindow* WindowFor(const BMenuItem* item);

    // The item of menu the session has selected, or null.
    static BMenuItem* SelectedItem(const BMenu* menu);

    // The session now running, or null.
    static std::shared_ptr<MenuSession> Current();
    // Starts tracking from a menu bar (its window having called MenusBeginning); null when
    // another session runs.
    static std::shared_ptr<MenuSession> StartFromBar(BMenuBar* bar, bool buttonDown);
    // Opens menu at where (screen coordinates). owner is the window that asked, the target
    // of items without one.
    static std::shared_ptr<MenuSession> StartPopUp(BPopUpMenu* menu, BPoint where, bool deliver,
        bool openAnyway, const BRect* clickToOpen, bool autoDestruct, BWindow* owner);

    // Input, with the point in screen coordinates.
    void Mouse(uint32 what, BPoint where, uint32 buttons);
    void Key(const char* bytes);
    // The wheel turned by delta notches (down when positive) with the pointer at where.
    void Wheel(BPoint where, float delta);
    // A pulse of menu's window: scrolls it while the pointer rests on one of its arrows.
    void Pulse(BMenu* menu);
    // Closes every menu of the session without choosing.
    void Cancel() { Finish(nullptr); }
    bool Done() const { return fDone; }
    BMenuItem* Chosen() const { return fChosen; }
    bool Involves(const BMenu* menu) const;
    // A pop-up window of the session was deleted from outside (the application ending):
    // the session forgets it and closes.
    void WindowGone(MenuWindow* window);
    // Opens the menu of the bar's item (keyboard or a click that starts a session).
    void OpenFromBar(BMenuItem* item);

private:
    struct Level {
        BMenu* menu;
        MenuWindow* window;
    };

    BMenuItem* Hit(BPoint where, int32* level) const;
    BMenuItem* Selected(int32 level) const;
    int32 FocusLevel() const;
    void Select(int32 level, BMenuItem* item);
    void MoveSelection(int32 level, int32 direction);
    // Selects the first choosable item from index start on, going in direction, without
    // wrapping round; false when there is none.
    bool SelectFrom(int32 level, int32 start, int32 direction);
    void MovePage(int32 level, int32 direction);
    void TypeAhead(int32 level, const char* bytes);
    void SelectFirst(int32 level);
    // Scrolls the menu of level by delta, then selects what the pointer rests on.
    void ScrollLevel(int32 level, float delta);
    void Open(int32 level, BMenuItem* item);
    void CloseFrom(int32 level);
    void Finish(BMenuItem* chosen);

    std::vector<Level> fLevels;
    BMenuBar* fBar = nullptr;
    BWindow* fOwner = nullptr;
    BRect fClickToOpen;
    bool fHasClickToOpen = false;
    bool fOpenAnyway = false;
    bool fDeliver = true;
    bool fAutoDestruct = false;
    BPopUpMenu* fPopUp = nullptr;
    bool fSticky = false;
    bigtime_t fOpenedAt = 0;
    // Read by a worker that waits in BPopUpMenu::Go.
    std::atomic<bool> fDone = false;
    BMenuItem* fChosen = nullptr;
    // The pointer: where it was last, and the scroll arrow it rests on (level, direction).
    BPoint fPointer;
    uint32 fButtons = 0;
    bool fHasPointer = false;
    int32 fArrowLevel = -1;
    int32 fArrowDirection = 0;
    // When the pointer came to rest on the arrow, and the arrow's last step.
    bigtime_t fArrowSince = 0;
    bigtime_t fArrowPulseAt = 0;
    // Letters typed one soon after another, and when the last came.
    std::string fTyped;
    bigtime_t fTypedAt = 0;
};
