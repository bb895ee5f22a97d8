// The hooks a window keeps for menus and alerts, on its private state.

#include "WindowGlue.h"

#include <Window.h>

#include "WindowPrivate.h"

std::function<void()> kit_private::DismissForQuit(BWindow* window)
{
    return window->Private()->dismissForQuit;
}

void kit_private::SetDismissForQuit(BWindow* window, std::function<void()> dismiss)
{
    window->Private()->dismissForQuit = std::move(dismiss);
}

void kit_private::InstallMenuShortcuts(
    BWindow* window, std::function<bool(uint32 key, uint32 modifiers)> take)
{
    WindowPrivate* windowPrivate = window->Private();
    if (!windowPrivate->menuShortcuts)
        windowPrivate->menuShortcuts = std::move(take);
}
