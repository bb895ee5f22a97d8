// The pop-up window of an open menu.

#include "MenuWindow.h"

#include "MenuSession.h"
#include "WindowPrivate.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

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
    if (fMenu != nullptr && fMenu->Window() == this) {
        RemoveChild(fMenu);
        fMenu->SetVisibleHeight(0);
    }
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
    case B_MOUSE_WHEEL_CHANGED: {
        BPoint where;
        message->FindPoint("_kit_where_", &where);
        float delta = 0;
        message->FindFloat("be:wheel_delta_y", &delta);
        if (auto session = fSession.lock())
            session->Wheel(ConvertToScreen(where), delta);
        return;
    }
    case B_PULSE:
        // While the pointer rests on a scroll arrow, each pulse scrolls a step.
        if (auto session = fSession.lock(); session != nullptr && fMenu != nullptr)
            session->Pulse(fMenu);
        break;
    case B_KEY_UP:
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

void MenuWindow::Open(BPoint where, BRect opener, Side side)
{
    QScreen* screen = QGuiApplication::screenAt(
        QPoint(static_cast<int>(std::floor(where.x)), static_cast<int>(std::floor(where.y))));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    BRect area = screen != nullptr ? kit_private::KitRect(screen->availableGeometry()) : Frame();
    float width = 0;
    float preferred = 0;
    fMenu->GetPreferredSize(&width, &preferred);
    const float areaHeight = area.Height() + 1;
    float height = preferred + 1;

    if (side == kBeside && where.x + width > area.right && opener.IsValid()
        && opener.left - width - 1 >= area.left)
        where.x = opener.left - width - 1;
    where.x = std::max(area.left, std::min(where.x, area.right - width));

    if (height > areaHeight) {
        // Below a bar with most of the screen under it, the menu keeps to its side and the
        // bar stays in view; otherwise it takes the whole height.
        float below = area.bottom + 1 - where.y;
        if (side == kBelow && below >= areaHeight / 2) {
            height = below;
        } else {
            height = areaHeight;
            where.y = area.top;
        }
    } else if (where.y + height - 1 > area.bottom) {
        if (side == kBelow && opener.IsValid() && opener.top - height >= area.top)
            where.y = opener.top - height;
        else
            where.y = area.bottom + 1 - height;
    }
    where.y = std::max(area.top, where.y);

    if (height < preferred + 1) {
        ResizeTo(width, height - 1);
        fMenu->ResizeTo(width, height - 1);
        fMenu->SetVisibleHeight(height);
        // The marked item opens in the middle, what lies round it in view.
        if (BMenuItem* marked = fMenu->FindMarked()) {
            BRect item = marked->Frame();
            BRect bounds = fMenu->Bounds();
            fMenu->ScrollItemsBy(
                std::floor((item.top + item.bottom - bounds.top - bounds.bottom) / 2));
        }
    }
    MoveTo(where);
    Show();
    // The pulses of a scrolling menu drive its arrows.
    if (fMenu->IsScrollable())
        SetPulseRate(MenuSession::kScrollInterval);
}

void MenuWindow::Dismiss()
{
    fSession.reset();
    if (fMenu != nullptr && fMenu->Window() == this)
        RemoveChild(fMenu);
    if (fMenu != nullptr)
        fMenu->SetVisibleHeight(0);
    fMenu = nullptr;
    Quit();
}
