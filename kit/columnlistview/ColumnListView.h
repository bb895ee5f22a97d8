// ColumnListView: a list of rows in columns, under a header the user clicks to sort and
// drags to resize and move columns, with an outline of rows under rows. The full list
// holds every row in outline order, sub-rows right after their parent; BListView's
// CountItems, ItemAt, IndexOf and CurrentSelection see the shown rows only (those whose
// parents are all expanded). The list owns its columns, never its rows. It lives in a
// CLVContainerView, made by the constructor, which holds the header and the scroll bars
// and which the caller adds to the window. Every operation needs the window locked.
#pragma once

#include <CLVColumn.h>
#include <CLVListItem.h>
#include <ListView.h>

#include <vector>

class CLVColumnLabelView;
class CLVContainerView;

using CLVCompareFuncPtr = int (*)(const CLVListItem* a, const CLVListItem* b, int32 sortKey);
using CLVEmptyFuncPtr = bool (*)(const CLVListItem* item, int32 column);

// What a row is ordered by under one key, read once per sort: the number first, then the
// text, compared without regard to case. A null text is equal to every other.
struct CLVSortKey {
    int64 number = 0;
    const char* text = nullptr;
};
// Fills key for the row's cell in column; false when the cell is empty.
using CLVSortKeyFuncPtr = bool (*)(const CLVListItem* item, int32 column, CLVSortKey* key);

class ColumnListView : public BListView {
public:
    // frame is the rows' area in the parent's coordinates; the container grows it by the
    // scroll bars and the border, and the header takes the top of it.
    ColumnListView(BRect frame, CLVContainerView** containerView, const char* name = nullptr,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
        list_view_type type = B_SINGLE_SELECTION_LIST, bool hierarchical = false,
        bool horizontal = true, bool vertical = true, bool scrollViewCorner = true,
        border_style border = B_NO_BORDER, const BFont* labelFont = be_plain_font);
    ~ColumnListView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    // A press on a super-item's expander opens or closes it; anything else selects.
    void MouseDown(BPoint where) override;
    // The right arrow opens the selected row, the left arrow closes it or goes to its
    // parent; the other keys move the selection as in any list.
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Screen readers see the shown columns in their display order, named by their labels,
    // and the texts of easy items' cells.
    int32 AccessibleColumnCount() const override;
    std::string AccessibleColumnName(int32 column) const override;
    std::string AccessibleCellText(int32 index, int32 column) const override;
    bool AccessibleRowExpandable(int32 index, bool* expanded) const override;
    void AccessibleSetRowExpanded(int32 index, bool expanded) override;
    void ScrollTo(BPoint where) override;
    using BView::ScrollTo;

    // Columns, numbered in the order added; the list owns them.
    virtual bool AddColumn(CLVColumn* column);
    // Hands the column back to the caller.
    virtual bool RemoveColumn(CLVColumn* column);
    int32 CountColumns() const { return static_cast<int32>(fColumns.size()); }
    CLVColumn* ColumnAt(int32 index) const;
    int32 IndexOfColumn(const CLVColumn* column) const;
    // The column numbers from left to right; order holds CountColumns() numbers.
    bool SetDisplayOrder(const int32* order);
    void GetDisplayOrder(int32* order) const;
    // Hooks for the user's moving and resizing of columns.
    virtual void DisplayOrderChanged(const int32* order);
    virtual void ColumnWidthChanged(int32 index, float newWidth);

    // Sorting: the function gets two rows and a key column and answers by its sign.
    void SetSortFunction(CLVCompareFuncPtr compare);
    // Optional: tells which rows have nothing in a column. Such rows go before the others
    // whichever way the column is sorted, and are equal among themselves under that key.
    void SetEmptyCellFunction(CLVEmptyFuncPtr isEmpty) { fIsEmpty = isEmpty; }
    // Optional, for long lists: the order under the first key comes from each row's key,
    // read once per sort instead of at every comparison (and its emptiness with it); the
    // sort function then decides only the further keys. It must order rows as the sort
    // function does.
    void SetSortKeyFunction(CLVSortKeyFuncPtr sortKey) { fSortKeyOf = sortKey; }
    // Makes column the only sort key (a negative column leaves none).
    void SetSortKey(int32 column);
    // Adds a further key, used when the keys before it find two rows equal.
    void AddSortKey(int32 column);
    void SetSortMode(int32 column, CLVSortMode mode);
    // Fills keys and modes (room for CountColumns() each, or null) and returns the count.
    int32 GetSorting(int32* keys, CLVSortMode* modes) const;
    // Sorts each parent's sub-rows among themselves, and the top-level rows. Rows that
    // compare equal keep their order.
    void SortItems();

    // Called when the user opens or closes a row; the default shows or hides its sub-rows.
    // A collapsed row keeps its sub-rows, hidden, and hidden rows are deselected.
    virtual void Expand(CLVListItem* item);
    virtual void Collapse(CLVListItem* item);
    bool IsExpanded(int32 fullListIndex) const;

    // Appends at the end of the full list; in a hierarchical list an item of a deeper
    // level goes under the last row of the level above it. Refuses a row in a list.
    bool AddItem(BListItem* item) override;
    // Puts item where the row at fullListIndex is, as its sibling.
    bool AddItem(BListItem* item, int32 fullListIndex) override;
    bool AddList(BList* list) override;
    bool AddList(BList* list, int32 fullListIndex) override;
    // Puts item after superItem's last sub-row, one level deeper; refuses a parent that is
    // not in this list.
    bool AddUnder(BListItem* item, BListItem* superItem);
    // Take a row and its sub-rows out of the list; nothing is deleted.
    bool RemoveItem(BListItem* item) override;
    // Takes every row under superItem, at any depth, out of the list at once; nothing is
    // deleted. False for a row that is not in this list.
    bool RemoveSubitems(BListItem* superItem);
    BListItem* RemoveItem(int32 fullListIndex) override;
    bool RemoveItems(int32 fullListIndex, int32 count) override;
    void MakeEmpty() override;

    int32 FullListCountItems() const { return fTotal; }
    CLVListItem* FullListItemAt(int32 fullListIndex) const;
    int32 FullListIndexOf(const BListItem* item) const;
    // The rows under item, at every depth.
    int32 FullListNumberOfSubitems(const BListItem* item) const;
    bool FullListHasItem(const BListItem* item) const;
    int32 FullListCurrentSelection(int32 n = 0) const;
    CLVListItem* Superitem(const BListItem* item) const;

    CLVContainerView* Container() const { return fContainer; }

    // Kit-private.
    void ColumnsChanged();
    void HeaderClicked(int32 column);
    float FontLineHeight() const { return fLineHeight; }
    void DrawRow(CLVListItem* item, BRect frame, bool complete);
    // A column's left and right edges in the list's coordinates (hidden: invalid).
    BRect ColumnFrame(int32 column) const;
    const std::vector<int32>& DisplayOrder() const { return fDisplayOrder; }
    float ColumnsWidth() const { return fDataWidth; }
    void LayoutChanged() { UpdateScrollBars(); }
    void LabelsDeleted() { fLabels = nullptr; }

protected:
    void CollectItems(std::vector<BListItem*>& items) const override;
    float DataWidth() const override { return fDataWidth; }

private:
    // The row after item in outline order: its first sub-row when descend says to go into
    // them, else the next sibling of item or of its nearest ancestor that has one. The walk
    // ends (null) after the last row, or on leaving top's sub-rows when top is given.
    static CLVListItem* NextInOutline(
        const CLVListItem* item, bool descend, const CLVListItem* top = nullptr);
    void Link(CLVListItem* item, CLVListItem* super, CLVListItem* before);
    void Unlink(CLVListItem* item);
    void Adopt(CLVListItem* item);
    // Takes item's subtree out of the outline; true when a row of it was selected.
    bool Dissolve(CLVListItem* item);
    bool IsShownRow(const CLVListItem* item) const;
    void RowsChanged();
    void RebuildFullList() const;
    void SortGroup(CLVListItem* super);
    void DrawExpander(CLVListItem* item, BRect cell);
    CLVListItem* SelectedRow() const;

    CLVContainerView* fContainer = nullptr;
    CLVColumnLabelView* fLabels = nullptr;
    std::vector<CLVColumn*> fColumns;
    std::vector<int32> fDisplayOrder;
    std::vector<BRect> fColumnFrames;
    float fDataWidth = 0;
    int32 fExpanderColumn = -1;
    bool fHierarchical;

    CLVCompareFuncPtr fCompare = nullptr;
    CLVEmptyFuncPtr fIsEmpty = nullptr;
    CLVSortKeyFuncPtr fSortKeyOf = nullptr;
    std::vector<int32> fSortKeys;

    // The outline: top-level rows, linked; each row links its sub-rows.
    CLVListItem* fFirstRoot = nullptr;
    CLVListItem* fLastRoot = nullptr;
    int32 fTotal = 0;
    // The full list in outline order, rebuilt when asked for after a change. Until then
    // the outline answers by walking, and enough walking pays for a rebuild.
    mutable std::vector<CLVListItem*> fFullList;
    mutable bool fFullListValid = true;
    mutable int64 fStaleWork = 0;

    BFont fRowFont;
    float fLineHeight = 0;
    BRect fUpdateRect;
};
