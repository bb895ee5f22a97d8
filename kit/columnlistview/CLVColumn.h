// CLVColumn: one column of a ColumnListView: its header label, width, minimum width and
// flags. A list owns the columns added to it and numbers them from 0 in the order added;
// moving a column changes where it shows, not its number.
#pragma once

#include <SupportDefs.h>

#include <string>

class ColumnListView;

// Column flags.
enum : uint32 {
    // Clicking the header makes the column the sort key.
    CLV_SORT_KEYABLE = 0x00000001,
    // The user cannot drag the column to another place.
    CLV_NOT_MOVABLE = 0x00000002,
    // The user cannot drag the column's edge.
    CLV_NOT_RESIZABLE = 0x00000004,
    // The column stays before every column without this flag.
    CLV_LOCK_AT_BEGINNING = 0x00000008,
    // The column stays after every column without this flag.
    CLV_LOCK_AT_END = 0x00000010,
    // The column is neither drawn nor given room.
    CLV_HIDDEN = 0x00000020,
    // The header draws this column and the next one as one cell.
    CLV_MERGE_WITH_RIGHT = 0x00000040,
    // The outline's expanders: no label, 20 wide, not resizable, merged with the next.
    CLV_EXPANDER = 0x00000100,
    // A drag on an edge of this column, which it cannot take, resizes the next resizable
    // column to its right instead.
    CLV_PUSH_PASS = 0x00000200,
};

enum CLVSortMode {
    Ascending = 0,
    Descending = 1,
    NoSort = 2
};

class CLVColumn {
public:
    // label may be null (no label). An expander column ignores label, width and the
    // resizing and merging flags.
    CLVColumn(const char* label, float width = 20, uint32 flags = 0, float minWidth = 20);
    virtual ~CLVColumn();

    CLVColumn(const CLVColumn&) = delete;
    CLVColumn& operator=(const CLVColumn&) = delete;

    float Width() const { return fWidth; }
    // Clamped to the minimum width; redraws the list the column belongs to.
    virtual void SetWidth(float width);
    float MinWidth() const { return fMinWidth; }
    // Null when the column has no label.
    const char* GetLabel() const { return fHasLabel ? fLabel.c_str() : nullptr; }
    uint32 Flags() const { return fFlags; }
    bool IsShown() const { return (fFlags & CLV_HIDDEN) == 0; }
    virtual void SetShown(bool shown);
    CLVSortMode SortMode() const { return fSortMode; }
    // The list the column was added to, or null.
    ColumnListView* GetParent() const { return fParent; }

private:
    friend class ColumnListView;

    std::string fLabel;
    bool fHasLabel = false;
    float fWidth;
    float fMinWidth;
    uint32 fFlags;
    CLVSortMode fSortMode = Ascending;
    ColumnListView* fParent = nullptr;
};
