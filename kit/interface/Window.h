// BWindow: a looper with an on-screen window and a tree of views. The window owns its views
// and deletes itself when it quits. Its Frame() is the content area in screen coordinates
// with inclusive edges: a frame (100, 100, 399, 299) has 300 by 200 pixels.
#pragma once

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BButton;
class BMenuBar;
class BMessage;
class BView;
struct WindowPrivate;
struct WindowState;

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    void MessageReceived(BMessage* message) override;
    // Routes input to views, runs shortcuts and keyboard navigation, sends B_PULSE to every
    // view with B_PULSE_NEEDED, and the window notices to their hooks.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;
    // Hides the window, deletes its views and the window. Must be called with the window
    // locked (on the GUI thread it always is).
    void Quit() override;

    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void MenusBeginning();
    virtual void MenusEnded();
    virtual void Zoom(BPoint origin, float width, float height);
    virtual void Minimize(bool minimize);
    virtual void Show();
    virtual void Hide();

    bool IsHidden() const;
    bool IsMinimized() const;
    bool IsActive() const;
    void Activate(bool active = true);
    bool IsFront() const;

    void SetTitle(const char* title);
    const char* Title() const;

    window_type Type() const;
    status_t SetType(window_type type);
    window_look Look() const { return fLook; }
    status_t SetLook(window_look look);
    window_feel Feel() const { return fFeel; }
    status_t SetFeel(window_feel feel);
    uint32 Flags() const { return fFlags; }
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const { return B_ALL_WORKSPACES; }

    // Windows of a subset feel float above (or are modal to) the windows of their subset.
    status_t AddToSubset(BWindow* window);
    status_t RemoveFromSubset(BWindow* window);

    // Geometry, in screen coordinates; the bounds are (0, 0, width, height).
    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint point);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    void SetZoomLimits(float maxWidth, float maxHeight);

    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // The view tree. Top views are children of the window; the window owns them.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const { return fFocus; }
    BView* LastMouseMovedView() const { return fLastMouseMoved; }

    // Command+key sends message (owned by the window from here on) to target, or to the
    // window. key is compared without case. The window has Command+Q and Command+W built in.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
    void RemoveShortcut(uint32 key, uint32 modifiers);

    // B_PULSE reaches every view with B_PULSE_NEEDED at this rate (microseconds); 0 stops it.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    // Enter pushes the default button (a BButton of this window, or null).
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const { return fDefaultButton; }

    void SetKeyMenuBar(BMenuBar* bar);
    BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }

    // Drawing reaches the screen when the window has handled its message; these do it now.
    void UpdateIfNeeded();
    void Flush() const;
    void Sync() const;
    void DisableUpdates();
    void EnableUpdates();
    bool NeedsUpdate() const;

    // Kit-private: the window's private state with its Qt parts (kit/qt only).
    WindowPrivate* Private() const;
    // Kit-private: the Qt-free part of the window's private state.
    WindowState* State() const { return fPrivate.get(); }
    BView* TopView() const { return fTopView; }

private:
    friend class BView;
    friend struct WindowPrivate;

    struct Shortcut {
        uint32 key;
        uint32 modifiers;
        BMessage* message;
        BHandler* target;
    };

    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags);
    // Makes the Qt widget from the kit's record of the window: on the GUI thread.
    void CreateWidget();
    // The destructor's work, under the kit lock.
    void Destroy();
    void ViewDetached(BView* view);
    void SetFocus(BView* view);
    // Moves the focus to the next (or previous) Tab stop, or with jump to the first stop of
    // the next (or previous) group of views marked B_NAVIGABLE_JUMP.
    void Navigate(bool backward, bool jump);
    // A drop of one of the program's drags: the dragged message to the view under the
    // pointer, and the drop notice when the drag came from this window.
    void DeliverDrop(BMessage* message);

    // What DispatchMessage does with the window's own messages, one handler each.
    void HandleAccessibleAction(BMessage* message);
    void HandlePulse(BMessage* message);
    void HandleResized(BMessage* message);
    void HandleMoved(BMessage* message);
    void HandleActivated(BMessage* message);
    void HandleMouse(BMessage* message);
    // B_MOUSE_MOVED: the transit codes to the views left, reached and tracking.
    void HandleMouseMoved(BMessage* message, BPoint where, BView* under);
    // The release of a button: the end of tracking, and the drop of a drag.
    void HandleMouseUp(BPoint where, BPoint local, BView* target, BView* under);
    void HandleKeyDown(BMessage* message);
    // Command-key combinations: editing keys of the focused text view, then the menus' and
    // the window's shortcuts, then Command+Q and Command+W. True when one was taken.
    bool HandleCommandKey(const char* bytes, uint32 modifiers);
    void HandleKeyUp(BMessage* message);
    void HandleWheel(BMessage* message);

    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    bigtime_t fPulseRate = 500000;
    BView* fTopView = nullptr;
    BView* fFocus = nullptr;
    BView* fLastMouseMoved = nullptr;
    BButton* fDefaultButton = nullptr;
    BMenuBar* fKeyMenuBar = nullptr;
    std::vector<Shortcut> fShortcuts;
    // A WindowPrivate; the platform side sees its Qt-free part.
    std::unique_ptr<WindowState> fPrivate;
};
