// BWindow: a looper whose view tree a Qt top-level widget hosts (kit/qt/WindowWidget.cpp).

#include <Window.h>

#include <Application.h>
#include <Bitmap.h>
#include <KitWait.h>
#include <Message.h>
#include <View.h>

#include "Accessibility.h"
#include "DragSession.h"
#include "LooperPrivate.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#if __has_include(<Button.h>)
#include <Button.h>
#include <TextView.h>
#define KIT_HAS_BUTTON 1
#endif

#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <strings.h>

using namespace kit_private;

namespace {

// How long a drop notice waits for the window to handle it.
constexpr bigtime_t kNoticeTimeout = 30000000;

// Whether a press shows that a view's hold on the pointer is over although this window never
// saw the release: another window took it (a pop-up menu that grabbed the pointer on the
// press, for instance). So it is when none of the buttons held at the start was still held
// before this press. A view that asked with no button down keeps its hold until the next
// release.
bool TrackingEnded(const BMessage& message, uint32 trackingButtons)
{
    if (message.what != B_MOUSE_DOWN || trackingButtons == 0)
        return false;
    const uint32 heldBefore = static_cast<uint32>(message.FindInt32("buttons"))
        & ~static_cast<uint32>(message.FindInt32(kPressedButtonField));
    return (heldBefore & trackingButtons) == 0;
}

std::mutex sWindowsLock;

std::vector<BWindow*>& Windows()
{
    static auto* windows = new std::vector<BWindow*>;
    return *windows;
}

} // namespace

namespace kit_private {

std::vector<BWindow*> AllWindows()
{
    std::lock_guard locker(sWindowsLock);
    return Windows();
}

bool WindowExists(BWindow* window)
{
    std::lock_guard locker(sWindowsLock);
    auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

namespace {

#ifdef KIT_HAS_BUTTON
    // Select All, Copy, Cut, Paste, Undo and Redo (Command+Shift+Z) as a focused text view
    // understands them: on Linux the text being edited takes them before the window's
    // shortcuts and menus do.
    bool IsTextEditingKey(BView* focus, uint32 key, uint32 extraModifiers)
    {
        auto* text = dynamic_cast<BTextView*>(focus);
        if (text == nullptr || (!text->IsEditable() && !text->IsSelectable()))
            return false;
        if (extraModifiers == B_SHIFT_KEY)
            return key == 'z';
        return extraModifiers == 0
            && (key == 'a' || key == 'c' || key == 'x' || key == 'v' || key == 'z');
    }

    // The button Escape presses: the first enabled, shown button that closes its window
    // without doing anything (its message is B_QUIT_REQUESTED) or is labelled "Cancel".
    BButton* EscapeButtonIn(BView* view)
    {
        if (view->IsHidden())
            return nullptr;
        if (auto* button = dynamic_cast<BButton*>(view); button != nullptr && button->IsEnabled()) {
            const BMessage* message = button->Message();
            const char* label = button->Label();
            if ((message != nullptr && message->what == B_QUIT_REQUESTED)
                || (label != nullptr && strcasecmp(label, "Cancel") == 0))
                return button;
        }
        for (int32 index = 0; index < view->CountChildren(); index++) {
            if (BButton* found = EscapeButtonIn(view->ChildAt(index)))
                return found;
        }
        return nullptr;
    }

    // Dialogs and panels: windows that float or are modal. Escape closes one that has no
    // Cancel button, as it does on the Linux desktops.
    bool IsDialog(const BWindow* window)
    {
        switch (window->Feel()) {
        case B_MODAL_SUBSET_WINDOW_FEEL:
        case B_MODAL_APP_WINDOW_FEEL:
        case B_MODAL_ALL_WINDOW_FEEL:
        case B_FLOATING_SUBSET_WINDOW_FEEL:
        case B_FLOATING_APP_WINDOW_FEEL:
        case B_FLOATING_ALL_WINDOW_FEEL:
            return true;
        default:
            break;
        }
        return window->Look() == B_FLOATING_WINDOW_LOOK || window->Look() == B_MODAL_WINDOW_LOOK;
    }
#endif

} // namespace

BWindow* MakeOffscreenWindow(BBitmap* bitmap)
{
    BRect bounds = bitmap->Bounds();
    auto* window = new BWindow(bounds, "offscreen", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_AVOID_FOCUS | B_AVOID_FRONT);
    {
        std::lock_guard locker(sWindowsLock);
        auto& windows = Windows();
        windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    }
    WindowPrivate* windowPrivate = window->Private();
    windowPrivate->offscreen = bitmap;
    // Its views count as shown, so they draw, though the window never is.
    windowPrivate->hideLevel = 0;
    // With alpha, for bitmaps that keep what is drawn into them.
    windowPrivate->backing
        = QImage(bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1, QImage::Format_ARGB32);
    windowPrivate->backing.fill(Qt::white);
    return window;
}

} // namespace kit_private

// BWindow ----------------------------------------------------------------------------

namespace {

window_look LookFor(window_type type)
{
    switch (type) {
    case B_DOCUMENT_WINDOW:
        return B_DOCUMENT_WINDOW_LOOK;
    case B_MODAL_WINDOW:
        return B_MODAL_WINDOW_LOOK;
    case B_BORDERED_WINDOW:
        return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW:
        return B_FLOATING_WINDOW_LOOK;
    default:
        return B_TITLED_WINDOW_LOOK;
    }
}

window_feel FeelFor(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW:
        return B_FLOATING_APP_WINDOW_FEEL;
    default:
        return B_NORMAL_WINDOW_FEEL;
    }
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title)
{
    Init(frame, title, LookFor(type), FeelFor(type), flags);
}

BWindow::BWindow(
    BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32)
    : BLooper(title)
{
    Init(frame, title, look, feel, flags);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags)
{
    // The kit's record of the window comes first; its Qt widget belongs to the GUI thread and
    // is made there, at once on that thread, and soon after for a window a worker builds.
    KitLockScope locked;
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    fPrivate = std::make_unique<WindowPrivate>(this);
    QRect geometry = PixelRect(frame);
    fPrivate->frame = geometry.isValid() ? geometry : QRect(0, 0, 1, 1);
    SetName(title);
    if (!OffGuiThread())
        CreateWidget();

    fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, B_WILL_DRAW);
    fTopView->AttachTo(this);
    {
        std::lock_guard locker(sWindowsLock);
        Windows().push_back(this);
    }
    if (fPrivate->widget == nullptr)
        fPrivate->RequestSync();
}

void BWindow::CreateWidget()
{
    fPrivate->widget = new KitWindowWidget(this);
    SetTitle(Name());
    SetLook(fLook);
    SetFeel(fFeel);
    // The geometry comes before the flags: B_NOT_RESIZABLE fixes the size the widget has
    // at that moment, which must be the frame's, not Qt's default.
    fPrivate->widget->setGeometry(fPrivate->frame);
    SetFlags(fFlags);
    fPrivate->EnsureBacking();
    fPrivate->frame = fPrivate->widget->geometry();
}

BWindow::~BWindow()
{
    KitLockScope locked;
    Destroy();
}

void BWindow::Destroy()
{
    {
        std::lock_guard locker(sWindowsLock);
        auto& windows = Windows();
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    }
    bool gui = !OffGuiThread();
    // The widget no longer reaches the window from here on.
    if (!gui && fPrivate->widget != nullptr)
        fPrivate->widget->Detach();
    // Windows of its subset float over it as Qt children of its widget: they leave the
    // subset, and so the widget, before the widget goes (off the GUI thread, their syncs
    // run before the widget's deletion, which is posted after them).
    for (BWindow* window : AllWindows()) {
        auto& subset = window->fPrivate->subset;
        if (std::find(subset.begin(), subset.end(), this) == subset.end())
            continue;
        if (gui) {
            window->RemoveFromSubset(this);
        } else {
            subset.erase(std::remove(subset.begin(), subset.end(), this), subset.end());
            window->fPrivate->subsetChanged = true;
            window->fPrivate->RequestSync();
        }
    }
    if (gui && fPrivate->widget != nullptr)
        fPrivate->widget->hide();
    BView* top = fTopView;
    top->DetachFrom();
    fTopView = nullptr;
    delete top;
    for (auto& shortcut : fShortcuts)
        delete shortcut.message;
    fShortcuts.clear();
    // The widget goes with the rest, on this thread.
    fPrivate.reset();
}

void BWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_ZOOM:
        Zoom(BPoint(), 0, 0);
        break;
    case B_MINIMIZE:
        Minimize(true);
        break;
    default:
        BLooper::MessageReceived(message);
        break;
    }
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    // The window's own messages; input only when it is addressed to the window itself (a
    // message a program posts to one of its views takes the ordinary way).
    struct Case {
        uint32 what;
        bool input;
        void (BWindow::*handle)(BMessage*);
    };
    static constexpr Case kCases[] = {
        { kit_private::kAccessibleActionMessage, false, &BWindow::HandleAccessibleAction },
        { B_PULSE, false, &BWindow::HandlePulse },
        { B_WINDOW_RESIZED, false, &BWindow::HandleResized },
        { B_WINDOW_MOVED, false, &BWindow::HandleMoved },
        { B_WINDOW_ACTIVATED, false, &BWindow::HandleActivated },
        { B_MOUSE_DOWN, true, &BWindow::HandleMouse },
        { B_MOUSE_UP, true, &BWindow::HandleMouse },
        { B_MOUSE_MOVED, true, &BWindow::HandleMouse },
        { kMsgKitDrop, true, &BWindow::DeliverDrop },
        { B_KEY_DOWN, true, &BWindow::HandleKeyDown },
        { B_KEY_UP, true, &BWindow::HandleKeyUp },
        { B_MOUSE_WHEEL_CHANGED, true, &BWindow::HandleWheel },
    };
    for (const Case& entry : kCases) {
        if (entry.what == message->what && (!entry.input || handler == this)) {
            (this->*entry.handle)(message);
            return;
        }
    }
    BLooper::DispatchMessage(message, handler);
}

void BWindow::HandleAccessibleAction(BMessage* message)
{
    kit_private::RunAccessibleAction(message);
}

void BWindow::HandlePulse(BMessage*)
{
    fPrivate->pulsePending = false;
    std::vector<BView*> pending { fTopView };
    std::vector<BView*> order;
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        order.push_back(view);
        for (int32 index = view->CountChildren() - 1; index >= 0; index--)
            pending.push_back(view->ChildAt(index));
    }
    for (BView* view : order) {
        if (view->Window() == this && (view->Flags() & B_PULSE_NEEDED) != 0)
            view->Pulse();
    }
}

void BWindow::HandleResized(BMessage* message)
{
    int32 width = message->FindInt32("width");
    int32 height = message->FindInt32("height");
    BRect top = fTopView->Frame();
    if (top.Width() != width || top.Height() != height)
        fTopView->ResizeTo(width, height);
    FrameResized(width, height);
}

void BWindow::HandleMoved(BMessage* message)
{
    BPoint where;
    message->FindPoint("where", &where);
    FrameMoved(where);
}

void BWindow::HandleActivated(BMessage* message)
{
    bool active = false;
    message->FindBool("active", &active);
    if (active == fPrivate->active)
        return;
    fPrivate->active = active;
    WindowActivated(active);
    std::vector<BView*> pending { fTopView };
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        view->WindowActivated(active);
        for (int32 index = 0; index < view->CountChildren(); index++)
            pending.push_back(view->ChildAt(index));
    }
}

void BWindow::HandleMouse(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK) {
        // The end of a drag out of this window, which took the pointer: the release is
        // wherever the pointer is now.
        QPoint pointer = QCursor::pos();
        where = ConvertFromScreen(BPoint(pointer.x(), pointer.y()));
        message->AddPoint("where", where);
    }
    if (fPrivate->tracking != nullptr && TrackingEnded(*message, fPrivate->trackingButtons))
        fPrivate->tracking = nullptr;
    BView* target = fPrivate->tracking;
    BView* under = message->HasBool("_kit_left_") ? nullptr : ViewAt(this, where);
    if (target == nullptr)
        target = under;
    if (message->what == B_MOUSE_MOVED) {
        HandleMouseMoved(message, where, under);
        return;
    }
    if (target == nullptr)
        return;
    BPoint local = target->ConvertFromScreen(ConvertToScreen(where));
    message->AddPoint("be:view_where", local);
    if (message->what == B_MOUSE_DOWN)
        target->MouseDown(local);
    else
        HandleMouseUp(where, local, target, under);
}

void BWindow::HandleMouseMoved(BMessage* message, BPoint where, BView* under)
{
    // Transit codes: the view the pointer left hears B_EXITED_VIEW, the one it reached
    // B_ENTERED_VIEW; a view tracking the pointer hears where it is.
    BView* last = fLastMouseMoved;
    const BMessage* drag = fPrivate->drag.get();
    BMessage dragged;
    if (message->FindMessage(kDragMessageField, &dragged) == B_OK)
        drag = &dragged;
    if (last != under && last != nullptr && last->Window() == this)
        last->MouseMoved(last->ConvertFromScreen(ConvertToScreen(where)), B_EXITED_VIEW, drag);
    fLastMouseMoved = under;
    if (under != nullptr) {
        under->MouseMoved(under->ConvertFromScreen(ConvertToScreen(where)),
            last != under ? B_ENTERED_VIEW : B_INSIDE_VIEW, drag);
    }
    if (fPrivate->tracking != nullptr && fPrivate->tracking != under) {
        fPrivate->tracking->MouseMoved(
            fPrivate->tracking->ConvertFromScreen(ConvertToScreen(where)), B_OUTSIDE_VIEW, drag);
    }
}

void BWindow::HandleMouseUp(BPoint where, BPoint local, BView* target, BView* under)
{
    fPrivate->tracking = nullptr;
    if (fPrivate->drag) {
        // Dropping a drag: the message goes to the view under the pointer.
        std::unique_ptr<BMessage> drop = std::move(fPrivate->drag);
        if (under != nullptr) {
            BPoint screen = ConvertToScreen(where);
            drop->AddPoint("_drop_point_", screen);
            drop->AddPoint("_drop_offset_", fPrivate->dragOffset);
            MarkDropped(drop.get());
            PostMessage(drop.get(), under);
        }
        NotifyDrop(fPrivate->dragReply, ConvertToScreen(where), nullptr, kNoticeTimeout);
    }
    target->MouseUp(local);
}

bool BWindow::HandleCommandKey(const char* bytes, uint32 modifiers)
{
    uint32 key = static_cast<uchar>(std::tolower(static_cast<uchar>(bytes[0])));
    uint32 extra = modifiers & (B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY);
#ifdef KIT_HAS_BUTTON
    if (IsTextEditingKey(fFocus, key, extra)) {
        fFocus->KeyDown(bytes, static_cast<int32>(strlen(bytes)));
        return true;
    }
#endif
    if (fPrivate->menuShortcuts && fPrivate->menuShortcuts(key, extra))
        return true;
    for (const Shortcut& shortcut : fShortcuts) {
        if (shortcut.key == key && shortcut.modifiers == extra) {
            PostMessage(shortcut.message, shortcut.target);
            return true;
        }
    }
    if (key == 'q' && extra == 0 && be_app != nullptr) {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    if (key == 'w' && extra == 0 && (fFlags & B_NOT_CLOSABLE) == 0) {
        PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    return false;
}

void BWindow::HandleKeyDown(BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    uint32 modifiers = static_cast<uint32>(message->FindInt32("modifiers"));
    if (bytes == nullptr)
        return;
    if ((modifiers & B_COMMAND_KEY) != 0 && HandleCommandKey(bytes, modifiers))
        return;
    if (bytes[0] == B_TAB) {
        // Tab moves the focus between navigable views, Command+Tab between groups; Shift
        // goes backwards.
        Navigate((modifiers & B_SHIFT_KEY) != 0, (modifiers & B_COMMAND_KEY) != 0);
        return;
    }
#ifdef KIT_HAS_BUTTON
    if (bytes[0] == B_ENTER && fDefaultButton != nullptr && fDefaultButton->IsEnabled()) {
        fDefaultButton->KeyDown(bytes, static_cast<int32>(strlen(bytes)));
        return;
    }
    // Escape presses the window's Cancel button, or closes a dialog without one.
    if (bytes[0] == B_ESCAPE && bytes[1] == '\0'
        && (modifiers & (B_COMMAND_KEY | B_OPTION_KEY | B_CONTROL_KEY)) == 0) {
        if (BButton* cancel = EscapeButtonIn(fTopView)) {
            cancel->KeyDown(" ", 1);
            return;
        }
        if (IsDialog(this) && (fFlags & B_NOT_CLOSABLE) == 0) {
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
    }
#endif
    if (fFocus != nullptr)
        fFocus->KeyDown(bytes, static_cast<int32>(strlen(bytes)));
}

void BWindow::HandleKeyUp(BMessage* message)
{
    const char* bytes = message->FindString("bytes");
    if (bytes != nullptr && fFocus != nullptr)
        fFocus->KeyUp(bytes, static_cast<int32>(strlen(bytes)));
}

void BWindow::HandleWheel(BMessage* message)
{
    BPoint where;
    message->FindPoint("_kit_where_", &where);
    if (BView* view = ViewAt(this, where))
        view->MessageReceived(message);
}

void BWindow::DeliverDrop(BMessage* message)
{
    BPoint where;
    message->FindPoint("where", &where);
    BPoint screen = ConvertToScreen(where);
    BView* under = ViewAt(this, where);
    if (fLastMouseMoved != nullptr && fLastMouseMoved != under
        && fLastMouseMoved->Window() == this) {
        BMessage dragged;
        message->FindMessage(kDragMessageField, &dragged);
        fLastMouseMoved->MouseMoved(
            fLastMouseMoved->ConvertFromScreen(screen), B_EXITED_VIEW, &dragged);
    }
    fLastMouseMoved = nullptr;
    if (under != nullptr) {
        auto drop = std::make_unique<BMessage>();
        if (message->FindMessage(kDragMessageField, drop.get()) == B_OK) {
            drop->AddPoint("_drop_point_", screen);
            drop->AddPoint("_drop_offset_", message->FindPoint("_drop_offset_"));
            MarkDropped(drop.get());
            PostMessage(drop.get(), under);
        }
    }
    int32 looperToken;
    int32 handlerToken;
    if (message->FindInt32(kDropNoticeField, 0, &looperToken) == B_OK
        && message->FindInt32(kDropNoticeField, 1, &handlerToken) == B_OK) {
        NotifyDrop(
            BMessenger::FromTokens(looperToken, handlerToken), screen, nullptr, kNoticeTimeout);
    }
}

bool BWindow::QuitRequested()
{
    return true;
}

void BWindow::Quit()
{
    if (OffGuiThread()) {
        // The window goes on the GUI thread; this thread does not wait for it.
        {
            KitLockScope locked;
            fPrivate->running = false;
            if (fPrivate->hideLevel++ == 0)
                fPrivate->RequestSync();
        }
        BLooper::Quit();
        return;
    }
    if (fPrivate->widget != nullptr)
        fPrivate->widget->hide();
    fPrivate->running = false;
    if (fPrivate->pulseTimer != nullptr)
        fPrivate->pulseTimer->stop();
    BLooper::Quit();
}

void BWindow::FrameMoved(BPoint)
{
}

void BWindow::FrameResized(float, float)
{
}

void BWindow::WindowActivated(bool)
{
}

void BWindow::MenusBeginning()
{
}

void BWindow::MenusEnded()
{
}

namespace {

// Runs call on the GUI thread later, if window still exists then.
void PostToWindow(BWindow* window, std::function<void(BWindow*)> call)
{
    PostGuiWork([window, call = std::move(call)] {
        if (WindowExists(window))
            call(window);
    });
}

} // namespace

void BWindow::Zoom(BPoint origin, float width, float height)
{
    if (OffGuiThread()) {
        PostToWindow(this, [=](BWindow* window) { window->Zoom(origin, width, height); });
        return;
    }
    fPrivate->Realize();
    if ((fFlags & B_NOT_ZOOMABLE) != 0 || fPrivate->widget == nullptr)
        return;
    if (fPrivate->widget->isMaximized())
        fPrivate->widget->showNormal();
    else
        fPrivate->widget->showMaximized();
}

void BWindow::Minimize(bool minimize)
{
    if (OffGuiThread()) {
        PostToWindow(this, [minimize](BWindow* window) { window->Minimize(minimize); });
        return;
    }
    fPrivate->Realize();
    if (fPrivate->widget == nullptr)
        return;
    if (minimize)
        fPrivate->widget->showMinimized();
    else
        fPrivate->widget->showNormal();
}

void BWindow::Show()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        if (!fRunning)
            Run();
        fPrivate->running = true;
        if (--fPrivate->hideLevel == 0)
            fPrivate->shown = true;
        fPrivate->RequestSync();
        return;
    }
    fPrivate->Realize();
    if (!fRunning)
        Run();
    fPrivate->running = true;
    if (fPrivate->HasPulseViews())
        fPrivate->StartPulse();
    if (--fPrivate->hideLevel != 0)
        return;
    fPrivate->shown = true;
    fPrivate->EnsureBacking();
    fPrivate->dirty = QRegion(fPrivate->BackingRect());
    fPrivate->widget->show();
    // Native widgets attached while the window was hidden were hidden with it.
    fTopView->Private()->SyncNativeTree();
    if ((fFlags & B_AVOID_FRONT) == 0 && (fFlags & B_AVOID_FOCUS) == 0) {
        fPrivate->widget->raise();
        RaiseFloatingWindows(this);
        fPrivate->widget->activateWindow();
    }
}

void BWindow::Hide()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        if (fPrivate->hideLevel++ == 0) {
            fPrivate->shown = false;
            fPrivate->RequestSync();
        }
        return;
    }
    fPrivate->Realize();
    if (fPrivate->hideLevel++ != 0)
        return;
    fPrivate->shown = false;
    fPrivate->widget->hide();
}

bool BWindow::IsHidden() const
{
    return fPrivate->hideLevel > 0;
}

bool BWindow::IsMinimized() const
{
    return fPrivate->widget != nullptr && fPrivate->widget->isMinimized();
}

bool BWindow::IsActive() const
{
    return fPrivate->widget != nullptr && fPrivate->widget->isActiveWindow();
}

void BWindow::Activate(bool active)
{
    if (OffGuiThread()) {
        PostToWindow(this, [active](BWindow* window) { window->Activate(active); });
        return;
    }
    fPrivate->Realize();
    if (fPrivate->widget == nullptr || IsHidden())
        return;
    if (active) {
        fPrivate->widget->raise();
        RaiseFloatingWindows(this);
        fPrivate->widget->activateWindow();
    }
}

bool BWindow::IsFront() const
{
    return IsActive();
}

void BWindow::SetTitle(const char* title)
{
    if (OffGuiThread()) {
        KitLockScope locked;
        SetName(title);
        fPrivate->titleChanged = true;
        fPrivate->RequestSync();
        return;
    }
    SetName(title);
    if (fPrivate->widget != nullptr)
        fPrivate->widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
}

const char* BWindow::Title() const
{
    return Name();
}

window_type BWindow::Type() const
{
    if (fLook == B_DOCUMENT_WINDOW_LOOK)
        return B_DOCUMENT_WINDOW;
    if (fLook == B_MODAL_WINDOW_LOOK && fFeel == B_MODAL_APP_WINDOW_FEEL)
        return B_MODAL_WINDOW;
    if (fLook == B_BORDERED_WINDOW_LOOK)
        return B_BORDERED_WINDOW;
    if (fLook == B_FLOATING_WINDOW_LOOK && fFeel == B_FLOATING_APP_WINDOW_FEEL)
        return B_FLOATING_WINDOW;
    if (fLook == B_TITLED_WINDOW_LOOK)
        return B_TITLED_WINDOW;
    return B_UNTYPED_WINDOW;
}

status_t BWindow::SetType(window_type type)
{
    SetLook(LookFor(type));
    return SetFeel(FeelFor(type));
}

namespace {

// The Qt window flags for a look, feel and the kit's flags.
Qt::WindowFlags QtFlags(window_look look, window_feel feel, uint32 flags)
{
    Qt::WindowFlags result;
    switch (look) {
    case B_BORDERED_WINDOW_LOOK:
    case B_NO_BORDER_WINDOW_LOOK:
        result = Qt::Tool | Qt::FramelessWindowHint;
        break;
    case B_FLOATING_WINDOW_LOOK:
        result = Qt::Tool;
        break;
    case B_MODAL_WINDOW_LOOK:
        result = Qt::Dialog;
        break;
    default:
        result = Qt::Window;
        break;
    }
    // Only the feel that floats above every program asks the desktop to keep it on top.
    // The application's and a subset's floating windows are transient windows (for the
    // application's group, or for the subset's window once they join it), which window
    // managers keep above those windows only; the kit restacks them itself too, for a
    // desktop without a window manager.
    if (feel == B_FLOATING_ALL_WINDOW_FEEL)
        result |= Qt::WindowStaysOnTopHint;
    if ((feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_SUBSET_WINDOW_FEEL)
        && (result & Qt::WindowType_Mask) == Qt::Window) {
        result &= ~Qt::WindowFlags(Qt::WindowType_Mask);
        result |= Qt::Tool;
    }
    if (look != B_BORDERED_WINDOW_LOOK && look != B_NO_BORDER_WINDOW_LOOK) {
        result |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((flags & B_NOT_CLOSABLE) == 0)
            result |= Qt::WindowCloseButtonHint;
        if ((flags & B_NOT_ZOOMABLE) == 0 && (flags & B_NOT_RESIZABLE) == 0)
            result |= Qt::WindowMaximizeButtonHint;
        if ((flags & B_NOT_MINIMIZABLE) == 0)
            result |= Qt::WindowMinimizeButtonHint;
    }
    if ((flags & (B_AVOID_FOCUS | B_AVOID_FRONT)) != 0)
        result |= Qt::WindowDoesNotAcceptFocus;
    return result;
}

} // namespace

status_t BWindow::SetLook(window_look look)
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fLook = look;
        fPrivate->flagsChanged = true;
        fPrivate->RequestSync();
        return B_OK;
    }
    fLook = look;
    if (fPrivate->widget == nullptr)
        return B_OK;
    bool visible = fPrivate->widget->isVisible();
    fPrivate->widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    if (visible)
        fPrivate->widget->show();
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fFeel = feel;
        fPrivate->flagsChanged = true;
        fPrivate->RequestSync();
        return B_OK;
    }
    fFeel = feel;
    QWidget* widget = fPrivate->widget;
    if (widget == nullptr)
        return B_OK;
    bool visible = widget->isVisible();
    widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    switch (feel) {
    case B_MODAL_APP_WINDOW_FEEL:
    case B_MODAL_ALL_WINDOW_FEEL:
        widget->setWindowModality(Qt::ApplicationModal);
        break;
    case B_MODAL_SUBSET_WINDOW_FEEL:
        widget->setWindowModality(Qt::WindowModal);
        break;
    default:
        widget->setWindowModality(Qt::NonModal);
        break;
    }
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fFlags = flags;
        fPrivate->flagsChanged = true;
        fPrivate->RequestSync();
        return B_OK;
    }
    fFlags = flags;
    QWidget* widget = fPrivate->widget;
    if (widget == nullptr)
        return B_OK;
    bool visible = widget->isVisible();
    widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    widget->setAttribute(Qt::WA_ShowWithoutActivating, (flags & B_AVOID_FRONT) != 0);
    if ((flags & B_NOT_RESIZABLE) != 0)
        widget->setFixedSize(widget->size());
    else
        SetSizeLimits(
            fPrivate->minWidth, fPrivate->maxWidth, fPrivate->minHeight, fPrivate->maxHeight);
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::AddToSubset(BWindow* window)
{
    if (OffGuiThread()) {
        status_t result = B_ERROR;
        kit_run_on_gui_thread([&] { result = AddToSubset(window); });
        return result;
    }
    fPrivate->Realize();
    if (window == nullptr || window == this)
        return B_BAD_VALUE;
    if (fFeel != B_FLOATING_SUBSET_WINDOW_FEEL && fFeel != B_MODAL_SUBSET_WINDOW_FEEL)
        return B_BAD_VALUE;
    auto& subset = fPrivate->subset;
    if (std::find(subset.begin(), subset.end(), window) == subset.end())
        subset.push_back(window);
    // Qt keeps a tool window above its parent: the subset's window becomes the parent.
    QWidget* widget = fPrivate->widget;
    bool visible = widget->isVisible();
    QRect geometry = widget->geometry();
    widget->setParent(window->fPrivate->widget, QtFlags(fLook, fFeel, fFlags) | Qt::Tool);
    widget->setGeometry(geometry);
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::RemoveFromSubset(BWindow* window)
{
    if (OffGuiThread()) {
        status_t result = B_ERROR;
        kit_run_on_gui_thread([&] { result = RemoveFromSubset(window); });
        return result;
    }
    fPrivate->Realize();
    auto& subset = fPrivate->subset;
    auto found = std::find(subset.begin(), subset.end(), window);
    if (found == subset.end())
        return B_BAD_VALUE;
    subset.erase(found);
    QWidget* widget = fPrivate->widget;
    if (widget->parentWidget() == window->fPrivate->widget) {
        bool visible = widget->isVisible();
        QRect geometry = widget->geometry();
        widget->setParent(nullptr, QtFlags(fLook, fFeel, fFlags));
        widget->setGeometry(geometry);
        if (visible)
            widget->show();
    }
    return B_OK;
}

BRect BWindow::Frame() const
{
    // The GUI thread keeps the record up to date with the widget, under the kit lock.
    KitLockScope locked(OffGuiThread());
    return KitRect(fPrivate->frame);
}

BRect BWindow::Bounds() const
{
    KitLockScope locked(OffGuiThread());
    QSize size = fPrivate->frame.size();
    return BRect(0, 0, size.width() - 1, size.height() - 1);
}

void BWindow::MoveTo(BPoint point)
{
    MoveTo(point.x, point.y);
}

void BWindow::MoveTo(float x, float y)
{
    KitLockScope locked;
    QRect geometry = fPrivate->frame;
    geometry.moveTopLeft(
        QPoint(static_cast<int>(std::floor(x + 0.5f)), static_cast<int>(std::floor(y + 0.5f))));
    fPrivate->frame = geometry;
    if (OffGuiThread() || fPrivate->widget == nullptr) {
        fPrivate->geometryChanged = true;
        fPrivate->RequestSync();
        return;
    }
    fPrivate->widget->setGeometry(geometry);
}

void BWindow::MoveBy(float dx, float dy)
{
    BRect frame = Frame();
    MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeTo(float width, float height)
{
    KitLockScope locked;
    width = std::clamp(width, fPrivate->minWidth, fPrivate->maxWidth);
    height = std::clamp(height, fPrivate->minHeight, fPrivate->maxHeight);
    int pixelWidth = static_cast<int>(std::floor(width + 0.5f)) + 1;
    int pixelHeight = static_cast<int>(std::floor(height + 0.5f)) + 1;
    fPrivate->frame.setSize(QSize(pixelWidth, pixelHeight));
    QWidget* widget = fPrivate->widget;
    if (OffGuiThread() || widget == nullptr) {
        fPrivate->geometryChanged = true;
        fPrivate->RequestSync();
        fTopView->ResizeTo(pixelWidth - 1, pixelHeight - 1);
        return;
    }
    if ((fFlags & B_NOT_RESIZABLE) != 0)
        widget->setFixedSize(pixelWidth, pixelHeight);
    else
        widget->resize(pixelWidth, pixelHeight);
    fPrivate->EnsureBacking();
    // The views follow at once, so code after ResizeTo sees the new layout.
    fTopView->ResizeTo(pixelWidth - 1, pixelHeight - 1);
}

void BWindow::ResizeBy(float dx, float dy)
{
    BRect bounds = Bounds();
    ResizeTo(bounds.Width() + dx, bounds.Height() + dy);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    KitLockScope locked;
    fPrivate->minWidth = minWidth;
    fPrivate->maxWidth = std::max(minWidth, maxWidth);
    fPrivate->minHeight = minHeight;
    fPrivate->maxHeight = std::max(minHeight, maxHeight);
    if (OffGuiThread() || fPrivate->widget == nullptr) {
        fPrivate->limitsChanged = true;
        fPrivate->RequestSync();
        return;
    }
    if ((fFlags & B_NOT_RESIZABLE) != 0)
        return;
    auto pixels = [](float value) {
        return static_cast<int>(std::min(16777215.0f, std::floor(value + 0.5f) + 1));
    };
    fPrivate->widget->setMinimumSize(pixels(fPrivate->minWidth), pixels(fPrivate->minHeight));
    fPrivate->widget->setMaximumSize(pixels(fPrivate->maxWidth), pixels(fPrivate->maxHeight));
}

void BWindow::GetSizeLimits(
    float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
    if (minWidth != nullptr)
        *minWidth = fPrivate->minWidth;
    if (maxWidth != nullptr)
        *maxWidth = fPrivate->maxWidth;
    if (minHeight != nullptr)
        *minHeight = fPrivate->minHeight;
    if (maxHeight != nullptr)
        *maxHeight = fPrivate->maxHeight;
}

void BWindow::SetZoomLimits(float, float)
{
}

void BWindow::ConvertToScreen(BPoint* point) const
{
    BRect frame = Frame();
    point->x += frame.left;
    point->y += frame.top;
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
    ConvertToScreen(&point);
    return point;
}

void BWindow::ConvertToScreen(BRect* rect) const
{
    BRect frame = Frame();
    rect->OffsetBy(frame.left, frame.top);
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
    ConvertToScreen(&rect);
    return rect;
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
    BRect frame = Frame();
    point->x -= frame.left;
    point->y -= frame.top;
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
    ConvertFromScreen(&point);
    return point;
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
    BRect frame = Frame();
    rect->OffsetBy(-frame.left, -frame.top);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
    ConvertFromScreen(&rect);
    return rect;
}

void BWindow::AddChild(BView* child, BView* before)
{
    fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
    return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint point) const
{
    return ViewAt(const_cast<BWindow*>(this), point);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
    AddShortcut(key, modifiers, message, this);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    if (message == nullptr)
        return;
    key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers &= B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back({ key, modifiers, message, target != nullptr ? target : this });
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers &= B_SHIFT_KEY | B_OPTION_KEY | B_CONTROL_KEY;
    for (auto at = fShortcuts.begin(); at != fShortcuts.end(); ++at) {
        if (at->key == key && at->modifiers == modifiers) {
            delete at->message;
            fShortcuts.erase(at);
            return;
        }
    }
}

void BWindow::SetPulseRate(bigtime_t rate)
{
    fPulseRate = rate;
    fPrivate->StartPulse();
}

void BWindow::SetDefaultButton(BButton* button)
{
    if (fDefaultButton == button)
        return;
    BButton* previous = fDefaultButton;
    fDefaultButton = button;
#ifdef KIT_HAS_BUTTON
    if (previous != nullptr)
        previous->MakeDefault(false);
    if (button != nullptr)
        button->MakeDefault(true);
#else
    (void)previous;
#endif
}

void BWindow::SetKeyMenuBar(BMenuBar* bar)
{
    fKeyMenuBar = bar;
}

void BWindow::UpdateIfNeeded()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fPrivate->RequestSync();
        return;
    }
    if (!fPrivate->dirty.isEmpty())
        fPrivate->RenderDirty();
}

void BWindow::Flush() const
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fPrivate->RequestSync();
        return;
    }
    if (fPrivate->widget != nullptr)
        fPrivate->widget->update();
}

void BWindow::Sync() const
{
    if (OffGuiThread()) {
        KitLockScope locked;
        fPrivate->RequestSync();
        return;
    }
    fPrivate->Realize();
    if (fPrivate->widget != nullptr && fPrivate->widget->isVisible())
        fPrivate->widget->repaint();
}

void BWindow::DisableUpdates()
{
    fPrivate->updatesDisabled++;
}

void BWindow::EnableUpdates()
{
    KitLockScope locked;
    if (fPrivate->updatesDisabled <= 0 || --fPrivate->updatesDisabled != 0)
        return;
    if (OffGuiThread() || fPrivate->widget == nullptr)
        fPrivate->RequestSync();
    else
        fPrivate->widget->update();
}

bool BWindow::NeedsUpdate() const
{
    return !fPrivate->dirty.isEmpty();
}

void BWindow::ViewDetached(BView* view)
{
    if (fFocus == view)
        fFocus = nullptr;
    if (fLastMouseMoved == view)
        fLastMouseMoved = nullptr;
    if (fPrivate->tracking == view)
        fPrivate->tracking = nullptr;
}

void BWindow::Navigate(bool backward, bool jump)
{
    // The Tab stops in the order of the tree, each with its group: the nearest enclosing
    // view marked B_NAVIGABLE_JUMP, or the window for stops outside every group.
    struct Stop {
        BView* view;
        BView* group;
    };
    auto groupOf = [this](BView* view) {
        for (BView* step = view; step != nullptr; step = step->Parent()) {
            if ((step->Flags() & B_NAVIGABLE_JUMP) != 0)
                return step;
        }
        return fTopView;
    };
    std::vector<Stop> stops;
    std::vector<BView*> pending { fTopView };
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        if (view->IsHidden())
            continue;
        if (view != fTopView && (view->Flags() & B_NAVIGABLE) != 0)
            stops.push_back({ view, groupOf(view) });
        for (int32 index = view->CountChildren() - 1; index >= 0; index--)
            pending.push_back(view->ChildAt(index));
    }
    if (stops.empty())
        return;
    size_t count = stops.size();
    auto current = std::find_if(
        stops.begin(), stops.end(), [this](const Stop& stop) { return stop.view == fFocus; });
    if (!jump) {
        size_t index = backward ? count - 1 : 0;
        if (current != stops.end()) {
            size_t at = static_cast<size_t>(current - stops.begin());
            index = backward ? (at + count - 1) % count : (at + 1) % count;
        }
        stops[index].view->MakeFocus(true);
        return;
    }

    // The groups in the order of their first stops; a jump lands on a group's first stop.
    std::vector<size_t> firsts;
    for (size_t index = 0; index < count; index++) {
        bool seen = std::any_of(firsts.begin(), firsts.end(),
            [&](size_t first) { return stops[first].group == stops[index].group; });
        if (!seen)
            firsts.push_back(index);
    }
    BView* group = fFocus != nullptr ? groupOf(fFocus) : nullptr;
    auto at = std::find_if(
        firsts.begin(), firsts.end(), [&](size_t first) { return stops[first].group == group; });
    size_t groups = firsts.size();
    size_t target = backward ? groups - 1 : 0;
    if (at != firsts.end()) {
        size_t position = static_cast<size_t>(at - firsts.begin());
        target = backward ? (position + groups - 1) % groups : (position + 1) % groups;
    }
    stops[firsts[target]].view->MakeFocus(true);
}

void BWindow::SetFocus(BView* view)
{
    if (fFocus == view)
        return;
    BView* previous = fFocus;
    fFocus = view;
    if (previous != nullptr) {
        previous->MakeFocus(false);
        previous->Invalidate();
    }
    if (view != nullptr) {
        view->Invalidate();
        kit_private::AccessibleNotify(view, kit_private::AccessibleChange::Focus);
    }
}
