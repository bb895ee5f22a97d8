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

    // Shows the window with its top-left corner at where (screen coordinates), moved back
    // onto the screen when it would leave it.
    void Open(BPoint where);
    // Takes the menu out and closes the window; the window deletes itself.
    void Dismiss();
    BMenu* Menu() const { return fMenu; }

private:
    BMenu* fMenu;
    std::weak_ptr<MenuSession> fSession;
};
