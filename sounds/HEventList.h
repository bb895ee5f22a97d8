// HEventList: the list of Chimeleaf's window that shows every sound event of the registry,
// one HEventItem each, sorted by event name. It owns its rows, tells the window which event
// is selected ('SCAG'), and offers a pop-up menu on the secondary button with "Open With…"
// (the applications for the selected sound file's type) and "Remove Event".
#pragma once

#include <ColumnListView.h>
#include <List.h>
#include <SupportDefs.h>

class BPopUpMenu;
class HEventItem;

class HEventList final : public ColumnListView {
public:
    // The caller adds the container, not the list, to its window.
    HEventList(BRect frame, CLVContainerView** container, const char* name);
    // Rows still in the list are not destroyed: RemoveAll does that.
    ~HEventList() override;

    // The secondary button selects the row under the pointer and opens the pop-up menu;
    // every other press is the list's own.
    void MouseDown(BPoint where) override;
    // Posts 'SCAG' with the selected row's event and sound file to the window.
    void SelectionChanged() override;

    // Empties the list and fills it afresh with the registry's events of type, sorted by
    // name without regard to case. Only reads the registry.
    void SetType(const char* type);
    // Adds the desktop's common sound events, each showing the file the desktop plays for
    // it now: a registry row that is the same event stands for both; then sorts the list.
    // Only reads the registry and the desktop's theme.
    void AddDesktopEvents();
    // Adds item at the end; the list owns it from then on.
    void AddEvent(HEventItem* item);
    // Deletes item's event from the registry, then takes the row out and destroys it. When
    // the registry refuses, the row stays in the list and the status is returned; nothing
    // is shown to the user here.
    status_t RemoveEvent(HEventItem* item);
    // Takes every row out and destroys it; the registry is left alone.
    void RemoveAll();

    // The rows, in the order they were added.
    int32 CountEvents() const { return fRows.CountItems(); }
    HEventItem* EventAt(int32 index) const;
    // The selected row, or null.
    HEventItem* SelectedEvent() const;

    // The pop-up menu for the current selection; the caller owns it.
    BPopUpMenu* BuildContextMenu() const;

private:
    BList fRows { 20 };
};
