// The kit's private glue behind WindowProbe.h: the one place tests reach it.

#include "WindowProbe.h"

#include <Cursor.h>
#include <Font.h>
#include <Window.h>

#include "CursorPrivate.h"
#include "DragSession.h"
#include "Registrar.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <QTest>
#include <QWidget>

namespace test_support {

QWidget* WindowWidget(BWindow* window)
{
    // A window without its glue gives a null widget, as does glue whose widget is not made yet, so
    // WindowShown reports false and WindowGrab an empty image.
    WindowPrivate* glue = window->Private();
    return glue != nullptr ? glue->widget : nullptr;
}

bool WindowShown(BWindow* window)
{
    QWidget* widget = WindowWidget(window);
    return widget != nullptr && widget->isVisible();
}

bool WaitUntilShown(BWindow* window, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so the GUI thread can make and show the
    // widget during the wait; it returns true as soon as WindowShown does.
    return QTest::qWaitFor([window] { return WindowShown(window); }, timeoutMs);
}

QImage WindowGrab(BWindow* window)
{
    QWidget* widget = WindowWidget(window);
    return widget != nullptr ? widget->grab().toImage() : QImage();
}

QImage WindowPixels(BWindow* window)
{
    // The lock covers both the update and the copy, so no view draws into the backing store
    // halfway through; copy() gives an image that no longer depends on the store once the lock is
    // released.
    window->Lock();
    window->UpdateIfNeeded();
    QImage image = window->Private()->backing.copy();
    window->Unlock();
    return image;
}

QColor WindowPixel(BWindow* window, BPoint point)
{
    // Coordinates are truncated toward zero, so BPoint(3.7, 2.2) reads pixel (3, 2).
    return WindowPixels(window).pixelColor(static_cast<int>(point.x), static_cast<int>(point.y));
}

QRect PixelRect(BRect rect)
{
    return kit_private::PixelRect(rect);
}

std::vector<BWindow*> WindowSubset(BWindow* window)
{
    // The vector is returned by value, so the caller may go on using it after the window's lock is
    // released.
    return window->Private()->subset;
}

QFont DrawingFont(const BFont& font)
{
    return kit_qfont(font);
}

QPoint CursorHotSpot(const BCursor* cursor)
{
    return BCursorPrivate::HotSpot(cursor);
}

bool DragRunning()
{
    return kit_private::DragRunning();
}

void SetDragFolderGrace(bigtime_t grace)
{
    kit_private::SetDragFolderGrace(grace);
}

void RemoveDragFolders()
{
    kit_private::RemoveDragFolders();
}

status_t RecordExecutable(const char* signature, const char* path)
{
    return kit_private::RecordExecutable(signature, path);
}

std::vector<team_id> RunningTeams(const char* signature)
{
    // Only the team of each registrar entry is kept, in the order FindRunningApps lists them.
    std::vector<team_id> teams;
    for (const auto& app : kit_private::FindRunningApps(signature))
        teams.push_back(app.team);
    return teams;
}

} // namespace test_support
