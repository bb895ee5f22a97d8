// BWindow: a looper whose view tree a Qt top-level widget hosts (kit/qt/WindowWidget.cpp).
// Here are the window registry, the window's messages (pointer, keys, drops, pulses),
// shortcuts, navigation and the view tree; what works on the widget is in kit/qt
// (WindowLifetime.cpp, WindowDisplay.cpp), reached through WindowGlue.h.

#include <Window.h>

#include <Application.h>
#include <Bitmap.h>
#include <KitWait.h>
#include <Message.h>
#include <View.h>

#include "Accessibility.h"
#include "DragGlue.h"
#include "InputGlue.h"
#include "LooperPrivate.h"
#include "WindowGlue.h"
#include "WindowState.h"

#if __has_include(<Button.h>)
#include <Button.h>
#include <TextView.h>
#define KIT_HAS_BUTTON 1
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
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
    WindowState* windowState = window->State();
    windowState->offscreen = bitmap;
    // Its views count as shown, so they draw, though the window never is.
    windowState->hideLevel = 0;
    // With alpha, for bitmaps that keep what is drawn into them.
    MakeOffscreenBacking(window, bounds);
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
    fPrivate = MakeWindowPrivate(this, frame);
    SetName(title);
    if (!OffGuiThread())
        CreateWidget();

    fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, B_WILL_DRAW);
    fTopView->AttachTo(this);
    {
        std::lock_guard locker(sWindowsLock);
        Windows().push_back(this);
    }
    if (!HasWindowWidget(this))
        RequestWindowSync(this);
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
    if (!gui)
        DetachWindowWidget(this);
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
            RequestWindowSync(window);
        }
    }
    if (gui)
        HideWindowWidget(this);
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
        where = ConvertFromScreen(PointerPosition());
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

bool BWindow::IsHidden() const
{
    return fPrivate->hideLevel > 0;
}

bool BWindow::IsFront() const
{
    return IsActive();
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

void BWindow::MoveTo(BPoint point)
{
    MoveTo(point.x, point.y);
}

void BWindow::MoveBy(float dx, float dy)
{
    BRect frame = Frame();
    MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeBy(float dx, float dy)
{
    BRect bounds = Bounds();
    ResizeTo(bounds.Width() + dx, bounds.Height() + dy);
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
    StartPulse(this);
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

void BWindow::DisableUpdates()
{
    fPrivate->updatesDisabled++;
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
