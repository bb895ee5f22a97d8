// BListView: rows, selection, the pointer and the keyboard, scrolling.

#include <ListView.h>

#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <ScrollBar.h>
#include <Window.h>

#include "Accessibility.h"
#include "GuiTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Private messages of the list to itself.
constexpr uint32 kMsgUpdateScrollBars = '_LUS';
// Posted to the list by the auto-scroll timer's callback and handled in MessageReceived, so each
// scroll step runs as an ordinary looper message.
constexpr uint32 kMsgAutoScroll = '_LAS';

// How far the pointer moves with the button down before the list asks for a drag.
constexpr float kDragDistance = 4.0f;
// Period handed to GuiTimer between auto-scroll steps, in whatever unit GuiTimer takes.
constexpr int kAutoScrollInterval = 50;
// Rows scrolled per wheel notch.
constexpr float kWheelRows = 3.0f;

// Reads an int32 field of the event the window is handling. It returns fallback when there is no
// window, no current message or no such field.
int32 CurrentInt32(const BView* view, const char* name, int32 fallback)
{
    BWindow* window = view->Window();
    BMessage* message = window != nullptr ? window->CurrentMessage() : nullptr;
    int32 value = fallback;
    // The fallback is set again here, so nothing relies on what a failed FindInt32 leaves in
    // value.
    if (message != nullptr && message->FindInt32(name, &value) != B_OK)
        value = fallback;
    return value;
}

} // namespace

// Only the list type is set here; every other member takes the default given in the header.
BListView::BListView(
    BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fListType(type)
{
}

BListView::~BListView()
{
    // The list owns the auto-scroll timer and the selection message, but never its items.
    delete fAutoScroll;
    delete fSelectionMessage;
}

void BListView::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgUpdateScrollBars:
        // The flag is cleared before updating, so a Refresh made during or after this update posts
        // a new one.
        fScrollBarsPending = false;
        UpdateScrollBars();
        break;
    case kMsgAutoScroll:
        AutoScroll();
        break;
    case B_MOUSE_WHEEL_CHANGED: {
        float delta = 0;
        message->FindFloat("be:wheel_delta_y", &delta);
        // One notch moves kWheelRows times the first row's height, or 16 pixels when the list is
        // empty, and at least 1 pixel per row. For example, delta 1 with 20-pixel rows scrolls 60
        // pixels down, and ScrollTo then clamps that to the rows.
        float step = CountItems() > 0 ? ItemAt(0)->Height() : 16.0f;
        BRect bounds = Bounds();
        ScrollTo(BPoint(bounds.left, bounds.top + delta * kWheelRows * std::max(step, 1.0f)));
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

void BListView::AttachedToWindow()
{
    BView::AttachedToWindow();
    if (!Messenger().IsValid())
        SetTarget(Window());
    // A collecting list skips this loop because fItems may be stale there. Measured heights can
    // change, so the cached row tops must be rebuilt.
    if (!fCollects) {
        for (BListItem* item : fItems)
            UpdateItem(item);
        fTopsValid = false;
    }
    UpdateScrollBars();
}

void BListView::Draw(BRect updateRect)
{
    SyncTops();
    int32 count = static_cast<int32>(fItems.size());
    if (count == 0)
        return;
    // The search runs over the tops without the end entry. It finds the first row starting below
    // the update's top, and the row before it contains that top. For example, tops {0,20,40,60}
    // and an update top of 25: upper_bound over {0,20,40} lands on index 2, so drawing starts at
    // row 1 (pixels 20 to 39).
    auto first = std::upper_bound(fTops.begin(), fTops.end() - 1, std::max(updateRect.top, 0.0f));
    int32 index = std::max<int32>(0, static_cast<int32>(first - fTops.begin()) - 1);
    // Rows are drawn until one starts below the update rectangle, so the cost follows the visible
    // rows rather than the list length.
    for (; index < count && fTops[static_cast<size_t>(index)] <= updateRect.bottom; index++)
        fItems[static_cast<size_t>(index)]->DrawItem(this, ItemFrame(index), true);
}

void BListView::MouseDown(BPoint where)
{
    if (!IsFocus())
        MakeFocus(true);
    int32 clicks = CurrentInt32(this, "clicks", 1);
    uint32 modifiers = static_cast<uint32>(CurrentInt32(this, "modifiers", 0));
    int32 index = IndexOf(where);
    // A press below the last row, or anywhere with no rows, clears the selection.
    if (index < 0) {
        DeselectAll();
        return;
    }
    bool wasSelected = IsItemSelected(index);
    // fTrackIndex still holds the row of the previous press. A double click therefore invokes only
    // when it lands on that same row while the row is selected.
    if (clicks >= 2 && wasSelected && index == fTrackIndex) {
        Invoke();
        return;
    }
    // Shift-click selects from the anchor to the clicked row and replaces the rest. Select(from,
    // to) sets the anchor to the lower end, so the old anchor is put back. For example, anchor 5
    // and a click on 2 select 2 to 5, and the anchor stays 5 for the next Shift-click.
    if (fListType == B_MULTIPLE_SELECTION_LIST && (modifiers & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
        int32 anchor = fAnchor;
        Select(std::min(anchor, index), std::max(anchor, index), false);
        fAnchor = anchor;
    } else if (fListType == B_MULTIPLE_SELECTION_LIST && (modifiers & B_COMMAND_KEY) != 0) {
        // Command toggles just the clicked row and leaves the others as they are.
        if (wasSelected)
            Deselect(index);
        else
            Select(index, true);
    } else {
        Select(index, false);
    }
    // Tracking state for MouseMoved and AutoScroll; the drag offer is reset for each press.
    fTracking = true;
    fDragTried = false;
    fTrackIndex = index;
    fTrackWasSelected = wasSelected;
    fTrackStart = where;
    fTrackPoint = ConvertToScreen(where);
    // Pointer events keep arriving while the button is down, even after the pointer leaves the
    // view.
    SetMouseEventMask(B_POINTER_EVENTS);
}

void BListView::MouseUp(BPoint)
{
    StopTracking();
}

void BListView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fTracking)
        return;
    // When no button is down the release was not seen here, so tracking ends on the first move.
    if (CurrentInt32(this, "buttons", 0) == 0) {
        StopTracking();
        return;
    }
    fTrackPoint = ConvertToScreen(where);
    if (!fDragTried) {
        // Moves under kDragDistance on both axes are ignored. For example, a move of 3 pixels
        // right and 2 down neither drags nor reselects. InitiateDrag is offered once per press;
        // when it accepts, tracking ends.
        if (std::fabs(where.x - fTrackStart.x) < kDragDistance
            && std::fabs(where.y - fTrackStart.y) < kDragDistance)
            return;
        fDragTried = true;
        if (InitiateDrag(fTrackStart, fTrackIndex, fTrackWasSelected)) {
            StopTracking();
            return;
        }
    }
    BRect bounds = Bounds();
    // Only the vertical position decides whether the pointer is outside; the horizontal position
    // is not checked.
    if (where.y < bounds.top || where.y > bounds.bottom) {
        // Outside the list the selection keeps moving, a row at a time, as long as the
        // pointer stays there.
        if (fAutoScroll == nullptr) {
            // The timer is created on first need and kept. Its callback posts a message instead of
            // scrolling, so the step happens in MessageReceived.
            fAutoScroll = new kit_private::GuiTimer(kAutoScrollInterval, [this] {
                if (Looper() != nullptr)
                    Looper()->PostMessage(kMsgAutoScroll, this);
            });
        }
        if (!fAutoScroll->IsActive()) {
            fAutoScroll->Start();
            // The first step is taken at once rather than after one interval.
            AutoScroll();
        }
        return;
    }
    // Back inside the rows, the timer stops and the selection follows the row under the pointer.
    if (fAutoScroll != nullptr)
        fAutoScroll->Stop();
    int32 index = IndexOf(where);
    if (index >= 0)
        MoveSelectionTo(index, fListType == B_MULTIPLE_SELECTION_LIST);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
    int32 count = CountItems();
    // Keys move from the anchor while it is still selected, and otherwise from the first selected
    // row; -1 means no selection.
    int32 selection = fAnchor >= 0 && IsItemSelected(fAnchor) ? fAnchor : CurrentSelection();
    bool extend = fListType == B_MULTIPLE_SELECTION_LIST
        && (static_cast<uint32>(CurrentInt32(this, "modifiers", 0)) & B_SHIFT_KEY) != 0;
    int32 target = -1;
    switch (bytes[0]) {
    case B_UP_ARROW:
        // With no selection, either arrow goes to row 0. Otherwise the move is clamped to the
        // ends, so Up on row 0 stays on row 0.
        target = selection < 0 ? 0 : std::max<int32>(0, selection - 1);
        break;
    case B_DOWN_ARROW:
        target = selection < 0 ? 0 : std::min<int32>(count - 1, selection + 1);
        break;
    case B_HOME:
        target = 0;
        break;
    case B_END:
        // On an empty list this gives -1, and the check below ignores the key.
        target = count - 1;
        break;
    case B_PAGE_UP:
    case B_PAGE_DOWN: {
        // The page keys scroll a page and leave the selection where it is.
        BRect bounds = Bounds();
        // One page is the visible height, for example 200 pixels for bounds 0 to 199; ScrollTo
        // clamps at the ends.
        float page = bounds.Height() + 1;
        ScrollTo(BPoint(bounds.left, bounds.top + (bytes[0] == B_PAGE_UP ? -page : page)));
        return;
    }
    case B_ENTER:
        if (selection >= 0)
            Invoke();
        return;
    default:
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // An empty list sets target to 0 on the arrows, so the count is also checked.
    if (target < 0 || count == 0)
        return;
    MoveSelectionTo(target, extend);
    BRect frame = ItemFrame(target);
    BRect bounds = Bounds();
    // Scrolls the least amount that brings the row into view: a row above is brought to the top
    // edge, and a row below is brought to the bottom edge.
    if (frame.top < bounds.top)
        ScrollTo(BPoint(bounds.left, frame.top));
    else if (frame.bottom > bounds.bottom)
        ScrollTo(BPoint(bounds.left, frame.bottom - bounds.Height()));
}

void BListView::FrameResized(float newWidth, float newHeight)
{
    BView::FrameResized(newWidth, newHeight);
    UpdateScrollBars();
}

void BListView::ScrollTo(BPoint where)
{
    BRect bounds = Bounds();
    // The largest scroll offset is the data size minus the visible size, and never below zero. For
    // example, 500 pixels of rows in a 200-pixel view allow 0 to 300, so a request for 350 becomes
    // 300.
    float maxX = std::max(0.0f, DataWidth() - (bounds.Width() + 1));
    float maxY = std::max(0.0f, DataHeight() - (bounds.Height() + 1));
    where.x = std::round(std::clamp(where.x, 0.0f, maxX));
    where.y = std::round(std::clamp(where.y, 0.0f, maxY));
    if (where != bounds.LeftTop())
        BView::ScrollTo(where);
    // The scroll bars are told even when the position did not change, so they match the clamped
    // position.
    BScrollBar::TargetScrolled(this, where);
}

// Items -------------------------------------------------------------------------------

bool BListView::AddItem(BListItem* item)
{
    // Appends at the end.
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
    // Sync first, so the index counts the rows as they are now. An index equal to the count
    // appends.
    Sync();
    if (item == nullptr || index < 0 || index > static_cast<int32>(fItems.size()))
        return false;
    fItems.insert(fItems.begin() + index, item);
    // Items added before the list is in a window are measured by AttachedToWindow instead.
    if (Window() != nullptr)
        UpdateItem(item);
    Inserted(index, 1);
    return true;
}

bool BListView::AddList(BList* list)
{
    return AddList(list, CountItems());
}

bool BListView::AddList(BList* list, int32 index)
{
    Sync();
    if (list == nullptr || index < 0 || index > static_cast<int32>(fItems.size()))
        return false;
    // Every item is checked before anything changes, so a list with a null entry adds nothing.
    std::vector<BListItem*> added;
    for (int32 position = 0; position < list->CountItems(); position++) {
        auto* item = static_cast<BListItem*>(list->ItemAt(position));
        if (item == nullptr)
            return false;
        added.push_back(item);
    }
    fItems.insert(fItems.begin() + index, added.begin(), added.end());
    if (Window() != nullptr) {
        for (BListItem* item : added)
            UpdateItem(item);
    }
    Inserted(index, static_cast<int32>(added.size()));
    return true;
}

bool BListView::RemoveItem(BListItem* item)
{
    // An item not in the list gives RemoveItem(-1), which returns null, so the result is false.
    return RemoveItem(IndexOf(item)) != nullptr;
}

BListItem* BListView::RemoveItem(int32 index)
{
    Sync();
    if (index < 0 || index >= static_cast<int32>(fItems.size()))
        return nullptr;
    BListItem* item = fItems[static_cast<size_t>(index)];
    fItems.erase(fItems.begin() + index);
    // The removed item comes back deselected, and the caller gets it to delete or reuse.
    bool wasSelected = DeselectItem(item);
    Removed();
    NotifySelection(wasSelected);
    return item;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
    Sync();
    int32 size = static_cast<int32>(fItems.size());
    // The last test is written as size - index so that index + count cannot overflow. A count of
    // zero succeeds and removes nothing.
    if (index < 0 || count < 0 || index > size || count > size - index)
        return false;
    bool wasSelected = false;
    for (int32 position = index; position < index + count; position++)
        wasSelected |= DeselectItem(fItems[static_cast<size_t>(position)]);
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    Removed();
    NotifySelection(wasSelected);
    return true;
}

void BListView::MakeEmpty()
{
    Sync();
    bool wasSelected = false;
    // Items are deselected but not deleted; their owners still hold them.
    for (BListItem* item : fItems)
        wasSelected |= DeselectItem(item);
    fItems.clear();
    Removed();
    NotifySelection(wasSelected);
}

int32 BListView::CountItems() const
{
    Sync();
    return static_cast<int32>(fItems.size());
}

BListItem* BListView::ItemAt(int32 index) const
{
    Sync();
    if (index < 0 || index >= static_cast<int32>(fItems.size()))
        return nullptr;
    return fItems[static_cast<size_t>(index)];
}

BListItem* BListView::FirstItem() const
{
    return ItemAt(0);
}

BListItem* BListView::LastItem() const
{
    // On an empty list this asks for index -1, so the result is null.
    return ItemAt(CountItems() - 1);
}

bool BListView::HasItem(const BListItem* item) const
{
    return IndexOf(item) >= 0;
}

bool BListView::IsEmpty() const
{
    return CountItems() == 0;
}

int32 BListView::IndexOf(const BListItem* item) const
{
    Sync();
    if (item == nullptr)
        return -1;
    // The hint is only a guess, checked against the pointer at that index. A stale hint costs a
    // linear search, which then stores the found index for next time.
    int32 hint = item->fIndexHint;
    if (hint >= 0 && hint < static_cast<int32>(fItems.size())
        && fItems[static_cast<size_t>(hint)] == item)
        return hint;
    auto found = std::find(fItems.begin(), fItems.end(), item);
    if (found == fItems.end())
        return -1;
    item->fIndexHint = static_cast<int32>(found - fItems.begin());
    return item->fIndexHint;
}

int32 BListView::IndexOf(BPoint point) const
{
    SyncTops();
    // The end entry of fTops is one past the last row's bottom, so points at or below it hit no
    // row.
    if (fItems.empty() || point.y < 0 || point.y >= fTops.back())
        return -1;
    // The row is the last one whose top is not past y. For example, tops {0,20,40} and y = 20 give
    // row 1. Zero-height rows share a top with the next row and are skipped, so they never get
    // hits.
    auto after = std::upper_bound(fTops.begin(), fTops.end(), point.y);
    return static_cast<int32>(after - fTops.begin()) - 1;
}

BRect BListView::ItemFrame(int32 index) const
{
    SyncTops();
    if (index < 0 || index >= static_cast<int32>(fItems.size()))
        return BRect();
    BRect bounds = Bounds();
    float top = fTops[static_cast<size_t>(index)];
    // The bottom is the next row's top minus one, in inclusive coordinates. For example, tops 20
    // and 40 give 20 to 39. A zero-height row gives bottom below top, an invalid rect that
    // InvalidateItem skips.
    float bottom = fTops[static_cast<size_t>(index) + 1] - 1;
    return BRect(bounds.left, top, bounds.right, bottom);
}

void BListView::InvalidateItem(int32 index)
{
    BRect frame = ItemFrame(index);
    if (frame.IsValid())
        Invalidate(frame);
}

void BListView::ScrollToSelection()
{
    int32 selection = CurrentSelection();
    if (selection < 0)
        return;
    BRect frame = ItemFrame(selection);
    BRect bounds = Bounds();
    if (frame.top < bounds.top)
        ScrollTo(BPoint(bounds.left, frame.top));
    else if (frame.bottom > bounds.bottom)
        ScrollTo(BPoint(bounds.left, frame.bottom - bounds.Height()));
}

void BListView::SortItems(int (*compare)(const void*, const void*))
{
    Sync();
    if (compare == nullptr)
        return;
    // The comparator gets the addresses of the two item pointers, as a qsort comparator over an
    // array of BListItem* would. stable_sort keeps rows that compare equal in their old order.
    std::stable_sort(fItems.begin(), fItems.end(),
        [compare](BListItem* a, BListItem* b) { return compare(&a, &b) < 0; });
    // Rows moved, so the cached tops and selection span must be recomputed.
    fTopsValid = false;
    fSelectionValid = false;
    Invalidate();
}

// Selection ---------------------------------------------------------------------------

void BListView::SetListType(list_view_type type)
{
    if (type == fListType)
        return;
    fListType = type;
    // A second selected row exists only if CurrentSelection(1) is found. In that case only the
    // first selected row stays selected.
    if (type == B_SINGLE_SELECTION_LIST && CurrentSelection(1) >= 0) {
        int32 first = CurrentSelection();
        NotifySelection(SelectOne(first, false));
    }
}

void BListView::Select(int32 index, bool extend)
{
    NotifySelection(SelectOne(index, extend));
}

void BListView::Select(int32 from, int32 to, bool extend)
{
    Sync();
    int32 count = static_cast<int32>(fItems.size());
    // Reversed or out-of-range bounds are ignored without a notification.
    if (from < 0 || to < from || to >= count)
        return;
    // A single selection list selects only from.
    if (fListType == B_SINGLE_SELECTION_LIST) {
        Select(from, false);
        return;
    }
    bool changed = false;
    if (!extend) {
        SyncSelection();
        // Only the span between the first and last selected rows is scanned, since no row outside
        // it is selected.
        for (int32 index = fFirstSelected; index >= 0 && index <= fLastSelected; index++) {
            BListItem* item = fItems[static_cast<size_t>(index)];
            if ((index < from || index > to) && item->IsSelected()) {
                item->Deselect();
                InvalidateItem(index);
                changed = true;
            }
        }
    }
    for (int32 index = from; index <= to; index++) {
        BListItem* item = fItems[static_cast<size_t>(index)];
        if (!item->IsSelected()) {
            item->Select();
            InvalidateItem(index);
            changed = true;
        }
    }
    fSelectionValid = false;
    // The whole range change sends one notification, and the anchor becomes the lower end.
    fAnchor = from;
    NotifySelection(changed);
}

void BListView::Deselect(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsSelected())
        return;
    item->Deselect();
    fSelectionValid = false;
    InvalidateItem(index);
    NotifySelection(true);
}

void BListView::DeselectAll()
{
    // With from = -1 and to = -2 no index lies in the range, so every selected row is deselected.
    DeselectExcept(-1, -2);
}

void BListView::DeselectExcept(int32 from, int32 to)
{
    Sync();
    SyncSelection();
    bool changed = false;
    // Rows from from to to keep their state, selected or not. The others are deselected.
    for (int32 index = fFirstSelected; index >= 0 && index <= fLastSelected; index++) {
        BListItem* item = fItems[static_cast<size_t>(index)];
        if ((index < from || index > to) && item->IsSelected()) {
            item->Deselect();
            InvalidateItem(index);
            changed = true;
        }
    }
    if (changed)
        fSelectionValid = false;
    NotifySelection(changed);
}

bool BListView::IsItemSelected(int32 index) const
{
    BListItem* item = ItemAt(index);
    return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 n) const
{
    Sync();
    SyncSelection();
    if (n < 0)
        return -1;
    // n counts down past each selected row. For example, with rows 2, 5 and 7 selected, n = 1
    // skips row 2 and returns 5.
    for (int32 index = fFirstSelected; index >= 0 && index <= fLastSelected; index++) {
        if (fItems[static_cast<size_t>(index)]->IsSelected() && n-- == 0)
            return index;
    }
    return -1;
}

void BListView::SetSelectionMessage(BMessage* message)
{
    // Passing the current message again must not delete it. Any other message replaces and deletes
    // the old one, and null clears it.
    if (message == fSelectionMessage)
        return;
    delete fSelectionMessage;
    fSelectionMessage = message;
}

uint32 BListView::SelectionCommand() const
{
    return fSelectionMessage != nullptr ? fSelectionMessage->what : 0;
}

void BListView::SetInvocationMessage(BMessage* message)
{
    SetMessage(message);
}

status_t BListView::Invoke(BMessage* message)
{
    BMessage* source = message != nullptr ? message : Message();
    if (source == nullptr)
        return B_BAD_VALUE;
    // A copy is sent, so the stored message never collects "when", "source" or "index" fields.
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    for (int32 n = 0, index; (index = CurrentSelection(n)) >= 0; n++)
        copy.AddInt32("index", index);
    return BInvoker::Invoke(&copy);
}

void BListView::SelectionChanged()
{
}

std::string BListView::AccessibleColumnName(int32) const
{
    // A plain list reports no columns, so these accessibility defaults return nothing and change
    // nothing.
    return {};
}

std::string BListView::AccessibleCellText(int32, int32) const
{
    return {};
}

bool BListView::AccessibleRowExpandable(int32, bool*) const
{
    return false;
}

void BListView::AccessibleSetRowExpanded(int32, bool)
{
}

bool BListView::InitiateDrag(BPoint, int32, bool)
{
    // Declining means a press and move drags the selection instead.
    return false;
}

// Kit-private ---------------------------------------------------------------------------

void BListView::ItemsChanged()
{
    // No rows are collected here; the next Sync rebuilds fItems and every cache.
    fStale = true;
    fTopsValid = false;
    fSelectionValid = false;
    Refresh();
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Rows);
}

void BListView::CollectItems(std::vector<BListItem*>&) const
{
}

void BListView::UpdateItem(BListItem* item)
{
    BFont font;
    GetFont(&font);
    item->Update(this, &font);
}

float BListView::DataWidth() const
{
    // The default data width equals the visible width, so the horizontal scroll range is zero.
    return Bounds().Width() + 1;
}

float BListView::DataHeight() const
{
    SyncTops();
    // The end entry of fTops is the sum of all row heights.
    return fTops.empty() ? 0.0f : fTops.back();
}

void BListView::UpdateScrollBars()
{
    BRect bounds = Bounds();
    float visibleHeight = bounds.Height() + 1;
    float visibleWidth = bounds.Width() + 1;
    float dataHeight = DataHeight();
    float dataWidth = DataWidth();
    if (BScrollBar* bar = BScrollBar::BarFor(this, B_VERTICAL)) {
        float row = CountItems() > 0 ? std::max(ItemAt(0)->Height(), 1.0f) : 16.0f;
        // For example, 800 pixels of rows in a 200-pixel view with 20-pixel first rows give range
        // 0 to 600, proportion 0.25, and steps 20 and 180.
        bar->SetRange(0, std::max(0.0f, dataHeight - visibleHeight));
        bar->SetProportion(dataHeight > 0 ? std::min(1.0f, visibleHeight / dataHeight) : 1.0f);
        bar->SetSteps(row, std::max(row, visibleHeight - row));
    }
    if (BScrollBar* bar = BScrollBar::BarFor(this, B_HORIZONTAL)) {
        bar->SetRange(0, std::max(0.0f, dataWidth - visibleWidth));
        bar->SetProportion(dataWidth > 0 ? std::min(1.0f, visibleWidth / dataWidth) : 1.0f);
        bar->SetSteps(10, std::max(10.0f, visibleWidth - 10));
    }
    // Rows that went away may leave the view scrolled past the end.
    ScrollTo(bounds.LeftTop());
}

void BListView::NotifySelection(bool changed)
{
    if (!changed)
        return;
    // Accessibility is told first, then the SelectionChanged hook runs, then the selection message
    // is sent.
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Selection);
    SelectionChanged();
    if (fSelectionMessage != nullptr)
        Invoke(fSelectionMessage);
}

bool BListView::DeselectItem(BListItem* item)
{
    if (item == nullptr || !item->IsSelected())
        return false;
    item->Deselect();
    // Only the item's flag changes. The span is marked for a rescan, but nothing is redrawn or
    // notified.
    fSelectionValid = false;
    return true;
}

// Private -------------------------------------------------------------------------------

void BListView::Sync() const
{
    // Only a collecting list that was marked stale rebuilds; all caches built on the old rows are
    // dropped.
    if (!fCollects || !fStale)
        return;
    fItems.clear();
    CollectItems(fItems);
    fStale = false;
    fTopsValid = false;
    fSelectionValid = false;
}

void BListView::SyncTops() const
{
    Sync();
    if (fTopsValid)
        return;
    // fTops holds one more entry than there are rows. Negative heights count as zero. For example,
    // heights 20 and 15 give {0, 20, 35}. Each item's index hint is refreshed on the way.
    fTops.resize(fItems.size() + 1);
    float top = 0;
    for (size_t index = 0; index < fItems.size(); index++) {
        fTops[index] = top;
        top += std::max(fItems[index]->Height(), 0.0f);
        fItems[index]->fIndexHint = static_cast<int32>(index);
    }
    fTops.back() = top;
    fTopsValid = true;
}

void BListView::SyncSelection() const
{
    Sync();
    if (fSelectionValid)
        return;
    // The span records only the first and last selected rows; rows between them need not be
    // selected. Both are -1 when nothing is selected.
    fFirstSelected = -1;
    fLastSelected = -1;
    for (size_t index = 0; index < fItems.size(); index++) {
        if (fItems[index]->IsSelected()) {
            if (fFirstSelected < 0)
                fFirstSelected = static_cast<int32>(index);
            fLastSelected = static_cast<int32>(index);
        }
    }
    fSelectionValid = true;
}

void BListView::Inserted(int32 index, int32 count)
{
    // An append extends the cached tops from the old end without touching earlier rows. For
    // example, tops {0,20,40} and two 15-pixel rows appended give {0,20,40,55,70}. Any other
    // insert rebuilds the tops on the next read.
    if (fTopsValid && index == static_cast<int32>(fItems.size()) - count) {
        // Appending keeps the rows above as they are.
        float top = fTops.back();
        fTops.resize(fItems.size() + 1);
        for (size_t position = static_cast<size_t>(index); position < fItems.size(); position++) {
            fTops[position] = top;
            top += std::max(fItems[position]->Height(), 0.0f);
        }
        fTops.back() = top;
    } else {
        fTopsValid = false;
    }
    // Insertion at or before the first selected row shifts the whole span. Insertion inside the
    // span moves only its end.
    if (fSelectionValid && fFirstSelected >= index) {
        fFirstSelected += count;
        fLastSelected += count;
    } else if (fSelectionValid && fLastSelected >= index) {
        fLastSelected += count;
    }
    if (fAnchor >= index)
        fAnchor += count;
    Refresh();
}

void BListView::Removed()
{
    fTopsValid = false;
    fSelectionValid = false;
    // After a removal the anchor is dropped rather than shifted, so the next Shift-click acts as a
    // plain click.
    fAnchor = -1;
    Refresh();
}

void BListView::Refresh()
{
    // One redraw and one scroll bar update for any number of changes in a row.
    Invalidate();
    // Any number of changes handled in one message post a single scroll bar update. Without a
    // looper, the list is only invalidated.
    if (!fScrollBarsPending && Looper() != nullptr) {
        fScrollBarsPending = true;
        Looper()->PostMessage(kMsgUpdateScrollBars, this);
    }
}

bool BListView::SelectOne(int32 index, bool extend)
{
    Sync();
    if (index < 0 || index >= static_cast<int32>(fItems.size()))
        return false;
    SyncSelection();
    bool changed = false;
    // A single selection list ignores extend. The span is then exactly this row, so no rescan is
    // needed.
    if (!extend || fListType == B_SINGLE_SELECTION_LIST) {
        for (int32 other = fFirstSelected; other >= 0 && other <= fLastSelected; other++) {
            BListItem* item = fItems[static_cast<size_t>(other)];
            if (other != index && item->IsSelected()) {
                item->Deselect();
                InvalidateItem(other);
                changed = true;
            }
        }
        fFirstSelected = index;
        fLastSelected = index;
    } else {
        fFirstSelected = fFirstSelected < 0 ? index : std::min(fFirstSelected, index);
        fLastSelected = std::max(fLastSelected, index);
    }
    BListItem* item = fItems[static_cast<size_t>(index)];
    if (!item->IsSelected()) {
        item->Select();
        InvalidateItem(index);
        changed = true;
    }
    // The anchor moves even when nothing changed.
    fAnchor = index;
    return changed;
}

void BListView::StopTracking()
{
    fTracking = false;
    if (fAutoScroll != nullptr)
        fAutoScroll->Stop();
}

void BListView::AutoScroll()
{
    // Tracking can end, or the window go away, while a timer message is queued; either stops the
    // steps.
    if (!fTracking || Window() == nullptr) {
        StopTracking();
        return;
    }
    SyncTops();
    int32 count = static_cast<int32>(fItems.size());
    if (count == 0)
        return;
    BRect bounds = Bounds();
    BPoint where = ConvertFromScreen(fTrackPoint);
    int32 target;
    if (where.y < bounds.top) {
        int32 first = IndexOf(BPoint(0, bounds.top));
        // Above the view, the target is the row before the first visible one, and its top is
        // scrolled to the view's top.
        target = std::max<int32>(0, (first < 0 ? 0 : first) - 1);
        ScrollTo(BPoint(bounds.left, fTops[static_cast<size_t>(target)]));
    } else if (where.y > bounds.bottom) {
        int32 last = IndexOf(BPoint(0, bounds.bottom));
        target = std::min<int32>(count - 1, (last < 0 ? count - 1 : last) + 1);
        // Below the view, the target is the row after the last visible one, and its bottom is
        // brought to the view's bottom. For example, with a 200-pixel view (Height 199) and a
        // target row spanning 200 to 219, the list scrolls to 220 - 199 - 1 = 20.
        ScrollTo(BPoint(bounds.left, fTops[static_cast<size_t>(target) + 1] - bounds.Height() - 1));
    } else {
        if (fAutoScroll != nullptr)
            fAutoScroll->Stop();
        return;
    }
    MoveSelectionTo(target, fListType == B_MULTIPLE_SELECTION_LIST);
}

void BListView::MoveSelectionTo(int32 index, bool extend)
{
    // Without extend, the row is reselected unless it is already the only selected row. This
    // avoids a notification on every move within the same row.
    if (!extend || fAnchor < 0) {
        if (!IsItemSelected(index) || CurrentSelection(1) >= 0)
            Select(index, false);
        return;
    }
    int32 anchor = fAnchor;
    // With extend, the selection becomes the range from the anchor to index, and the anchor is
    // restored for the next move.
    Select(std::min(anchor, index), std::max(anchor, index), false);
    fAnchor = anchor;
}
