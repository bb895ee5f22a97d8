#include <HListView.h>
#include <Messages.h>

#include <HTrackerConnection.h>
#include <HTrackerItem.h>
#include <IconMenuItem.h>
#include <MenuUtils.h>
#include <ResourceUtils.h>
#include <ServerRecords.h>

#include <Autolock.h>
#include <CLVColumn.h>
#include <Font.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TypeConstants.h>
#include <Window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How long the watcher, once woken, lets rows gather before it judges them: records come
// one message at a time, and a batch of them costs one pass.
constexpr std::chrono::milliseconds kGatherTime(4);
// The least time between two notices: each costs the window a walk over the shown rows and
// a redraw, so a flood of records brings rows in at this pace, not at the watcher's.
constexpr std::chrono::milliseconds kNoticeInterval(100);
// The most rows judged under one hold of the lock of all rows, so that the window's thread
// never waits long to hand over a row.
constexpr size_t kJudgeBatch = 4096;

// The list holds HTrackerItems only: its sort reads them without asking their type.
int CompareRows(const CLVListItem* a, const CLVListItem* b, int32 key)
{
    return HTrackerItem::CompareRows(
        *static_cast<const HTrackerItem*>(a), *static_cast<const HTrackerItem*>(b), key);
}

bool IsEmptyCell(const CLVListItem* row, int32 key)
{
    return static_cast<const HTrackerItem*>(row)->CellText(key)[0] == '\0';
}

// The platform's type of a plain file.
constexpr const char* kFileMimeType = "application/octet-stream";
constexpr float kMenuFontSize = 10;
constexpr rgb_color kHintGrey = { 128, 128, 128, 255 };
constexpr float kHintMargin = 8;

struct ColumnSpec {
    const char* label;
    float width;
    uint32 flags;
};

constexpr ColumnSpec kColumns[] = {
    { nullptr, 20, CLV_EXPANDER | CLV_LOCK_AT_BEGINNING | CLV_NOT_MOVABLE },
    { nullptr, 20,
        CLV_NOT_MOVABLE | CLV_NOT_RESIZABLE | CLV_LOCK_AT_BEGINNING | CLV_MERGE_WITH_RIGHT
            | CLV_PUSH_PASS },
    { "Name", 200, CLV_SORT_KEYABLE },
    { "Address", 100, CLV_SORT_KEYABLE },
    { "Port", 50, CLV_SORT_KEYABLE },
    { "Users", 50, CLV_SORT_KEYABLE },
    { "Description", 600, CLV_SORT_KEYABLE },
};

} // namespace

HListView::HListView(BRect frame, CLVContainerView** container, const char* name)
    : ColumnListView(frame, container, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED,
        B_SINGLE_SELECTION_LIST, true, true, true, true, B_NO_BORDER, be_plain_font)
{
    for (const ColumnSpec& column : kColumns)
        AddColumn(new CLVColumn(column.label, column.width, column.flags, 20));
    SetSortFunction(CompareRows);
    SetEmptyCellFunction(IsEmptyCell);
    SetSortKeyFunction(HTrackerItem::SortKeyOfRow);
    SetSortKey(HTrackerItem::kNameColumn);
    fFilter = "";
    StartWatching(true);
}

HListView::~HListView()
{
    StartWatching(false);
}

void HListView::AttachedToWindow()
{
    ColumnListView::AttachedToWindow();
    std::lock_guard<std::mutex> guard(fWakeLock);
    fNoticeTarget = BMessenger(this);
}

void HListView::DetachedFromWindow()
{
    {
        std::lock_guard<std::mutex> guard(fWakeLock);
        fNoticeTarget = BMessenger();
    }
    ColumnListView::DetachedFromWindow();
}

void HListView::MessageReceived(BMessage* message)
{
    if (message->what == kMsgRowsReady)
        ShowPendingRows();
    else
        ColumnListView::MessageReceived(message);
}

void HListView::Draw(BRect updateRect)
{
    ColumnListView::Draw(updateRect);
    if (FullListCountItems() > 0)
        return;
    font_height metrics;
    GetFontHeight(&metrics);
    SetDrawingMode(B_OP_OVER);
    SetHighColor(kHintGrey);
    DrawString(kEmptyHint, BPoint(kHintMargin, kHintMargin + std::ceil(metrics.ascent)));
}

void HListView::MouseDown(BPoint where)
{
    int32 buttons = 0;
    if (BWindow* window = Window(); window != nullptr && window->CurrentMessage() != nullptr)
        window->CurrentMessage()->FindInt32("buttons", &buttons);
    MakeFocus(true);
    if (buttons != B_SECONDARY_MOUSE_BUTTON) {
        ColumnListView::MouseDown(where);
        return;
    }

    MenuUtils().RunContextMenu(this, BuildContextMenu(), where);
}

void HListView::Pulse()
{
    ShowPendingRows();
}

void HListView::ShowPendingRows()
{
    // Cleared first: rows the watcher queues from now on get a notice of their own.
    fNoticePosted = false;
    BAutolock pending(fPending);
    const int32 count = fPending.CountItems();
    for (int32 index = count - 1; index >= 0; index--) {
        auto* row = static_cast<HTrackerItem*>(fPending.RemoveItem(index));
        // A row whose tracker row has left the list is refused and stays out of view.
        AddUnder(row, row->Parent());
    }
    pending.Unlock();
    fShown += uint64(count);
}

bool HListView::InitiateDrag(BPoint, int32 index, bool wasSelected)
{
    if (!wasSelected)
        return false;
    auto* row = HTrackerItem::From(ItemAt(index));
    if (row == nullptr)
        return wasSelected;
    if (BMessage* message = DragMessageFor(row)) {
        DragMessage(message, ItemFrame(index));
        delete message;
    }
    return wasSelected;
}

void HListView::Expand(CLVListItem* item)
{
    auto* tracker = HTrackerItem::From(item);
    if (tracker != nullptr && tracker->IsTracker()) {
        // Every server row of the previous opening goes, shown, hidden by the filter or
        // waiting for the next pulse. Other trackers' waiting rows stay for the pulse.
        std::vector<HTrackerItem*> doomed;
        BAutolock allRows(fAllRows);
        BAutolock pending(fPending);
        std::vector<void*> kept;
        kept.reserve(fAllRows.CountItems());
        for (int32 index = 0; index < fAllRows.CountItems(); index++) {
            auto* row = static_cast<HTrackerItem*>(fAllRows.ItemAt(index));
            if (!row->IsTracker() && row->Parent() == tracker)
                doomed.push_back(row);
            else
                kept.push_back(row);
        }
        if (!doomed.empty()) {
            fAllRows.MakeEmpty();
            for (void* row : kept)
                fAllRows.AddItem(row);
            std::vector<void*> waiting;
            for (int32 index = 0; index < fPending.CountItems(); index++) {
                auto* row = static_cast<HTrackerItem*>(fPending.ItemAt(index));
                if (row->Parent() != tracker)
                    waiting.push_back(row);
            }
            fPending.MakeEmpty();
            for (void* row : waiting)
                fPending.AddItem(row);
            std::deque<HTrackerItem*> unjudged;
            for (HTrackerItem* row : fUnjudged) {
                if (row->Parent() != tracker)
                    unjudged.push_back(row);
            }
            fUnjudged.swap(unjudged);
        }
        pending.Unlock();
        allRows.Unlock();
        // Out of both lists, the watcher can no longer meet them.
        for (HTrackerItem* row : doomed) {
            if (FullListHasItem(row))
                RemoveItem(row);
            delete row;
        }
    }

    ColumnListView::Expand(item);

    if (tracker != nullptr && tracker->IsTracker()) {
        tracker->ClearQueryOutcome();
        if (const int32 index = IndexOf(tracker); index >= 0)
            InvalidateItem(index);
        tracker->Search();
        if (tracker->Query() != nullptr)
            fCurrentQuery[tracker] = tracker->Query()->Serial();
    }
}

void HListView::Collapse(CLVListItem* item)
{
    if (auto* tracker = HTrackerItem::From(item))
        tracker->StopSearch();
    ColumnListView::Collapse(item);
}

void HListView::AddServer(HTrackerItem* row)
{
    AddItem(row);
    BAutolock allRows(fAllRows);
    fAllRows.AddItem(row);
}

void HListView::Add(HTrackerItem* row)
{
    AddRows(&row, 1);
}

void HListView::AddRows(HTrackerItem* const* rows, size_t count)
{
    if (count == 0)
        return;
    BAutolock allRows(fAllRows);
    // The first rows of a batch wake the watcher; it takes the others with it.
    const bool first = fUnjudged.empty();
    for (size_t index = 0; index < count; index++) {
        fAllRows.AddItem(rows[index]);
        fUnjudged.push_back(rows[index]);
    }
    allRows.Unlock();
    if (first)
        Wake();
}

int32 HListView::AddRecords(const BMessage& records)
{
    auto* tracker = static_cast<HTrackerItem*>(records.FindPointer("parent"));
    const auto found = fCurrentQuery.find(tracker);
    // Only a tracker row this list opened has a current query; the row itself may have
    // gone from the view, and then the pulse refuses the new rows as it should.
    if (found == fCurrentQuery.end()
        || found->second != static_cast<uint32>(records.FindInt32("query")))
        return 0;
    const int32 count = CountServerRecords(records);
    std::vector<HTrackerItem*> rows;
    rows.reserve(static_cast<size_t>(count));
    HServerRecord record;
    for (int32 index = 0; index < count && ServerRecordAt(records, index, &record); index++) {
        rows.push_back(new HTrackerItem(record.name, record.address, record.port, record.users,
            record.description, false, tracker));
    }
    AddRows(rows.data(), rows.size());
    return static_cast<int32>(rows.size());
}

void HListView::QueryEnded(const BMessage& ended)
{
    auto* tracker = static_cast<HTrackerItem*>(ended.FindPointer("parent"));
    int32 serial = 0;
    int32 outcome = 0;
    int32 servers = -1;
    const auto found = fCurrentQuery.find(tracker);
    if (found == fCurrentQuery.end() || ended.FindInt32("query", &serial) != B_OK
        || found->second != static_cast<uint32>(serial)
        || ended.FindInt32("outcome", &outcome) != B_OK
        || ended.FindInt32("servers", &servers) != B_OK)
        return;
    tracker->SetQueryOutcome(outcome, servers);
    if (const int32 index = IndexOf(tracker); index >= 0)
        InvalidateItem(index);
}

void HListView::ToggleTracker(HTrackerItem* tracker)
{
    if (tracker == nullptr || !tracker->IsTracker() || !FullListHasItem(tracker))
        return;
    if (IsExpanded(FullListIndexOf(tracker)))
        Collapse(tracker);
    else
        Expand(tracker);
}

void HListView::RemoveServer(HTrackerItem* row)
{
    RemoveItem(row);
}

int32 HListView::RemoveChildren(HTrackerItem* tracker)
{
    const int32 count = FullListNumberOfSubitems(tracker);
    if (count <= 0)
        return 0;
    // Every row under it, at any depth, in outline order; then all taken out at once.
    std::vector<HTrackerItem*> removed;
    removed.reserve(count);
    const int32 first = FullListIndexOf(tracker) + 1;
    for (int32 index = first; index < first + count; index++) {
        if (auto* row = HTrackerItem::From(FullListItemAt(index)))
            removed.push_back(row);
    }
    RemoveSubitems(tracker);
    // The watcher reads the flag under the list's lock.
    BAutolock allRows(fAllRows);
    for (HTrackerItem* row : removed) {
        row->SetQueued(false);
        if (!row->IsTracker())
            fUnjudged.push_back(row);
    }
    allRows.Unlock();
    Wake();
    return count;
}

void HListView::RemoveAllChildren()
{
    // Servers sit under their trackers: once a tracker's rows are out, the next row shown
    // is the next top-level one, so the walk meets only tracker rows.
    for (int32 index = 0; index < CountItems(); index++) {
        auto* row = HTrackerItem::From(ItemAt(index));
        if (row != nullptr && row->IsTracker())
            RemoveChildren(row);
    }
}

void HListView::RemoveAll()
{
    BAutolock windowLock(Window());
    MakeEmpty();
    std::vector<HTrackerItem*> rows;
    {
        BAutolock allRows(fAllRows);
        BAutolock pending(fPending);
        for (int32 index = fAllRows.CountItems() - 1; index >= 0; index--)
            rows.push_back(static_cast<HTrackerItem*>(fAllRows.ItemAt(index)));
        fAllRows.MakeEmpty();
        fUnjudged.clear();
        fPending.MakeEmpty();
    }
    fCurrentQuery.clear();
    for (HTrackerItem* row : rows) {
        row->StopSearch();
        delete row;
    }
}

void HListView::AddQueue(HTrackerItem* row)
{
    BAutolock pending(fPending);
    row->SetQueued(true);
    fPending.AddItem(row);
}

void HListView::EmptyQueue()
{
    BAutolock allRows(fAllRows);
    BAutolock pending(fPending);
    std::vector<HTrackerItem*> waiting;
    waiting.reserve(size_t(fPending.CountItems()));
    for (int32 index = fPending.CountItems() - 1; index >= 0; index--)
        waiting.push_back(static_cast<HTrackerItem*>(fPending.RemoveItem(index)));
    pending.Unlock();
    // Judged again, in the order they came.
    for (auto row = waiting.rbegin(); row != waiting.rend(); ++row) {
        (*row)->SetQueued(false);
        fUnjudged.push_back(*row);
    }
    allRows.Unlock();
    Wake();
}

void HListView::StartWatching(bool start)
{
    if (start) {
        if (fWatcher >= 0)
            return;
        // Every server row not taken yet is judged once when the watcher starts.
        BAutolock allRows(fAllRows);
        fUnjudged.clear();
        for (int32 index = 0; index < fAllRows.CountItems(); index++) {
            auto* row = static_cast<HTrackerItem*>(fAllRows.ItemAt(index));
            if (!row->IsTracker() && !row->IsQueued())
                fUnjudged.push_back(row);
        }
        allRows.Unlock();
        {
            std::lock_guard<std::mutex> guard(fWakeLock);
            fWatching = true;
            fWork = true;
        }
        fWatcher = spawn_thread(WatcherEntry, "watcher_thread", B_LOW_PRIORITY, this);
        if (fWatcher >= 0)
            resume_thread(fWatcher);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fWakeLock);
        fWatching = false;
    }
    fWake.notify_all();
    if (fWatcher >= 0) {
        status_t exitValue = B_OK;
        wait_for_thread(fWatcher, &exitValue);
        fWatcher = -1;
    }
}

void HListView::SetFilter(const char* keyword)
{
    StartWatching(false);
    fFilter = keyword != nullptr ? keyword : "";
    EmptyQueue();
    RemoveAllChildren();
    StartWatching(true);
}

int32 HListView::CountAllRows()
{
    BAutolock allRows(fAllRows);
    return fAllRows.CountItems();
}

int32 HListView::CountPendingRows()
{
    BAutolock pending(fPending);
    return fPending.CountItems();
}

BPopUpMenu* HListView::BuildContextMenu() const
{
    auto* menu = new BPopUpMenu("RIGHT_CLICK", false, false, B_ITEMS_IN_COLUMN);
    BFont font(be_plain_font);
    font.SetSize(kMenuFontSize);
    menu->SetFont(&font, B_FONT_ALL);

    const auto* selected = HTrackerItem::From(ItemAt(CurrentSelection()));
    const bool enabled = selected != nullptr && !selected->IsTracker();
    ResourceUtils utils;
    auto* connect = new IconMenuItem("Connect", new BMessage(kMsgConnect), 0, 0,
        utils.GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "BMP:CONNECT"));
    auto* connectNew = new IconMenuItem(
        "Connect with New Window", new BMessage(kMsgConnectNewWindow), 'N', 0, nullptr);
    connect->SetEnabled(enabled);
    connectNew->SetEnabled(enabled);
    menu->AddItem(connect);
    menu->AddItem(connectNew);
    return menu;
}

BMessage* HListView::DragMessageFor(const HTrackerItem* row)
{
    if (row == nullptr || row->IsTracker())
        return nullptr;
    auto* message = new BMessage(kMsgDragData);
    message->AddString("be:types", kFileMimeType);
    message->AddString("address", row->CellText(HTrackerItem::kAddressColumn));
    message->AddInt16("port", static_cast<int16>(row->Port()));
    message->AddString("be:types", "application/octet-stream");
    message->AddString("be:filetypes", "application/octet-stream");
    return message;
}

int32 HListView::WatcherEntry(void* data)
{
    static_cast<HListView*>(data)->Watch();
    return 0;
}

void HListView::Watch()
{
    using Clock = std::chrono::steady_clock;
    std::vector<HTrackerItem*> passed;
    // Rows were queued that no notice has told of yet; the next may go at noticeDue.
    bool owed = false;
    Clock::time_point noticeDue = Clock::now();
    auto work = [this] { return fWork || fPrompt || !fWatching; };
    for (;;) {
        bool judge = false;
        {
            std::unique_lock<std::mutex> guard(fWakeLock);
            if (owed)
                fWake.wait_until(guard, noticeDue, work);
            else
                fWake.wait(guard, work);
            if (fWatching && fWork) {
                // What comes meanwhile joins the batch; a stop ends the wait.
                fWake.wait_for(guard, kGatherTime, [this] { return !fWatching; });
            }
            if (!fWatching) {
                fBusy = false;
                return;
            }
            if (fWork) {
                fWork = false;
                fBusy = true;
                judge = true;
            }
            if (fPrompt) {
                fPrompt = false;
                noticeDue = Clock::now();
            }
        }
        if (judge) {
            owed |= JudgeWaitingRows(passed);
            fPasses++;
            std::lock_guard<std::mutex> guard(fWakeLock);
            fBusy = false;
        }
        // After the pass, so that a window that takes the notice finds the watcher done
        // when nothing else came.
        if (owed && Clock::now() >= noticeDue) {
            NoticeRowsReady();
            owed = false;
            noticeDue = Clock::now() + kNoticeInterval;
        }
    }
}

bool HListView::JudgeWaitingRows(std::vector<HTrackerItem*>& passed)
{
    // The keyword changes only while the watcher is stopped.
    const BString keyword = fFilter;
    const size_t keywordLength = size_t(keyword.Length());
    bool queued = false;
    for (;;) {
        BAutolock allRows(fAllRows);
        if (fUnjudged.empty())
            break;
        const size_t count = std::min(fUnjudged.size(), kJudgeBatch);
        for (size_t index = 0; index < count; index++) {
            HTrackerItem* row = fUnjudged.front();
            fUnjudged.pop_front();
            if (!row->IsTracker() && !row->IsQueued()
                && row->Matches(keyword.String(), keywordLength))
                passed.push_back(row);
        }
        if (!passed.empty()) {
            BAutolock pending(fPending);
            for (HTrackerItem* row : passed) {
                row->SetQueued(true);
                fPending.AddItem(row);
            }
            queued = true;
            passed.clear();
        }
        allRows.Unlock();
        fJudged += count;
    }
    return queued;
}

void HListView::NoticeRowsReady()
{
    // A notice on its way shows every row queued until the window takes it.
    if (fNoticePosted.exchange(true))
        return;
    BMessenger target;
    {
        std::lock_guard<std::mutex> guard(fWakeLock);
        target = fNoticeTarget;
    }
    // Never waits for room: with the window's queue full, the next pulse shows the rows.
    BMessage notice(kMsgRowsReady);
    if (!target.IsValid()
        || target.SendMessage(&notice, static_cast<BHandler*>(nullptr), 0) != B_OK)
        fNoticePosted = false;
}

void HListView::ShowRowsPromptly()
{
    ShowPendingRows();
    {
        std::lock_guard<std::mutex> guard(fWakeLock);
        fPrompt = true;
    }
    fWake.notify_one();
}

bool HListView::Judging()
{
    std::lock_guard<std::mutex> guard(fWakeLock);
    return fWork || fBusy;
}

void HListView::Wake()
{
    {
        std::lock_guard<std::mutex> guard(fWakeLock);
        fWork = true;
    }
    fWake.notify_one();
}
