// HWindow: Quillmere's main window: menus, toolbar with the filter field, the server list and
// the status line. Its message table is the program's command centre: menus, toolbar and
// list send their commands here, and the application object passes on what tracker queries
// and the add-tracker dialog post. The window owns its views (the list owns the rows) and
// deletes itself when it quits.
#pragma once

#include <String.h>
#include <Window.h>

class HListView;
class HTrackerItem;

class HWindow final : public BWindow {
public:
    HWindow(BRect frame, const char* title);
    ~HWindow() override;

    void MessageReceived(BMessage* message) override;
    // A pulse rebuilds the status line before the views get it; after a pulse, and after
    // the list has shown the rows its watcher queued, the list is sorted when due.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // Ends the queries and empties the list, keeps the frame and asks the application to
    // quit.
    bool QuitRequested() override;
    // Connect needs a server row, Delete Tracker a tracker row, Find Next a keyword.
    void MenusBeginning() override;
    // Rebuilds the status line.
    virtual void Pulse();

    // One tracker row per regular file in the Trackers folder.
    void FindTrackers();
    // Asks the file manager to put the tracker's file in the trash; the program never
    // deletes it itself.
    void DeleteTracker(const char* name);
    // Selects the first shown row after position whose name or description holds keyword,
    // in any case; beeps when there is none. Whether a row was found.
    bool Search(const char* keyword, uint32 position);

    HListView* List() const;
    const BString& SearchKeyword() const { return fSearchKeyword; }
    uint32 SearchPosition() const { return fSearchPosition; }

private:
    void BuildMenus();
    void BuildViews();
    // The row at the first selected index among the shown rows, or null.
    HTrackerItem* SelectedRow() const;

    void AddServerRows(BMessage* records);
    void SetState(BMessage* status);
    void QueryEnded(BMessage* ended);
    void SortIfDue();
    void AddTrackerRow(BMessage* message);
    void Connect(bool newWindow);
    void OpenConnectDialog();
    void RefreshAll();
    void DeleteSelectedTracker();
    void OpenAddTrackerDialog();
    void OpenFindDialog();
    void SearchFromTop(BMessage* request);
    void FindNext();
    void ApplyFilter();
    void SetButtonState(BMessage* request);
    void WriteDroppedBookmarks(BMessage* notice);

    HListView* fList = nullptr;
    BString fState;
    BString fSearchKeyword;
    uint32 fSearchPosition = 0;
    // A query has ended since the rows were last sorted.
    bool fSortDue = false;
};
