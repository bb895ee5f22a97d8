// BListView: a scrolling column of BListItems the user selects with the mouse and the
// keyboard. The list does not own its items: whoever adds an item deletes it after taking
// it out. Selecting sends the selection message and calls SelectionChanged; a double click
// or Enter sends the invocation message. Rows may differ in height; only the rows in the
// update rectangle are drawn, so long lists stay quick.
#pragma once

#include <Invoker.h>
#include <ListItem.h>
#include <View.h>

#include <string>
#include <vector>

class BList;
class BScrollBar;

namespace kit_private {
class GuiTimer;
}

enum list_view_type {
    B_SINGLE_SELECTION_LIST = 0,
    B_MULTIPLE_SELECTION_LIST = 1
};

class BListView : public BView, public BInvoker {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BListView() override;

    void MessageReceived(BMessage* message) override;
    // Aims at the window when no target was set, and measures the items for the font.
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    // Selects the row under the pointer (Shift extends and Command toggles in a multiple
    // selection list), invokes on a double click of a selected row, and follows the
    // pointer while the button is down: InitiateDrag first, and when it declines, the
    // selection moves with the pointer and the list scrolls when the pointer leaves it.
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    // Up and down arrows, Home, End, Page Up and Page Down move the selection and keep it
    // in view; Enter invokes.
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float newWidth, float newHeight) override;
    // Keeps the scroll position inside the rows and tells the scroll bars.
    void ScrollTo(BPoint where) override;
    using BView::ScrollTo;

    // Items, by the index of the rows shown. An item belongs to one list at a time.
    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 index);
    virtual bool AddList(BList* list);
    virtual bool AddList(BList* list, int32 index);
    virtual bool RemoveItem(BListItem* item);
    virtual BListItem* RemoveItem(int32 index);
    virtual bool RemoveItems(int32 index, int32 count);
    virtual void MakeEmpty();

    int32 CountItems() const;
    BListItem* ItemAt(int32 index) const;
    BListItem* FirstItem() const;
    BListItem* LastItem() const;
    bool HasItem(const BListItem* item) const;
    bool IsEmpty() const;
    int32 IndexOf(const BListItem* item) const;
    // The row at point (view coordinates), or -1.
    int32 IndexOf(BPoint point) const;
    // The row's rectangle in view coordinates, as wide as the view; an invalid rect for a
    // bad index.
    BRect ItemFrame(int32 index) const;
    void InvalidateItem(int32 index);
    // Scrolls just enough to bring the first selected row into view.
    void ScrollToSelection();
    // Sorts the rows with compare, which gets pointers to BListItem pointers.
    void SortItems(int (*compare)(const void*, const void*));

    virtual void SetListType(list_view_type type);
    list_view_type ListType() const { return fListType; }
    // Each change of the selection sends the selection message and calls
    // SelectionChanged, whether the user or the program made it.
    void Select(int32 index, bool extend = false);
    void Select(int32 from, int32 to, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    void DeselectExcept(int32 from, int32 to);
    bool IsItemSelected(int32 index) const;
    // The index of the nth selected row, or -1.
    int32 CurrentSelection(int32 n = 0) const;

    // The list owns both messages.
    virtual void SetSelectionMessage(BMessage* message);
    BMessage* SelectionMessage() const { return fSelectionMessage; }
    uint32 SelectionCommand() const;
    virtual void SetInvocationMessage(BMessage* message);
    BMessage* InvocationMessage() const { return Message(); }
    uint32 InvocationCommand() const { return Command(); }
    // Sends a copy of message (the invocation message when null) with "when", "source"
    // and one "index" for each selected row.
    status_t Invoke(BMessage* message = nullptr) override;

    virtual void SelectionChanged();
    // Called when the user moves the pointer with the button down after pressing on row
    // index; wasSelected tells whether the row was selected before the press. Return true
    // when a drag started.
    virtual bool InitiateDrag(BPoint where, int32 index, bool wasSelected);

    // Kit-private: sets the scroll bars' ranges and proportions from the rows and the
    // view's size.
    void UpdateScrollBars();

    // Kit-private, for screen readers, with the kit lock held: the columns the rows show
    // (none for a plain list), a column's name, the text of a row's cell (column 0 for a
    // plain list), and whether a row can open (and is open).
    virtual int32 AccessibleColumnCount() const { return 0; }
    virtual std::string AccessibleColumnName(int32 column) const;
    virtual std::string AccessibleCellText(int32 index, int32 column) const;
    virtual bool AccessibleRowExpandable(int32 index, bool* expanded) const;
    // Opens or closes a row that can, as a click on its expander does.
    virtual void AccessibleSetRowExpanded(int32 index, bool expanded);

protected:
    // Kit-private, for lists that keep their rows elsewhere (the column list's outline):
    // ItemsChanged marks the rows stale, and every reader then asks CollectItems for them
    // again. Selection lives in the items, so it survives.
    void ItemsChanged();
    virtual void CollectItems(std::vector<BListItem*>& items) const;
    bool CollectsItems() const { return fCollects; }
    void SetCollectsItems(bool collects) { fCollects = collects; }
    // Measures item for the list's font.
    void UpdateItem(BListItem* item);
    // The width the horizontal scroll bar covers; the view's width by default.
    virtual float DataWidth() const;
    // The height of all rows.
    float DataHeight() const;
    // Whether a change of the selection was made; calls the hooks when it was.
    void NotifySelection(bool changed);
    // Deselects item (which may be hidden) without notifying.
    bool DeselectItem(BListItem* item);
    bool ItemsStale() const { return fStale; }
    // Redraws the list and updates the scroll bars once the current message is handled.
    void Refresh();

private:
    void Sync() const;
    void SyncTops() const;
    void SyncSelection() const;
    void Inserted(int32 index, int32 count);
    void Removed();
    bool SelectOne(int32 index, bool extend);
    void StopTracking();
    void AutoScroll();
    void MoveSelectionTo(int32 index, bool extend);

    mutable std::vector<BListItem*> fItems;
    // Top of each row and, at the end, the bottom of the last one plus one.
    mutable std::vector<float> fTops;
    mutable bool fTopsValid = false;
    mutable bool fStale = false;
    mutable bool fSelectionValid = false;
    mutable int32 fFirstSelected = -1;
    mutable int32 fLastSelected = -1;
    bool fCollects = false;
    bool fScrollBarsPending = false;
    list_view_type fListType;
    BMessage* fSelectionMessage = nullptr;
    int32 fAnchor = -1;

    // Pointer tracking while the button is down.
    bool fTracking = false;
    bool fDragTried = false;
    int32 fTrackIndex = -1;
    bool fTrackWasSelected = false;
    BPoint fTrackStart;
    BPoint fTrackPoint;
    kit_private::GuiTimer* fAutoScroll = nullptr;
};
