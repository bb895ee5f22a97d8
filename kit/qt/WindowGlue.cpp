// What BWindow and BView reach of a window's Qt side through WindowGlue.h: its private
// state, its widget's life, syncs and pulses, and the hooks a window keeps for menus and
// alerts.

#include "WindowGlue.h"

#include <Window.h>

#include "WindowPrivate.h"

#include <QImage>

using namespace kit_private;

// The static cast holds because MakeWindowPrivate builds every window's state as a WindowPrivate.
WindowPrivate* BWindow::Private() const
{
    return static_cast<WindowPrivate*>(fPrivate.get());
}

std::unique_ptr<WindowState> kit_private::MakeWindowPrivate(BWindow* window, BRect frame)
{
    // PixelRect rounds each edge and returns an invalid QRect when the frame is inverted, so a
    // frame like BRect(10, 10, 5, 5) falls back to a 1x1 rectangle at the origin.
    auto windowPrivate = std::make_unique<WindowPrivate>(window);
    QRect geometry = PixelRect(frame);
    windowPrivate->frame = geometry.isValid() ? geometry : QRect(0, 0, 1, 1);
    return windowPrivate;
}

bool kit_private::HasWindowWidget(const BWindow* window)
{
    return window->Private()->widget != nullptr;
}

void kit_private::DetachWindowWidget(BWindow* window)
{
    WindowPrivate* windowPrivate = window->Private();
    if (windowPrivate->widget != nullptr)
        windowPrivate->widget->Detach();
}

void kit_private::HideWindowWidget(BWindow* window)
{
    WindowPrivate* windowPrivate = window->Private();
    if (windowPrivate->widget != nullptr)
        windowPrivate->widget->hide();
}

void kit_private::RequestWindowSync(BWindow* window)
{
    window->Private()->RequestSync();
}

void kit_private::StartPulse(BWindow* window)
{
    window->Private()->StartPulse();
}

// BRect edges are inclusive, so bounds (0, 0, 99, 49) give a 100x50 image. The format keeps alpha,
// unlike the RGB32 backing that EnsureBacking gives shown windows.
void kit_private::MakeOffscreenBacking(BWindow* window, BRect bounds)
{
    WindowPrivate* windowPrivate = window->Private();
    windowPrivate->backing
        = QImage(bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1, QImage::Format_ARGB32);
    windowPrivate->backing.fill(Qt::white);
}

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
    // An empty std::function tests false, so only the first installed hook is kept and later calls
    // are ignored.
    if (!windowPrivate->menuShortcuts)
        windowPrivate->menuShortcuts = std::move(take);
}
