// BAlert: a small modal window with an icon for its kind, a message and up to three
// buttons. Go() shows it, waits for a button and deletes the alert; the alert owns its
// views and, in the asynchronous form, the invoker it is given.
#pragma once

#include <Window.h>

#include <memory>

class BBitmap;
class BButton;
class BInvoker;
class BTextView;

enum button_spacing {
    B_EVEN_SPACING = 0,
    B_OFFSET_SPACING
};

class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
        alert_type type = B_INFO_ALERT);
    BAlert(const char* title, const char* text, const char* button0, const char* button1,
        const char* button2, button_width width, button_spacing spacing,
        alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    void MessageReceived(BMessage* message) override;
    // Runs the keyboard shortcuts of the buttons.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // The alert closes only through its buttons.
    bool QuitRequested() override;

    // A key (without modifiers) that presses button index; none by default.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;

    // Shows the alert and waits until a button is pressed; returns its index (0 for
    // button0) and deletes the alert. Callable from any thread: on the GUI thread the
    // other windows keep working meanwhile, a worker thread simply blocks.
    int32 Go();
    // Shows the alert and returns at once. The pressed button's index reaches invoker's
    // target as "which" in a copy of its message; the alert deletes invoker (may be null)
    // and then itself.
    status_t Go(BInvoker* invoker);

    BButton* ButtonAt(int32 index) const;
    BTextView* TextView() const { return fTextView; }
    alert_type AlertType() const { return fType; }

private:
    struct WaitState;

    void Init(const char* text, const char* button0, const char* button1, const char* button2,
        button_width width, button_spacing spacing);
    void ButtonPressed(int32 which);
    // The button that Escape presses (its shortcut is B_ESCAPE), or -1.
    int32 EscapeIndex() const;
    // The application quits: the alert closes as if its escape button were pressed.
    void DismissForQuit();

    alert_type fType;
    BButton* fButtons[3] = { nullptr, nullptr, nullptr };
    char fShortcuts[3] = { 0, 0, 0 };
    int32 fButtonCount = 0;
    BTextView* fTextView = nullptr;
    BInvoker* fInvoker = nullptr;
    // Set once Go(BInvoker*) has shown the alert.
    bool fGoneAsync = false;
    std::shared_ptr<WaitState> fWait;
};
