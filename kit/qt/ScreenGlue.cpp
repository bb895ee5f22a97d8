// The desktop's screens through Qt.

#include "ScreenGlue.h"

#include <Screen.h>

#include "WindowPrivate.h"

#include <QGuiApplication>
#include <QScreen>

// Screen ids count the desktop's screens, the main (primary) screen first, so a program
// can look at every monitor by counting ids up until one is not valid.
namespace {

QScreen* ScreenForId(screen_id id)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (id.id == B_MAIN_SCREEN_ID.id || primary == nullptr)
        return primary;
    int32 index = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            continue;
        if (++index == id.id)
            return screen;
    }
    return nullptr;
}

} // namespace

bool kit_private::ScreenExists(int32 id)
{
    return ScreenForId(screen_id { id }) != nullptr;
}

BRect kit_private::ScreenFrame(int32 id)
{
    QScreen* screen = ScreenForId(screen_id { id });
    if (screen == nullptr)
        return BRect();
    return kit_private::KitRect(screen->geometry());
}
