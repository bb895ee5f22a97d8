// CLVListItem: a row of a ColumnListView, drawn one cell at a time. A row with the
// super-item flag shows an expander, with which the user shows and hides its sub-rows.
// The list links its rows into its outline but owns none of them.
#pragma once

#include <ListItem.h>

class ColumnListView;

class CLVListItem : public BListItem {
public:
    CLVListItem(
        uint32 level = 0, bool superItem = false, bool expanded = false, float minHeight = 0);
    ~CLVListItem() override;

    // Draws one cell: column is the column's number, or -1 for the strip right of the
    // last column. rect is the cell in the owner's coordinates, and drawing is clipped
    // to it.
    virtual void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) = 0;
    // The row's height: the font's line height, at least the minimum height.
    void Update(BView* owner, const BFont* font) override;
    // Draws every cell of the row, as the list does.
    void DrawItem(BView* owner, BRect frame, bool complete = false) override;

    bool IsSuperItem() const { return fSuperItem; }
    void SetSuperItem(bool superItem) { fSuperItem = superItem; }
    float MinHeight() const { return fMinHeight; }
    // The row this one stands under, or null for a top-level row or one not in a list.
    CLVListItem* SuperItem() const { return fSuper; }

private:
    friend class ColumnListView;

    bool fSuperItem;
    float fMinHeight;

    // The outline, kept by the list the row is in.
    ColumnListView* fOwner = nullptr;
    CLVListItem* fSuper = nullptr;
    CLVListItem* fPrevious = nullptr;
    CLVListItem* fNext = nullptr;
    CLVListItem* fFirstChild = nullptr;
    CLVListItem* fLastChild = nullptr;
    // Rows under this one, at every depth.
    int32 fDescendants = 0;
    // Where the full list last had the row.
    int32 fFullIndex = -1;
};
