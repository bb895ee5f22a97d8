// The pop-up window of an open menu.

#include "MenuWindow.h"

#include "MenuSession.h"
#include "WindowPrivate.h"

#include <Menu.h>
#include <Message.h>
#include <Screen.h>

#include <algorithm>

MenuWindow::MenuWindow(BMenu* menu, std::weak_ptr<MenuSession> session)
    : BWindow(BRect(0, 0, 10, 10), "menu", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
        B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE
            | B_WILL_ACCEPT_FIRST_CLICK)
    , fMenu(menu)
    , fSession(std::move(session))
{
    // A Qt pop-up takes the pointer and the keyboard while it is open, as a menu must, and
    // hears about clicks outside it.
    Private()->widget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    float width = 0;
    float height = 0;
    menu->GetPreferredSize(&width, &height);
    ResizeTo(width, height);
    menu->MoveTo(0, 0);
    menu->ResizeTo(width, height);
    AddChild(menu);
}

MenuWindow::~MenuWindow()
{
    if (auto session = fSession.lock())
        session->WindowGone(this);
    // The menu belongs to its item or its creator, never to the window.
    if (fMenu != nullptr && fMenu->Window() == this)
        RemoveChild(fMenu);
}

void MenuWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED: {
        if (message->HasBool("_kit_left_"))
            return;
        BPoint where;
        message->FindPoint("where", &where);
        uint32 buttons = static_cast<uint32>(message->FindInt32("buttons"));
        if (auto session = fSession.lock())
            session->Mouse(message->what, ConvertToScreen(where), buttons);
        return;
    }
    case B_KEY_DOWN:
        if (auto session = fSession.lock())
            session->Key(message->FindString("bytes"));
        return;
    case B_KEY_UP:
    case B_MOUSE_WHEEL_CHANGED:
        return;
    default:
        break;
    }
    BWindow::DispatchMessage(message, handler);
}

bool MenuWindow::QuitRequested()
{
    // Closing the pop-up (a click outside it, for one) closes the menus without a choice.
    auto session = fSession.lock();
    if (session == nullptr || session->Done())
        return true;
    session->Cancel();
    return false;
}

void MenuWindow::Open(BPoint where)
{
    BRect screen = BScreen(this).Frame();
    BRect frame = Frame();
    where.x = std::max(screen.left, std::min(where.x, screen.right - frame.Width()));
    where.y = std::max(screen.top, std::min(where.y, screen.bottom - frame.Height()));
    MoveTo(where);
    Show();
}

void MenuWindow::Dismiss()
{
    fSession.reset();
    if (fMenu != nullptr && fMenu->Window() == this)
        RemoveChild(fMenu);
    fMenu = nullptr;
    Quit();
}
