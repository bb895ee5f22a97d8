// HAddTrackerWindow: the modal dialog that adds a tracker by name and address. It saves the
// tracker entry file and announces the tracker to the application, which passes it on to
// the main window. The window owns its views and deletes itself when it quits.
#pragma once

#include <Window.h>

class BMessage;

class HAddTrackerWindow final : public BWindow {
public:
    // The name field's commit, OK, and the new-tracker message posted to the application
    // with "address" and "name".

    HAddTrackerWindow(BRect frame, const char* title);
    ~HAddTrackerWindow() override;

    void MessageReceived(BMessage* message) override;

    // Writes the tracker entry file name (holding address) into the Trackers folder (see
    // DataFolders.h) and posts the new-tracker message to be_app. When the name cannot be a
    // file name or the file cannot be written, shows the "Cannot save a tracker" alert,
    // posts nothing and returns false.
    bool SaveTracker(const char* name, const char* address);

private:
    void CopyNameToAddress();
    void SaveAndClose();
};
