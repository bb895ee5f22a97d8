// HConnectWindow: the dialog in which the user checks a server's address, port, login and
// password, or fills them from a bookmark, before connecting. Connect hands the values to
// the application as a connect request. The window keeps no data of its own: the values
// live in its controls. It owns its views and deletes itself when it quits.
#pragma once

#include <Window.h>

class BMenu;
class BMessage;

class HConnectWindow final : public BWindow {
public:
    // The connect request posted to the application, with "address", "login", "password"
    // (strings) and "port" (int16); a bookmark chosen from the menu, with "name".

    // mode is kept for callers that pass it; every mode builds the same dialog.
    HConnectWindow(BRect frame, const char* title, bool mode = false);
    ~HConnectWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    void SetAddress(const char* text);
    void SetPort(const char* text);

    // A new menu with one item per bookmark file of the Bookmarks folder (see
    // DataFolders.h); the caller owns it. Items send kMsgBookmark with the file's "name".
    BMenu* InitBookmarks();
    // Fills the address, login, password and port fields from the bookmark name; a
    // bookmark that cannot be opened leaves them as they were.
    void LoadServer(const char* name);

private:
    void Connect(BMessage* message);
    void SetFieldText(const char* field, const char* text);
};
