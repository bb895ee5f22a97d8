// Kit-private: the borderless pop-up window that shows one open menu. The window hosts the
// menu view while it is open but never owns it: Dismiss takes the menu back out before the
// window quits. Its input goes to the menu session, in screen coordinates.
#pragma once

#include <Window.h>

#include <memory>

class BMenu;
struct MenuSession;

class MenuWindow final : public BWindow {
public:
    MenuWindow(BMenu* menu, std::weak_ptr<MenuSession> session);
    ~MenuWindow() override;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;

    // How a menu opens against the item that opened it.
    enum Side {
        kAtPoint,
        kBelow,
        kBeside
    };
    // Shows the window with its top-left corner at where (screen coordinates), kept on the
    // screen's usable area: a menu that would leave it opens on the other side of opener
    // (above it when opened below, left of it when opened beside it) when it fits there, or
    // is shifted; a menu taller than the area is cut to it and scrolls, its marked item in
    // view.
    void Open(BPoint where, BRect opener = BRect(), Side side = kAtPoint);
    // Takes the menu out and closes the window; the window deletes itself.
    void Dismiss();
    BMenu* Menu() const { return fMenu; }

private:
    BMenu* fMenu;
    std::weak_ptr<MenuSession> fSession;
};
