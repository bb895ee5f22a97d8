// BPopUpMenu: a menu opened at a point, waited for or left to run on its own.

#include <PopUpMenu.h>

#include <KitWait.h>
#include <Looper.h>
#include <Window.h>

#include "MenuSession.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
    SetRadioMode(radioMode);
    SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
    return Run(where, deliversMessage, openAnyway, nullptr, async);
}

BMenuItem* BPopUpMenu::Go(
    BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool async)
{
    return Run(where, deliversMessage, openAnyway, &clickToOpen, async);
}

BMenuItem* BPopUpMenu::Run(
    BPoint where, bool deliversMessage, bool openAnyway, const BRect* clickToOpen, bool async)
{
    // The window whose message is being handled stands for the caller: items without a
    // target of their own send their messages there.
    BWindow* owner = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    std::shared_ptr<MenuSession> session;
    kit_run_on_gui_thread([&] {
        session = MenuSession::StartPopUp(this, where, deliversMessage || async, openAnyway,
            clickToOpen, async && fAutoDestruct, owner);
    });
    if (async || session == nullptr)
        return nullptr;
    kit_wait_while([&session] { return !session->Done(); });
    return session->Chosen();
}
