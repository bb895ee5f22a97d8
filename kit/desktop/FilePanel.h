// BFilePanel: the panel in which the user picks files to open, or a name to save under, shown
// in the desktop's file dialog. The panel owns its dialog and a copy of its message; it does
// not own the target or the ref filter, which must outlive it.
#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <StorageDefs.h>

#include <memory>
#include <vector>

class BMessage;
class BNode;
class QFileDialog;

enum file_panel_mode {
    B_OPEN_PANEL,
    B_SAVE_PANEL,
};

enum file_panel_button {
    B_CANCEL_BUTTON,
    B_DEFAULT_BUTTON,
};

// Decides which entries the panel lists. Called on the GUI thread for each entry the panel
// shows, with the entry's node, its status (links not followed) and its type.
class BRefFilter {
public:
    virtual ~BRefFilter() = default;
    virtual bool Filter(
        const entry_ref* ref, BNode* node, struct stat* status, const char* mimeType)
        = 0;
};

// The dialog is not modal unless asked, so the program's windows keep working while it
// shows. When the user confirms, an open panel sends its message (a copy of the one given,
// else B_REFS_RECEIVED) with every chosen entry in "refs"; a save panel sends its message
// (else B_SAVE_REQUESTED) with the folder in "directory" and the name in "name". Cancelling
// sends B_CANCEL with the message's code in "old_what". Messages go to the target, or to
// the application when there is none. Every method may be called from any thread.
class BFilePanel {
public:
    // nodeFlavors picks what an open panel lets the user choose: B_FILE_NODE (also what 0
    // means), B_DIRECTORY_NODE, or both, where a folder is opened rather than chosen by the
    // button; B_SYMLINK_NODE chooses links themselves instead of what they point to. The
    // dialog chooses a single folder at a time. startDirectory null starts in the home folder.
    explicit BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
        const entry_ref* startDirectory = nullptr, uint32 nodeFlavors = 0,
        bool allowMultipleSelection = true, BMessage* message = nullptr,
        BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    void Show();
    void Hide();
    bool IsShowing() const;

    // Hooks: sends each message the panel makes (override to see or change them), and
    // learns that the panel hid after the user confirmed or cancelled.
    virtual void SendMessage(const BMessenger* target, BMessage* message);
    virtual void WasHidden();

    void SetTarget(BMessenger target);
    BMessenger Messenger() const;
    // A copy of message, or null for the default code, is sent from then on.
    void SetMessage(BMessage* message);
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;
    void SetHideWhenDone(bool hideWhenDone);
    bool HidesWhenDone() const;
    file_panel_mode PanelMode() const;

    void SetPanelDirectory(const entry_ref* directory);
    void SetPanelDirectory(const char* directory);
    status_t GetPanelDirectory(entry_ref* directory) const;
    void SetSaveText(const char* text);
    void SetButtonLabel(file_panel_button button, const char* label);
    // Lists the folder again (for a filter whose verdicts have changed).
    void Refresh();

    // The entries of the last confirmed choice, one per call, then B_ENTRY_NOT_FOUND.
    void Rewind();
    status_t GetNextSelectedRef(entry_ref* ref);

    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

private:
    void BuildDialog(const entry_ref* startDirectory);
    void Confirmed();
    void Cancelled();
    void Done();

    file_panel_mode fMode;
    uint32 fNodeFlavors;
    bool fAllowMultiple;
    bool fHideWhenDone;
    BMessenger fTarget;
    std::unique_ptr<BMessage> fMessage;
    BRefFilter* fFilter = nullptr;
    QFileDialog* fDialog = nullptr;
    std::vector<entry_ref> fChosen;
    size_t fNextChosen = 0;
};
