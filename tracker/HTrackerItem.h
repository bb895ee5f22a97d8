// HTrackerItem: one row of the server list, either a tracker, which the user opens to query
// it, or a server under its tracker. The row's cells are its data. A tracker row owns its
// current query; a server row names its tracker row without owning it.
//
// A list holds tens of thousands of server rows, made on the window's thread as records
// come: a row keeps its five texts in one block of its own and draws its icon from the
// program's shared picture, so making it costs two allocations. A server row's texts never
// change once it is made, so the watcher may read them while the window draws.
#pragma once

#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <SupportDefs.h>

#include <memory>

class HTrackerConnection;

// A port text read as a decimal number (leading blanks and a sign allowed, reading stops at
// the first other character, 0 without digits), of which the low 16 bits are kept. The one
// reading of a port from text, for rows, bookmarks and drags alike.
[[nodiscard]] uint16 PortFromText(const char* text);

class HTrackerItem : public CLVEasyItem {
public:
    // The list's columns.
    enum {
        kIconColumn = 1,
        kNameColumn = 2,
        kAddressColumn = 3,
        kPortColumn = 4,
        kUsersColumn = 5,
        kDescriptionColumn = 6,
    };

    HTrackerItem(const char* name, const char* address, uint16 port, uint16 users, const char* desc,
        bool isTracker, HTrackerItem* parent);
    // Destroys the query, which waits until its thread has ended (its connection is shut
    // down first, so that is prompt).
    ~HTrackerItem() override;

    // The text of a Name, Address, Port, Users or Description cell; null when it is empty,
    // and for the icon's column.
    const char* GetColumnContentText(int column) const override;
    // Puts text in a Name, Address, Port, Users or Description cell (truncate and
    // rightJustify do not apply: the row never truncates); on the window's thread, and
    // for a server row only while the watcher cannot meet it. The Users column still sorts
    // by the count the row was made with. Other columns are the easy row's.
    void SetColumnContent(
        int column, const char* text, bool truncate = false, bool rightJustify = false) override;
    using CLVEasyItem::SetColumnContent;
    // The row's icon, in the icon's column; null elsewhere.
    const BBitmap* GetColumnContentBitmap(int column) const override;

    // Draws the cell, then a light grey line along its top and bottom edges (not under the
    // expander).
    void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) override;

    // Starts a query of this row's tracker, ending the one before first.
    void Search();
    // Stops the query and lets go of it; it is released off this thread once its thread
    // has ended.
    void StopSearch();

    // The item as a row of the server list when it is exactly an HTrackerItem, else null: a
    // type check without a walk of the class tree, for loops over every row.
    static HTrackerItem* From(BListItem* item);
    static const HTrackerItem* From(const BListItem* item);

    // The port the row's Port cell holds, read by PortFromText.
    uint16 Port() const;

    // The cell's text; "" for an empty cell or one that holds a picture. Every reader of a
    // row's data goes through here.
    const char* CellText(int column) const;

    // Users sort by number, every other column by text without regard to case. An empty
    // cell sorts before every cell that holds something, and equal to another empty one,
    // so the order is a strict weak ordering whatever the rows hold. A row that is no
    // HTrackerItem compares equal.
    static int CompareItems(const CLVListItem* a, const CLVListItem* b, int32 key);
    // The same for two rows known to be HTrackerItems, as the server list holds them.
    static int CompareRows(const HTrackerItem& a, const HTrackerItem& b, int32 key);
    // Whether the row's cell in column key is empty; for the list, which keeps empty cells
    // first whichever way a column is sorted. Null or no HTrackerItem: false.
    static bool IsEmptyCell(const CLVListItem* row, int32 key);
    // The row's order under key, as CompareRows and IsEmptyCell judge it, for a list that
    // reads it once per sort (ColumnListView::SetSortKeyFunction). The row must be an
    // HTrackerItem.
    static bool SortKeyOfRow(const CLVListItem* row, int32 key, CLVSortKey* sortKey);

    // Whether the name or the description holds keyword, comparing ASCII letters without
    // regard to case; an empty keyword is held by every row. The one rule of the filter
    // and of Find.
    bool Matches(const char* keyword, size_t keywordLength) const;

    // A tracker row tells how its last query ended: the Users cell the servers it sent
    // (empty when no reply came), the Description cell what went wrong ("no servers",
    // "connection refused", "timed out", "closed early", "could not connect"; empty when
    // every server came or the query was stopped). outcome is one of TrackerMessages.h.
    void SetQueryOutcome(int32 outcome, int32 servers);
    // Empties both cells again, as a query starts.
    void ClearQueryOutcome();

    bool IsTracker() const { return fIsTracker; }
    bool IsQueued() const { return fQueued; }
    void SetQueued(bool queued) { fQueued = queued; }
    HTrackerItem* Parent() const { return fParent; }
    HTrackerConnection* Query() const { return fQuery; }

private:
    static constexpr int kTextCells = kDescriptionColumn - kNameColumn + 1;

    // The cell's text, or null when it is empty or no text column.
    const char* TextOrNull(int column) const;
    // Makes the block of texts anew, with text in column's cell.
    void SetText(int column, const char* text);
    // Makes the block from the texts of the five text cells, in column order (null: empty).
    void SetTexts(const char* const (&texts)[kTextCells]);

    // The texts of the Name to Description cells, one after the other, each ending in a
    // NUL; fTextAt tells where each starts.
    std::unique_ptr<char[]> fTexts;
    uint32 fTextAt[kTextCells] = {};
    bool fIsTracker;
    // The user count as a number, for sorting; the Users cell holds it as text.
    uint16 fUsers;
    bool fQueued = false;
    HTrackerItem* fParent;
    HTrackerConnection* fQuery = nullptr;
};
