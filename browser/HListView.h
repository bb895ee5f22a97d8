// HListView: the main window's list of trackers and the servers under them. It owns every
// row. Server rows reach the view in three steps: the window hands each new one to the list
// of all rows (Add); the watcher thread judges it against the filter and queues it; the
// list puts the queued rows under their tracker rows when the watcher's notice comes
// through the window's queue, and at each pulse.
//
// The watcher judges each row once: new rows, and rows put back by a filter change or taken
// out of the view, wait in a list of rows to judge. It gathers what comes for a moment
// before it judges, takes the lock of all rows once per batch, and posts a notice for rows
// ready: at once after a quiet spell, at most every 100 ms during a flood, and never a
// second while one is on its way.
//
// Threads: the window's thread does everything but the judging, holding the window's lock.
// The watcher never touches the view and never takes the window's lock; it posts its notice
// holding no lock, without waiting for room in the window's queue. Lock order: the window,
// all rows, pending rows, the watcher's wake lock.
#pragma once

#include <ColumnListView.h>
#include <LockingList.h>

#include <Messenger.h>
#include <OS.h>
#include <String.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

class BMessage;
class BPopUpMenu;
class HTrackerItem;

class HListView : public ColumnListView {
public:
    // The watcher's notice to the list, through its window's queue, that rows wait to be
    // shown (ShowPendingRows).

    HListView(BRect frame, CLVContainerView** container, const char* name);
    // Stops the watcher. Rows still in the list are not deleted: RemoveAll does that.
    ~HListView() override;

    // The watcher's notices come through the queue of the window the list is in.
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    // The watcher's notice shows the rows it queued.
    void MessageReceived(BMessage* message) override;
    // With no row at all, a line in the empty list tells how to add a tracker.
    void Draw(BRect updateRect) override;
    // The secondary button opens the context menu; anything else is the list's own.
    void MouseDown(BPoint where) override;
    // Shows the rows the watcher queued (ShowPendingRows).
    void Pulse() override;
    // Puts the rows the watcher queued under their tracker rows.
    void ShowPendingRows();
    // Shows the queued rows now, and has the watcher tell of the rows it is still judging
    // as soon as it is done, without waiting for the pace of a flood: for the end of a
    // query.
    void ShowRowsPromptly();
    // Only an already selected server row is dragged, as a bookmark.
    bool InitiateDrag(BPoint where, int32 index, bool wasSelected) override;
    // Deletes every server row of the tracker's previous opening and starts a new query.
    void Expand(CLVListItem* item) override;
    // Stops the tracker's query; its server rows stay under it, hidden.
    void Collapse(CLVListItem* item) override;

    // A tracker row, at the end of the top level.
    void AddServer(HTrackerItem* row);
    // A server row, into the list of all rows only: the watcher brings it into view.
    void Add(HTrackerItem* row);
    // Makes a server row of each server of a record message the query posted and adds them,
    // unless the message comes from a query its tracker row has since replaced, or names no
    // row of this list. The rows added: none when the message was dropped.
    int32 AddRecords(const BMessage& records);
    // Shows in its tracker row how a query ended, unless the message comes from a query
    // the row has since replaced, or names no row of this list.
    void QueryEnded(const BMessage& ended);
    // Opens a closed tracker row (a new query) or closes an open one.
    void ToggleTracker(HTrackerItem* tracker);
    // Takes the row out of the view; it stays in the list of all rows.
    void RemoveServer(HTrackerItem* row);
    // Takes the tracker's sub-rows out of the view, to be judged again; returns how many.
    int32 RemoveChildren(HTrackerItem* tracker);
    void RemoveAllChildren();
    // Empties the view and deletes every row, stopping queries without waiting for them.
    void RemoveAll();

    void AddQueue(HTrackerItem* row);
    void EmptyQueue();
    void StartWatching(bool start);

    // Shows only the server rows whose name or description holds keyword, in any case;
    // an empty keyword shows all.
    void SetFilter(const char* keyword);
    const BString& Filter() const { return fFilter; }

    // Judging passes the watcher has made, and rows it has judged; for tests and
    // benchmarks. A pass judges whatever waits, in batches.
    uint64 WatcherPasses() const { return fPasses.load(); }
    uint64 RowsJudged() const { return fJudged.load(); }
    // Server rows put into the view so far; for tests and benchmarks.
    uint64 RowsShown() const { return fShown.load(); }
    // Whether the watcher has rows to judge or is judging them.
    bool Judging();
    thread_id WatcherThread() const { return fWatcher; }
    // The rows the list owns, shown or not, and those waiting for the next pulse.
    int32 CountAllRows();
    int32 CountPendingRows();

    // The context menu for the current selection; the caller owns it.
    BPopUpMenu* BuildContextMenu() const;
    // The drag message for a server row, or null for a tracker row.
    static BMessage* DragMessageFor(const HTrackerItem* row);

    // The line an empty list shows.
    static constexpr const char* kEmptyHint
        = "No trackers \xe2\x80\x94 File \xe2\x96\xb8 Add New Tracker\xe2\x80\xa6";

private:
    static int32 WatcherEntry(void* data);
    void Watch();
    // Server rows, into the list of all rows only, under one hold of its lock.
    void AddRows(HTrackerItem* const* rows, size_t count);
    // Something new to judge: a new row, rows put back.
    void Wake();
    // Judges the rows waiting to be judged, a batch per hold of the lock; whether any was
    // queued. passed is room to work in.
    bool JudgeWaitingRows(std::vector<HTrackerItem*>& passed);
    // Tells the window that rows wait to be shown, unless a notice is on its way already.
    void NoticeRowsReady();

    LockingList fPending;
    LockingList fAllRows;
    // Server rows the watcher has still to judge, in the order they came; under the lock
    // of all rows.
    std::deque<HTrackerItem*> fUnjudged;
    BString fFilter;
    thread_id fWatcher = -1;

    // The watcher sleeps on fWake until there is work or it is asked to stop.
    std::mutex fWakeLock;
    std::condition_variable fWake;
    bool fWatching = false;
    bool fWork = false;
    bool fBusy = false;
    // The next notice may go at once.
    bool fPrompt = false;
    // Where the notices go: the list's window while it is in one; under fWakeLock.
    BMessenger fNoticeTarget;
    // A notice is on its way and the window has not yet shown the rows.
    std::atomic<bool> fNoticePosted { false };
    std::atomic<uint64> fPasses { 0 };
    std::atomic<uint64> fJudged { 0 };
    std::atomic<uint64> fShown { 0 };

    // The serial of each opened tracker row's current query.
    std::unordered_map<const HTrackerItem*, uint32> fCurrentQuery;
};
