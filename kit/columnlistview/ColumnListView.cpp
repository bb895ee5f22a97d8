// ColumnListView: columns and their layout, the outline, sorting, and drawing rows cell by
// cell.

#include <ColumnListView.h>

#include <CLVColumnLabelView.h>
#include <CLVContainerView.h>
#include <CLVEasyItem.h>
#include <List.h>
#include <ScrollBar.h>
#include <Window.h>

#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <strings.h>

using namespace kit_private;

namespace {

constexpr rgb_color kExpanderColor = { 80, 80, 80, 255 };

} // namespace

// Builds the list, its column header and a container around both. The container's frame is the
// list's frame grown by the border inset on every side, plus room for each requested scroll bar.
// It is handed back through containerView when that is non-null. For example, frame 0,0..99,99
// with B_FANCY_BORDER and only a vertical bar gives -2,-2..(101 + B_V_SCROLL_BAR_WIDTH),101. The
// list itself follows B_FOLLOW_ALL, while resizingMode goes to the container.
ColumnListView::ColumnListView(BRect frame, CLVContainerView** containerView, const char* name,
    uint32 resizingMode, uint32 flags, list_view_type type, bool hierarchical, bool horizontal,
    bool vertical, bool scrollViewCorner, border_style border, const BFont* labelFont)
    : BListView(frame, name, type, B_FOLLOW_ALL, flags)
    , fHierarchical(hierarchical)
{
    SetCollectsItems(true);
    GetFont(&fRowFont);
    font_height metrics;
    fRowFont.GetHeight(&metrics);
    // Line height is ascent + descent + leading, rounded up, plus 2. For example, 9.2 + 2.8 + 0.5
    // = 12.5 becomes 13, then 15. AttachedToWindow and CLVListItem::Update use the same formula.
    fLineHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2;

    const BFont* font = labelFont != nullptr ? labelFont : be_plain_font;
    float headerHeight = CLVColumnLabelView::HeightFor(font);
    fLabels = new CLVColumnLabelView(this, font);
    // Pixels the border takes on each side: 2 for fancy, 1 for plain, 0 for none.
    float inset = border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
    BRect outer(frame.left - inset, frame.top - inset,
        frame.right + inset + (vertical ? B_V_SCROLL_BAR_WIDTH : 0),
        frame.bottom + inset + (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
    fContainer = new CLVContainerView(outer, this, fLabels, resizingMode, horizontal, vertical,
        scrollViewCorner, border, headerHeight);
    if (containerView != nullptr)
        *containerView = fContainer;
}

ColumnListView::~ColumnListView()
{
    if (fLabels != nullptr)
        fLabels->Detach();
    // Rows are not deleted here, only dissolved, which clears each row's owner and links. A row
    // deleted later then does not call RemoveItem on this list. next is read first because
    // Dissolve clears fNext.
    for (CLVListItem* root = fFirstRoot; root != nullptr;) {
        CLVListItem* next = root->fNext;
        Dissolve(root);
        root = next;
    }
    // Columns, unlike rows, belong to the list and are deleted with it.
    for (CLVColumn* column : fColumns)
        delete column;
}

void ColumnListView::AttachedToWindow()
{
    BListView::AttachedToWindow();
    // The view's font may have changed since construction, so the line height is worked out again.
    // Every row is measured again, including rows under collapsed parents, because the walk
    // descends into every row.
    GetFont(&fRowFont);
    font_height metrics;
    fRowFont.GetHeight(&metrics);
    fLineHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2;
    for (CLVListItem* item = fFirstRoot; item != nullptr; item = NextInOutline(item, true))
        item->Update(this, &fRowFont);
    ItemsChanged();
    ColumnsChanged();
}

void ColumnListView::Draw(BRect updateRect)
{
    // Kept for DrawRow, which skips cells lying wholly outside the area being redrawn.
    fUpdateRect = updateRect;
    BListView::Draw(updateRect);
}

namespace {

// The column shown at place (counting shown columns only, in display order), or -1.
int32 ShownColumn(const ColumnListView* list, int32 place)
{
    // Counts only shown columns, in display order. For example, with display order {2,0,1} and
    // column 0 hidden, place 0 gives 2, place 1 gives 1, and place 2 gives -1.
    int32 seen = 0;
    for (int32 index : list->DisplayOrder()) {
        CLVColumn* column = list->ColumnAt(index);
        if (column == nullptr || !column->IsShown())
            continue;
        if (seen++ == place)
            return index;
    }
    return -1;
}

} // namespace

int32 ColumnListView::AccessibleColumnCount() const
{
    // Hidden columns are not counted, so places run from 0 to this count minus one.
    int32 count = 0;
    for (int32 index : fDisplayOrder) {
        if (CLVColumn* column = ColumnAt(index); column != nullptr && column->IsShown())
            count++;
    }
    return count;
}

std::string ColumnListView::AccessibleColumnName(int32 place) const
{
    // An out-of-range place gives ShownColumn -1, ColumnAt then gives null, and the name comes
    // back empty.
    CLVColumn* column = ColumnAt(ShownColumn(this, place));
    return column != nullptr && column->GetLabel() != nullptr ? column->GetLabel() : "";
}

std::string ColumnListView::AccessibleCellText(int32 index, int32 place) const
{
    // Only easy rows have readable cell texts; any other row, or a place with no shown column,
    // gives an empty string. The text is read through GetColumnContentText, so a row that stores
    // its texts its own way answers here.
    auto* item = dynamic_cast<CLVEasyItem*>(ItemAt(index));
    int32 column = ShownColumn(this, place);
    if (item == nullptr || column < 0)
        return {};
    const char* text = item->GetColumnContentText(static_cast<int>(column));
    return text != nullptr ? text : "";
}

bool ColumnListView::AccessibleRowExpandable(int32 index, bool* expanded) const
{
    auto* item = dynamic_cast<CLVListItem*>(ItemAt(index));
    // Only super rows of a hierarchical list count as expandable. expanded is written only when
    // true is returned.
    if (!fHierarchical || item == nullptr || !item->IsSuperItem())
        return false;
    *expanded = item->IsExpanded();
    return true;
}

void ColumnListView::AccessibleSetRowExpanded(int32 index, bool expanded)
{
    bool open = false;
    // Nothing happens when the row cannot expand or is already in the requested state. The
    // static_cast that follows relies on this check having found a CLVListItem.
    if (!AccessibleRowExpandable(index, &open) || open == expanded)
        return;
    auto* item = static_cast<CLVListItem*>(ItemAt(index));
    if (expanded)
        Expand(item);
    else
        Collapse(item);
}

void ColumnListView::MouseDown(BPoint where)
{
    // A click within the expander column's horizontal span, on a super row, toggles that row and
    // is consumed. A hidden expander column has an invalid frame, so it never toggles. Any other
    // click goes to BListView for selection.
    if (fHierarchical && fExpanderColumn >= 0) {
        int32 index = IndexOf(where);
        auto* item = static_cast<CLVListItem*>(ItemAt(index));
        BRect cell = ColumnFrame(fExpanderColumn);
        if (item != nullptr && item->IsSuperItem() && cell.IsValid() && where.x >= cell.left
            && where.x <= cell.right) {
            if (item->IsExpanded())
                Collapse(item);
            else
                Expand(item);
            return;
        }
    }
    BListView::MouseDown(where);
}

void ColumnListView::KeyDown(const char* bytes, int32 numBytes)
{
    CLVListItem* item = SelectedRow();
    // Left and right arrows are consumed whenever the list is hierarchical and a row is selected,
    // even when they change nothing. Right expands a collapsed super row. Left collapses an
    // expanded one, or moves to the parent. All other keys go to BListView.
    if (fHierarchical && item != nullptr
        && (bytes[0] == B_RIGHT_ARROW || bytes[0] == B_LEFT_ARROW)) {
        if (bytes[0] == B_RIGHT_ARROW) {
            if (item->IsSuperItem() && !item->IsExpanded())
                Expand(item);
        } else if (item->IsSuperItem() && item->IsExpanded()) {
            Collapse(item);
        } else if (item->fSuper != nullptr) {
            // From a sub-row the left arrow goes up to its parent.
            Select(IndexOf(item->fSuper));
            ScrollToSelection();
        }
        return;
    }
    BListView::KeyDown(bytes, numBytes);
}

void ColumnListView::ScrollTo(BPoint where)
{
    BListView::ScrollTo(where);
    // Keeps the header in step with horizontal scrolling only; the header's vertical position
    // stays at 0.
    if (fLabels != nullptr && fLabels->Bounds().left != Bounds().left)
        fLabels->ScrollTo(BPoint(Bounds().left, 0));
}

// Columns -------------------------------------------------------------------------------

bool ColumnListView::AddColumn(CLVColumn* column)
{
    // Refused when the column is null, already belongs to a list, or would be a second expander
    // column. A column's number is its index in fColumns, and display order holds these numbers.
    if (column == nullptr || column->fParent != nullptr)
        return false;
    bool expander = (column->Flags() & CLV_EXPANDER) != 0;
    if (expander && fExpanderColumn >= 0)
        return false;
    column->fParent = this;
    int32 number = static_cast<int32>(fColumns.size());
    fColumns.push_back(column);
    if (expander)
        fExpanderColumn = number;
    // Columns locked at the start stay before the others, those locked at the end after.
    auto position = fDisplayOrder.end();
    // Placement: a column locked at the end goes last. An ordinary column goes before the first
    // end-locked column. A beginning-locked column goes before the first column that is not
    // beginning-locked. For example, with [B, X, E], a plain Y gives [B, X, Y, E] and a
    // beginning-locked N gives [B, N, X, E]. With both flags set, the beginning rule runs last and
    // wins.
    if ((column->Flags() & CLV_LOCK_AT_END) == 0) {
        position = std::find_if(fDisplayOrder.begin(), fDisplayOrder.end(), [this](int32 other) {
            return (fColumns[static_cast<size_t>(other)]->Flags() & CLV_LOCK_AT_END) != 0;
        });
    }
    if ((column->Flags() & CLV_LOCK_AT_BEGINNING) != 0) {
        position = std::find_if(fDisplayOrder.begin(), fDisplayOrder.end(), [this](int32 other) {
            return (fColumns[static_cast<size_t>(other)]->Flags() & CLV_LOCK_AT_BEGINNING) == 0;
        });
    }
    fDisplayOrder.insert(position, number);
    ColumnsChanged();
    return true;
}

bool ColumnListView::RemoveColumn(CLVColumn* column)
{
    // Every number above the removed column moves down by one: in the display order, the expander
    // number and the sort keys, so each still names the same column. For example, removing 1 turns
    // display [3,1,0,2] into [2,0,1]. The column is no longer in fColumns, so the list will not
    // delete it.
    int32 number = IndexOfColumn(column);
    if (number < 0)
        return false;
    fColumns.erase(fColumns.begin() + number);
    column->fParent = nullptr;
    fDisplayOrder.erase(std::find(fDisplayOrder.begin(), fDisplayOrder.end(), number));
    for (int32& other : fDisplayOrder) {
        if (other > number)
            other--;
    }
    if (fExpanderColumn == number)
        fExpanderColumn = -1;
    else if (fExpanderColumn > number)
        fExpanderColumn--;
    std::vector<int32> keys;
    for (int32 key : fSortKeys) {
        if (key != number)
            keys.push_back(key > number ? key - 1 : key);
    }
    fSortKeys = keys;
    ColumnsChanged();
    return true;
}

CLVColumn* ColumnListView::ColumnAt(int32 index) const
{
    // Negative or too-large numbers give null, which callers use for "no such column".
    if (index < 0 || index >= static_cast<int32>(fColumns.size()))
        return nullptr;
    return fColumns[static_cast<size_t>(index)];
}

int32 ColumnListView::IndexOfColumn(const CLVColumn* column) const
{
    auto found = std::find(fColumns.begin(), fColumns.end(), column);
    return found == fColumns.end() ? -1 : static_cast<int32>(found - fColumns.begin());
}

bool ColumnListView::SetDisplayOrder(const int32* order)
{
    if (order == nullptr)
        return false;
    // Reads exactly as many entries as there are columns and accepts them only if they are a
    // permutation of 0..n-1. For example, {2,0,1} sorts to {0,1,2} and is accepted; {0,0,2} fails
    // at index 1. Lock flags are not checked.
    std::vector<int32> next(order, order + fColumns.size());
    std::vector<int32> check = next;
    std::sort(check.begin(), check.end());
    for (size_t index = 0; index < check.size(); index++) {
        if (check[index] != static_cast<int32>(index))
            return false;
    }
    fDisplayOrder = next;
    ColumnsChanged();
    return true;
}

void ColumnListView::GetDisplayOrder(int32* order) const
{
    // order must have room for one entry per column.
    if (order != nullptr)
        std::copy(fDisplayOrder.begin(), fDisplayOrder.end(), order);
}

void ColumnListView::DisplayOrderChanged(const int32*)
{
}

void ColumnListView::ColumnWidthChanged(int32, float)
{
}

// Sorting -------------------------------------------------------------------------------

void ColumnListView::SetSortFunction(CLVCompareFuncPtr compare)
{
    // Used by SortGroup for every key the key function does not handle.
    fCompare = compare;
}

void ColumnListView::SetSortKey(int32 column)
{
    // Leaves no key at all when column is invalid.
    fSortKeys.clear();
    AddSortKey(column);
}

void ColumnListView::AddSortKey(int32 column)
{
    // Invalid and duplicate columns are ignored. A newly added key whose mode is NoSort becomes
    // Ascending; otherwise SortGroup would skip it. The header is redrawn even when nothing
    // changed.
    CLVColumn* key = ColumnAt(column);
    if (key != nullptr
        && std::find(fSortKeys.begin(), fSortKeys.end(), column) == fSortKeys.end()) {
        fSortKeys.push_back(column);
        if (key->fSortMode == NoSort)
            key->fSortMode = Ascending;
    }
    if (fLabels != nullptr)
        fLabels->Invalidate();
}

void ColumnListView::SetSortMode(int32 column, CLVSortMode mode)
{
    CLVColumn* key = ColumnAt(column);
    if (key == nullptr)
        return;
    // NoSort also removes the column from the keys, but other modes never add it.
    key->fSortMode = mode;
    if (mode == NoSort)
        fSortKeys.erase(std::remove(fSortKeys.begin(), fSortKeys.end(), column), fSortKeys.end());
    if (fLabels != nullptr)
        fLabels->Invalidate();
}

int32 ColumnListView::GetSorting(int32* keys, CLVSortMode* modes) const
{
    // Returns the number of keys; keys and modes must each hold that many entries, or be null to
    // only count.
    int32 count = 0;
    for (int32 key : fSortKeys) {
        if (keys != nullptr)
            keys[count] = key;
        if (modes != nullptr)
            modes[count] = fColumns[static_cast<size_t>(key)]->fSortMode;
        count++;
    }
    return count;
}

void ColumnListView::SortItems()
{
    // Sorts nothing without a compare function or key function, without keys, or without rows.
    if ((fCompare == nullptr && fSortKeyOf == nullptr) || fSortKeys.empty() || fTotal == 0)
        return;
    // Every parent's sub-rows on their own: the top level first, then each row with
    // sub-rows, in any order, since a group's order does not depend on another's.
    SortGroup(nullptr);
    // The walk descends into collapsed rows too, so hidden groups are sorted as well.
    for (CLVListItem* item = fFirstRoot; item != nullptr; item = NextInOutline(item, true)) {
        if (item->fFirstChild != nullptr)
            SortGroup(item);
    }
    // Sorting moves rows in depth-first order, so the stored full-list positions are out of date.
    fFullListValid = false;
    RowsChanged();
}

// The outline ---------------------------------------------------------------------------

void ColumnListView::Expand(CLVListItem* item)
{
    // Only rows of this list are expanded. The shown rows change only if this row is itself shown;
    // a hidden row's flag changes quietly, and its sub-rows appear once its ancestors open.
    if (item == nullptr || item->fOwner != this || item->IsExpanded())
        return;
    item->SetExpanded(true);
    if (IsShownRow(item))
        RowsChanged();
}

void ColumnListView::Collapse(CLVListItem* item)
{
    if (item == nullptr || item->fOwner != this || !item->IsExpanded())
        return;
    item->SetExpanded(false);
    // Rows that go out of sight leave the selection.
    bool deselected = false;
    // Bounded by item, the walk reaches every descendant, including those under collapsed
    // sub-rows. Any change is reported once, after the shown rows change.
    for (CLVListItem* row = item->fFirstChild; row != nullptr; row = NextInOutline(row, true, item))
        deselected |= DeselectItem(row);
    if (IsShownRow(item))
        RowsChanged();
    NotifySelection(deselected);
}

bool ColumnListView::IsExpanded(int32 fullListIndex) const
{
    // Full-list indexes count every row, shown or hidden, in depth-first order.
    CLVListItem* item = FullListItemAt(fullListIndex);
    return item != nullptr && item->IsExpanded();
}

bool ColumnListView::AddItem(BListItem* item)
{
    // Appends at the end of the outline. The requested level is limited by how deep the last rows
    // go. For example, if the last root R has a last child C with no children, level 3 puts the
    // row under C at depth 2. Lists that are not hierarchical always use level 0.
    auto* row = dynamic_cast<CLVListItem*>(item);
    if (row == nullptr || row->fOwner != nullptr)
        return false;
    // The last row of each level above is the parent a deeper row goes under.
    uint32 level = fHierarchical ? row->OutlineLevel() : 0;
    CLVListItem* super = nullptr;
    CLVListItem* last = fLastRoot;
    uint32 depth = 0;
    while (last != nullptr && depth < level) {
        super = last;
        last = last->fLastChild;
        depth++;
    }
    row->SetOutlineLevel(depth);
    // An appended row is last in depth-first order, so a valid full list stays valid by adding it
    // at the end.
    bool atEnd = fFullListValid;
    Link(row, super, nullptr);
    Adopt(row);
    if (atEnd) {
        row->fFullIndex = static_cast<int32>(fFullList.size());
        fFullList.push_back(row);
    }
    if (IsShownRow(row))
        RowsChanged();
    return true;
}

bool ColumnListView::AddItem(BListItem* item, int32 fullListIndex)
{
    // Inserting at the count is the same as appending. Otherwise the row becomes the sibling just
    // before the row at that index, at its level, and so takes that index.
    if (fullListIndex == fTotal)
        return AddItem(item);
    auto* row = dynamic_cast<CLVListItem*>(item);
    CLVListItem* before = FullListItemAt(fullListIndex);
    if (row == nullptr || row->fOwner != nullptr || before == nullptr)
        return false;
    row->SetOutlineLevel(before->OutlineLevel());
    Link(row, before->fSuper, before);
    Adopt(row);
    fFullListValid = false;
    if (IsShownRow(row))
        RowsChanged();
    return true;
}

bool ColumnListView::AddList(BList* list)
{
    // Appends after every row.
    return AddList(list, fTotal);
}

bool ColumnListView::AddList(BList* list, int32 fullListIndex)
{
    // Each row goes in at a running index, so the list's order is kept. The min covers a failed
    // insertion: with no rows, a first item that fails leaves the index at min(1, 0) = 0. The
    // result is false if any item failed, but the others are still added.
    if (list == nullptr || fullListIndex < 0 || fullListIndex > fTotal)
        return false;
    bool added = true;
    for (int32 index = 0; index < list->CountItems(); index++) {
        added &= AddItem(static_cast<BListItem*>(list->ItemAt(index)), fullListIndex);
        fullListIndex = std::min(fullListIndex + 1, fTotal);
    }
    return added;
}

bool ColumnListView::AddUnder(BListItem* item, BListItem* superItem)
{
    auto* row = dynamic_cast<CLVListItem*>(item);
    auto* super = dynamic_cast<CLVListItem*>(superItem);
    // Refused when the row already belongs to a list, or the parent is not in this list. The row's
    // own level is replaced by the parent's level plus one.
    if (row == nullptr || super == nullptr || row->fOwner != nullptr || super->fOwner != this
        || row == super)
        return false;
    row->SetOutlineLevel(super->OutlineLevel() + 1);
    // After the parent's last sub-row: the end of the full list when the parent's rows
    // end it, so a run of additions under the last parent keeps the full list as it is.
    bool atEnd = fFullListValid && super->fFullIndex >= 0
        && super->fFullIndex + 1 + super->fDescendants == static_cast<int32>(fFullList.size());
    // Example: a parent at full index 4 with 2 descendants, in a full list of 7: 4 + 1 + 2 = 7, so
    // the row is appended at index 7.
    Link(row, super, nullptr);
    Adopt(row);
    if (atEnd) {
        row->fFullIndex = static_cast<int32>(fFullList.size());
        fFullList.push_back(row);
    } else {
        fFullListValid = false;
    }
    if (IsShownRow(row))
        RowsChanged();
    return true;
}

bool ColumnListView::RemoveItem(BListItem* item)
{
    // Takes the row out with all its sub-rows; the rows are not deleted. shown is checked before
    // Unlink, which clears fSuper, after which IsShownRow would say true.
    auto* row = dynamic_cast<CLVListItem*>(item);
    if (row == nullptr || row->fOwner != this)
        return false;
    bool shown = IsShownRow(row);
    Unlink(row);
    bool deselected = Dissolve(row);
    fFullListValid = false;
    if (shown)
        RowsChanged();
    NotifySelection(deselected);
    return true;
}

bool ColumnListView::RemoveSubitems(BListItem* superItem)
{
    auto* super = dynamic_cast<CLVListItem*>(superItem);
    if (super == nullptr || super->fOwner != this)
        return false;
    if (super->fFirstChild == nullptr)
        return true;
    // Visibility is read before detaching: the sub-rows were on screen only if the parent was
    // shown and expanded. The whole group is cut off at once, so its count is subtracted from each
    // ancestor and from the total here, instead of once per Unlink.
    const bool shown = IsShownRow(super) && super->IsExpanded();
    const int32 removed = super->fDescendants;
    CLVListItem* child = super->fFirstChild;
    super->fFirstChild = nullptr;
    super->fLastChild = nullptr;
    for (CLVListItem* ancestor = super; ancestor != nullptr; ancestor = ancestor->fSuper)
        ancestor->fDescendants -= removed;
    fTotal -= removed;
    bool deselected = false;
    while (child != nullptr) {
        CLVListItem* next = child->fNext;
        deselected |= Dissolve(child);
        child = next;
    }
    fFullListValid = false;
    if (shown)
        RowsChanged();
    NotifySelection(deselected);
    return true;
}

BListItem* ColumnListView::RemoveItem(int32 fullListIndex)
{
    // Returns the removed row for the caller to delete; its sub-rows leave the list with it.
    CLVListItem* item = FullListItemAt(fullListIndex);
    if (item == nullptr || !RemoveItem(static_cast<BListItem*>(item)))
        return nullptr;
    return item;
}

bool ColumnListView::RemoveItems(int32 fullListIndex, int32 count)
{
    // Removes at the same index each time, because each removal moves later rows up. A removed
    // parent takes its sub-rows too, so the next row at that index is whatever followed them. A
    // failure stops the loop and leaves earlier removals in place.
    if (fullListIndex < 0 || count < 0 || fullListIndex + count > fTotal)
        return false;
    for (int32 removed = 0; removed < count; removed++) {
        if (RemoveItem(fullListIndex) == nullptr)
            return false;
    }
    return true;
}

void ColumnListView::MakeEmpty()
{
    // Rows are dissolved, not deleted. An empty full list is valid as it stands.
    bool deselected = false;
    for (CLVListItem* root = fFirstRoot; root != nullptr;) {
        CLVListItem* next = root->fNext;
        deselected |= Dissolve(root);
        root = next;
    }
    fFirstRoot = nullptr;
    fLastRoot = nullptr;
    fTotal = 0;
    fFullList.clear();
    fFullListValid = true;
    fStaleWork = 0;
    RowsChanged();
    NotifySelection(deselected);
}

CLVListItem* ColumnListView::FullListItemAt(int32 fullListIndex) const
{
    if (fullListIndex < 0 || fullListIndex >= fTotal)
        return nullptr;
    // While the full list is invalid, lookups walk the tree and add their steps to fStaleWork.
    // Once that work exceeds the row count, one rebuild, costing about fTotal steps, pays for
    // itself, and later lookups become array reads.
    if (!fFullListValid && fStaleWork > fTotal)
        RebuildFullList();
    if (fFullListValid)
        return fFullList[static_cast<size_t>(fullListIndex)];
    // Skip whole subtrees by their sizes.
    int32 remaining = fullListIndex;
    CLVListItem* item = fFirstRoot;
    // Example: roots A (sub-rows C, D) and B. For index 2, A's size 3 covers it, so remaining
    // becomes 1 and the walk moves to C. C's size 1 does not cover 1, so remaining becomes 0 and
    // the walk moves to D, which is returned. For index 3, A is skipped whole and B is returned.
    while (item != nullptr) {
        fStaleWork++;
        int32 size = 1 + item->fDescendants;
        if (remaining < size) {
            if (remaining == 0)
                return item;
            remaining--;
            item = item->fFirstChild;
        } else {
            remaining -= size;
            item = item->fNext;
        }
    }
    return nullptr;
}

int32 ColumnListView::FullListIndexOf(const BListItem* item) const
{
    auto* row = dynamic_cast<const CLVListItem*>(item);
    if (row == nullptr || row->fOwner != this)
        return -1;
    if (!fFullListValid && fStaleWork > fTotal)
        RebuildFullList();
    if (fFullListValid)
        return row->fFullIndex;
    // Every row before it: its ancestors and their earlier siblings' subtrees.
    int32 index = 0;
    // Example: root A with sub-rows C and D. For D, the earlier sibling C adds 1 and the parent A
    // adds 1. A has no earlier sibling, so the index is 2.
    for (const CLVListItem* node = row; node != nullptr; node = node->fSuper) {
        for (const CLVListItem* sibling = node->fPrevious; sibling != nullptr;
             sibling = sibling->fPrevious) {
            index += 1 + sibling->fDescendants;
            fStaleWork++;
        }
        if (node->fSuper != nullptr)
            index++;
    }
    return index;
}

int32 ColumnListView::FullListNumberOfSubitems(const BListItem* item) const
{
    auto* row = dynamic_cast<const CLVListItem*>(item);
    if (row == nullptr || row->fOwner != this)
        return -1;
    // Counts sub-rows at every depth, not only direct children.
    return row->fDescendants;
}

bool ColumnListView::FullListHasItem(const BListItem* item) const
{
    auto* row = dynamic_cast<const CLVListItem*>(item);
    return row != nullptr && row->fOwner == this;
}

int32 ColumnListView::FullListCurrentSelection(int32 n) const
{
    // CurrentSelection counts shown rows; the row is turned back into its place in the full list.
    return FullListIndexOf(ItemAt(CurrentSelection(n)));
}

CLVListItem* ColumnListView::Superitem(const BListItem* item) const
{
    auto* row = dynamic_cast<const CLVListItem*>(item);
    if (row == nullptr || row->fOwner != this)
        return nullptr;
    return row->fSuper;
}

// Kit-private ---------------------------------------------------------------------------

void ColumnListView::ColumnsChanged()
{
    // Lays out shown columns left to right in display order, each as wide as its width. Hidden
    // columns keep a default, invalid BRect. For example, widths 50, hidden, 30 give [0..49],
    // invalid, [50..79], and fDataWidth 80. Only the horizontal extent is stored; DrawRow and
    // ColumnFrame supply the vertical one.
    fColumnFrames.assign(fColumns.size(), BRect());
    float x = 0;
    for (int32 number : fDisplayOrder) {
        CLVColumn* column = fColumns[static_cast<size_t>(number)];
        if (!column->IsShown())
            continue;
        fColumnFrames[static_cast<size_t>(number)] = BRect(x, 0, x + column->Width() - 1, 0);
        x += column->Width();
    }
    fDataWidth = x;
    Invalidate();
    if (fLabels != nullptr)
        fLabels->Invalidate();
    Refresh();
}

void ColumnListView::HeaderClicked(int32 column)
{
    // Columns without CLV_SORT_KEYABLE ignore clicks. SetSortKey keeps the Ascending set here,
    // because AddSortKey changes the mode only from NoSort.
    CLVColumn* clicked = ColumnAt(column);
    if (clicked == nullptr || (clicked->Flags() & CLV_SORT_KEYABLE) == 0)
        return;
    // A click on the sort key turns its order round; on another column it makes that
    // column the key, ascending.
    if (!fSortKeys.empty() && fSortKeys.front() == column) {
        clicked->fSortMode = clicked->fSortMode == Descending ? Ascending : Descending;
    } else {
        clicked->fSortMode = Ascending;
        SetSortKey(column);
    }
    if (fLabels != nullptr)
        fLabels->Invalidate();
    SortItems();
}

void ColumnListView::DrawRow(CLVListItem* item, BRect frame, bool complete)
{
    // The clip in force for the row is saved once and put back after each cell, so every cell
    // narrows the row's clip and not the previous cell's. PushState and PopState keep one cell's
    // colours or font from reaching the next. The expander is drawn after PopState, over the
    // cell's content.
    ViewPrivate* view = Private();
    QRegion paintClip = view->paintClip;
    QPoint offset = ViewToWindowOffset(this);
    auto drawCell = [&](BRect cell, int32 column) {
        if (cell.right < fUpdateRect.left || cell.left > fUpdateRect.right)
            return;
        // Each cell is drawn clipped to itself, so a long text stops at the column's edge.
        if (view->inPaint)
            view->paintClip = paintClip & PixelRect(cell).translated(offset);
        PushState();
        item->DrawItemColumn(this, cell, column, complete);
        PopState();
        if (column == fExpanderColumn && fHierarchical && item->IsSuperItem())
            DrawExpander(item, cell);
        view->paintClip = paintClip;
    };
    for (int32 number : fDisplayOrder) {
        BRect columnFrame = fColumnFrames[static_cast<size_t>(number)];
        if (!columnFrame.IsValid())
            continue;
        drawCell(BRect(columnFrame.left, frame.top, columnFrame.right, frame.bottom), number);
    }
    // The strip right of the last column, drawn as column -1.
    float right = std::max(frame.right, Bounds().right);
    if (fDataWidth <= right)
        drawCell(BRect(fDataWidth, frame.top, right, frame.bottom), -1);
}

BRect ColumnListView::ColumnFrame(int32 column) const
{
    // Gives the column's horizontal span across the view's full height. A hidden or out-of-range
    // column gives an invalid rect.
    if (column < 0 || column >= static_cast<int32>(fColumnFrames.size()))
        return BRect();
    BRect frame = fColumnFrames[static_cast<size_t>(column)];
    if (!frame.IsValid())
        return frame;
    BRect bounds = Bounds();
    return BRect(frame.left, bounds.top, frame.right, bounds.bottom);
}

void ColumnListView::CollectItems(std::vector<BListItem*>& items) const
{
    // Collects the shown rows in order; fTotal is an upper bound for the reservation.
    items.reserve(static_cast<size_t>(fTotal));
    // Depth first, into the sub-rows of expanded rows only.
    for (CLVListItem* item = fFirstRoot; item != nullptr;
         item = NextInOutline(item, item->IsExpanded()))
        items.push_back(item);
}

// Private -------------------------------------------------------------------------------

CLVListItem* ColumnListView::NextInOutline(
    const CLVListItem* item, bool descend, const CLVListItem* top)
{
    // Returns the depth-first successor: the first child when descending, else the next sibling,
    // else the next sibling of the nearest ancestor that has one. top limits the walk to its own
    // subtree. For example, with A's only child C, NextInOutline(C, true, A) climbs to A and
    // returns null, where no top would give A's next sibling.
    if (descend && item->fFirstChild != nullptr)
        return item->fFirstChild;
    while (item != top && item->fNext == nullptr)
        item = item->fSuper;
    return item == nullptr || item == top ? nullptr : item->fNext;
}

void ColumnListView::Link(CLVListItem* item, CLVListItem* super, CLVListItem* before)
{
    // Inserts before `before`, or last in the group when it is null; before must be a child of
    // super. The references let the same steps update either a parent's ends or the roots. The
    // item's own sub-rows come with it, so its subtree size is added to every ancestor and to the
    // total.
    CLVListItem*& first = super != nullptr ? super->fFirstChild : fFirstRoot;
    CLVListItem*& last = super != nullptr ? super->fLastChild : fLastRoot;
    item->fSuper = super;
    item->fNext = before;
    item->fPrevious = before != nullptr ? before->fPrevious : last;
    if (item->fPrevious != nullptr)
        item->fPrevious->fNext = item;
    else
        first = item;
    if (before != nullptr)
        before->fPrevious = item;
    else
        last = item;
    int32 added = 1 + item->fDescendants;
    for (CLVListItem* ancestor = super; ancestor != nullptr; ancestor = ancestor->fSuper)
        ancestor->fDescendants += added;
    fTotal += added;
}

void ColumnListView::Unlink(CLVListItem* item)
{
    // Undoes Link. The item keeps its own sub-rows and its owner; Dissolve clears those.
    CLVListItem* super = item->fSuper;
    CLVListItem*& first = super != nullptr ? super->fFirstChild : fFirstRoot;
    CLVListItem*& last = super != nullptr ? super->fLastChild : fLastRoot;
    if (item->fPrevious != nullptr)
        item->fPrevious->fNext = item->fNext;
    else
        first = item->fNext;
    if (item->fNext != nullptr)
        item->fNext->fPrevious = item->fPrevious;
    else
        last = item->fPrevious;
    int32 removed = 1 + item->fDescendants;
    for (CLVListItem* ancestor = super; ancestor != nullptr; ancestor = ancestor->fSuper)
        ancestor->fDescendants -= removed;
    fTotal -= removed;
    item->fSuper = nullptr;
    item->fPrevious = nullptr;
    item->fNext = nullptr;
}

void ColumnListView::Adopt(CLVListItem* item)
{
    // A row is measured only once there is a window; AttachedToWindow measures every row later.
    item->fOwner = this;
    if (Window() != nullptr)
        item->Update(this, &fRowFont);
}

bool ColumnListView::Dissolve(CLVListItem* item)
{
    // Returns whether any row left the selection. Each row is cleared completely, so it can be
    // added to a list again.
    auto clear = [this](CLVListItem* row) {
        const bool deselected = DeselectItem(row);
        row->fOwner = nullptr;
        row->fSuper = nullptr;
        row->fPrevious = nullptr;
        row->fNext = nullptr;
        row->fFirstChild = nullptr;
        row->fLastChild = nullptr;
        row->fDescendants = 0;
        row->fFullIndex = -1;
        return deselected;
    };
    // Most rows have no sub-rows: no list to collect them in.
    if (item->fFirstChild == nullptr)
        return clear(item);
    // Collect first: clearing the links as we go would lose the way.
    std::vector<CLVListItem*> rows { item };
    // Breadth first: rows grows while it is read, and each parent's children are appended after
    // it.
    for (size_t index = 0; index < rows.size(); index++) {
        for (CLVListItem* child = rows[index]->fFirstChild; child != nullptr; child = child->fNext)
            rows.push_back(child);
    }
    bool deselected = false;
    for (CLVListItem* row : rows)
        deselected |= clear(row);
    return deselected;
}

bool ColumnListView::IsShownRow(const CLVListItem* item) const
{
    // A row is shown when every ancestor is expanded; its own state does not matter, so a root is
    // always shown.
    for (const CLVListItem* super = item->fSuper; super != nullptr; super = super->fSuper) {
        if (!super->IsExpanded())
            return false;
    }
    return true;
}

void ColumnListView::RowsChanged()
{
    // Many changes in a row cost one rebuild of the shown rows, when they are next read.
    if (!ItemsStale())
        ItemsChanged();
}

void ColumnListView::RebuildFullList() const
{
    // Stores every row, hidden ones included, in depth-first order, with each row's position, and
    // resets the work count.
    fFullList.clear();
    fFullList.reserve(static_cast<size_t>(fTotal));
    for (CLVListItem* item = fFirstRoot; item != nullptr; item = NextInOutline(item, true)) {
        item->fFullIndex = static_cast<int32>(fFullList.size());
        fFullList.push_back(item);
    }
    fFullListValid = true;
    fStaleWork = 0;
}

void ColumnListView::SortGroup(CLVListItem* super)
{
    // The references let the new order be written back to a parent's ends or to the roots. With no
    // rows or one row there is nothing to sort.
    CLVListItem*& first = super != nullptr ? super->fFirstChild : fFirstRoot;
    CLVListItem*& last = super != nullptr ? super->fLastChild : fLastRoot;
    if (first == nullptr || first == last)
        return;
    std::vector<CLVListItem*> rows;
    for (CLVListItem* row = first; row != nullptr; row = row->fNext)
        rows.push_back(row);
    // Only keys whose column mode is not NoSort take part, each with whether it is descending.
    std::vector<std::pair<int32, bool>> keys;
    for (int32 key : fSortKeys) {
        CLVSortMode mode = fColumns[static_cast<size_t>(key)]->fSortMode;
        if (mode != NoSort)
            keys.emplace_back(key, mode == Descending);
    }
    // Which keys' cells each row has empty, asked once per row rather than at every
    // comparison: a long list is sorted with a million of them. With a key function, the
    // first key's order is read once per row too.
    constexpr size_t kMaskedKeys = 32;
    // The empty mask covers the first 32 keys; for later keys, isEmpty is asked at each
    // comparison.
    struct Entry {
        CLVListItem* row;
        uint32 empty;
        CLVSortKey first;
        // The first key's text as strcasecmp sees it (each byte through tolower), its
        // first 16 bytes packed so that comparing the numbers orders them as the bytes:
        // most comparisons end here without reaching into the row.
        uint64 folded[2];
    };
    // Example: "Ab" packs as 0x6162000000000000 and "abc" as 0x6162630000000000. The first number
    // is smaller, as strcasecmp would say. Bytes go in high-first and are unsigned, so numeric
    // order matches byte order.
    auto fold = [](Entry& entry) {
        entry.folded[0] = entry.folded[1] = 0;
        const char* text = entry.first.text;
        if (text == nullptr)
            return;
        for (size_t index = 0; index < 16 && text[index] != '\0'; index++) {
            const auto byte = static_cast<uint64>(
                static_cast<unsigned char>(tolower(static_cast<unsigned char>(text[index]))));
            entry.folded[index / 8] |= byte << (8 * (7 - index % 8));
        }
    };
    // Compares the first key's texts like strcasecmp, the packed bytes first.
    auto compareTexts = [](const Entry& a, const Entry& b) {
        // If all 16 bytes are equal and b's sixteenth byte is zero, b ended within them. a then
        // ended at the same place, so the texts are equal. Otherwise both texts run to at least 16
        // bytes, and strcasecmp decides on the whole texts.
        for (size_t half = 0; half < 2; half++) {
            if (a.folded[half] != b.folded[half])
                return a.folded[half] < b.folded[half] ? -1 : 1;
        }
        // The same 16 bytes: equal if they hold the end of the texts, else the rest decides.
        if ((b.folded[1] & 0xff) == 0)
            return 0;
        return strcasecmp(a.first.text, b.first.text);
    };
    // The key function is used only for the first active key, and only when there is one.
    CLVSortKeyFuncPtr sortKeyOf = keys.empty() ? nullptr : fSortKeyOf;
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (CLVListItem* row : rows) {
        // For the first key, the key function fills entry.first, and a false return counts as
        // empty. Other keys ask isEmpty, and count as non-empty when there is none.
        Entry entry { row, 0, {}, {} };
        for (size_t index = 0; index < std::min(keys.size(), kMaskedKeys); index++) {
            const bool empty = index == 0 && sortKeyOf != nullptr
                ? !sortKeyOf(row, keys[0].first, &entry.first)
                : fIsEmpty != nullptr && fIsEmpty(row, keys[index].first);
            if (empty)
                entry.empty |= uint32(1) << index;
        }
        fold(entry);
        entries.push_back(entry);
    }
    CLVCompareFuncPtr compare = fCompare;
    CLVEmptyFuncPtr isEmpty = fIsEmpty;
    // A stable sort keeps rows that tie on every key in their previous order. A row with an empty
    // cell comes before a row without one, whatever the direction. Two empty cells pass to the
    // next key. Otherwise the prepared number, then the texts when both are present, or else the
    // compare function, give the result, and descending reverses it.
    std::stable_sort(entries.begin(), entries.end(),
        [&keys, compare, isEmpty, sortKeyOf, &compareTexts](const Entry& a, const Entry& b) {
            for (size_t index = 0; index < keys.size(); index++) {
                const auto& [key, descending] = keys[index];
                const bool prepared = index == 0 && sortKeyOf != nullptr;
                if (prepared || isEmpty != nullptr) {
                    const bool emptyA
                        = index < kMaskedKeys ? (a.empty >> index & 1) != 0 : isEmpty(a.row, key);
                    const bool emptyB
                        = index < kMaskedKeys ? (b.empty >> index & 1) != 0 : isEmpty(b.row, key);
                    if (emptyA != emptyB)
                        return emptyA;
                    if (emptyA)
                        continue;
                }
                int result = 0;
                if (prepared) {
                    if (a.first.number != b.first.number)
                        result = a.first.number < b.first.number ? -1 : 1;
                    else if (a.first.text != nullptr && b.first.text != nullptr)
                        result = compareTexts(a, b);
                } else if (compare != nullptr) {
                    result = compare(a.row, b.row, key);
                }
                if (result != 0)
                    return descending ? result > 0 : result < 0;
            }
            return false;
        });
    // Relinks the group in sorted order. previous is non-null at the end because the group has at
    // least two rows.
    for (size_t index = 0; index < entries.size(); index++)
        rows[index] = entries[index].row;
    CLVListItem* previous = nullptr;
    for (CLVListItem* row : rows) {
        row->fPrevious = previous;
        if (previous != nullptr)
            previous->fNext = row;
        previous = row;
    }
    previous->fNext = nullptr;
    first = rows.front();
    last = rows.back();
}

void ColumnListView::DrawExpander(CLVListItem* item, BRect cell)
{
    // Example: a cell 20 pixels wide (Width 19) puts x at left + 10. An expanded row's triangle
    // points down, 8 pixels wide and 4 high; a collapsed row's points right.
    float x = cell.left + std::floor((cell.Width() + 1) / 2);
    float y = cell.top + std::floor((cell.Height() + 1) / 2);
    SetDrawingMode(B_OP_COPY);
    SetHighColor(kExpanderColor);
    if (item->IsExpanded())
        FillTriangle(BPoint(x - 4, y - 2), BPoint(x + 4, y - 2), BPoint(x, y + 2));
    else
        FillTriangle(BPoint(x - 2, y - 4), BPoint(x - 2, y + 4), BPoint(x + 2, y));
}

CLVListItem* ColumnListView::SelectedRow() const
{
    // The first selected shown row.
    return static_cast<CLVListItem*>(ItemAt(CurrentSelection()));
}
