// HFindWindow: the find dialog. It takes a keyword and posts a find request to its target,
// the main window, through a messenger, so a request for a window that has gone is simply
// lost. The dialog deletes itself when it quits; nobody keeps a pointer to it.
#pragma once

#include <Messenger.h>
#include <Window.h>

class BTextControl;

class HFindWindow final : public BWindow {
public:
    HFindWindow(BRect frame, const char* title);
    ~HFindWindow() override;

    // The search button's request gets the keyword and goes to the target; the dialog
    // then closes.
    void MessageReceived(BMessage* message) override;

    // Where find requests go; set before the dialog is shown.
    void SetTarget(BMessenger target) { fTarget = target; }
    const char* SearchText() const;
    // Sets the keyword, selected, so that typing replaces it.
    void SetSearchText(const char* text);

private:
    void PostSearch(BMessage* message);

    BMessenger fTarget;
};
