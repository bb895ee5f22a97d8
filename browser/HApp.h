// HApp: Quillmere's application object. It opens the main window at the frame the user left
// it in, passes on to that window what tracker queries and the add-tracker dialog post, and
// hands the Connect dialog's requests to the Hotline client. The window deletes itself when
// it quits; the application only keeps a messenger to it, which fails safely once it is
// gone.
#pragma once

#include <Application.h>
#include <Messenger.h>

class HWindow;

class HApp : public BApplication {
public:
    HApp();
    ~HApp() override;

    void MessageReceived(BMessage* message) override;
    void AboutRequested() override;

    // The main window; only meaningful while it has not quit.
    HWindow* MainWindow() const { return fWindow; }

private:
    void HandOff(BMessage* request);
    void PassOn(BMessage* message);

    HWindow* fWindow = nullptr;
    BMessenger fWindowMessenger;
};
