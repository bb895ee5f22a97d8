/*
 * Builds and manages the sound event list. Rows come from the media-file registry (SetType) and
 * from the desktop event table (AddDesktopEvents). Each row goes through AddEvent, so a separate
 * BList keeps every row, in insertion order, beside the view's own sorted items. RemoveEvent and
 * RemoveAll keep both lists in step and delete the rows. A secondary click pops up a menu built
 * afresh from the selected row's file type, and a selection change posts the row's name and path
 * to the window.
 */
#include "HEventList.h"

#include "DesktopEvents.h"
#include "HEventItem.h"
#include "Messages.h"

#include <IconMenuItem.h>
#include <MenuUtils.h>

#include <Bitmap.h>
#include <Entry.h>
#include <File.h>
#include <Font.h>
#include <MediaFiles.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <MimeType.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Roster.h>
#include <String.h>
#include <Window.h>

#include <cstring>
#include <string>

namespace {

constexpr float kMenuFontSize = 10;
// The type whose applications "Open With…" offers when no row is selected.
constexpr const char* kAudioType = "audio";

struct ColumnSpec {
    const char* label;
    float width;
    uint32 flags;
};

// One spec per column, in the order of HEventItem's column enum: a fixed picture column, then the
// sortable name and sound columns.
constexpr ColumnSpec kColumns[] = {
    { nullptr, 20,
        CLV_NOT_MOVABLE | CLV_NOT_RESIZABLE | CLV_LOCK_AT_BEGINNING | CLV_MERGE_WITH_RIGHT
            | CLV_PUSH_PASS },
    { "Event", 200, CLV_SORT_KEYABLE },
    { "Sound", 130, CLV_SORT_KEYABLE },
};
// The narrowest width any column takes; HWindow also refuses stored widths below a column's
// minimum.
constexpr float kMinColumnWidth = 20;

static_assert((CLV_NOT_MOVABLE | CLV_NOT_RESIZABLE | CLV_LOCK_AT_BEGINNING | CLV_MERGE_WITH_RIGHT
                  | CLV_PUSH_PASS)
    == 0x24E);

// The type of the file at path, or "" when there is no such file or it has no type.
BString TypeOf(const char* path)
{
    BString type;
    // A row without a file returns at once without touching the file system.
    if (path == nullptr || path[0] == '\0')
        return type;
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return type;
    BNodeInfo info(&file);
    char found[B_MIME_TYPE_LENGTH];
    if (info.InitCheck() == B_OK && info.GetType(found) == B_OK)
        type = found;
    return type;
}

// The name the desktop shows for the application, or its file's name when it knows none.
BString DisplayName(const char* signature, const entry_ref& app)
{
    char name[B_MIME_TYPE_LENGTH];
    // An empty short description also falls back to the file name.
    if (BMimeType(signature).GetShortDescription(name) == B_OK && name[0] != '\0')
        return BString(name);
    return BString(app.name);
}

// The application's small icon as the file manager shows it, or null.
BBitmap* SmallIconOf(const entry_ref& app)
{
    // A 16 by 16 bitmap, the mini icon size. Any failure deletes it, so the caller gets either
    // null or a filled icon.
    auto* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
    BFile file(&app, B_READ_ONLY);
    BNodeInfo info(&file);
    if (icon->InitCheck() != B_OK || file.InitCheck() != B_OK || info.InitCheck() != B_OK
        || info.GetTrackerIcon(icon, B_MINI_ICON) != B_OK) {
        delete icon;
        return nullptr;
    }
    return icon;
}

} // namespace

HEventList::HEventList(BRect frame, CLVContainerView** container, const char* name)
    : ColumnListView(frame, container, name, B_FOLLOW_ALL,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST, false, false, true,
        true, B_NO_BORDER, be_plain_font)
{
    // Columns are added in table order, so their indices match HEventItem's enum and the sort key
    // below.
    for (const ColumnSpec& column : kColumns)
        AddColumn(new CLVColumn(column.label, column.width, column.flags, kMinColumnWidth));
    SetSortKey(HEventItem::kNameColumn);
    SetSortFunction(CLVEasyItem::CompareItems);
}

HEventList::~HEventList() = default;

void HEventList::MouseDown(BPoint where)
{
    int32 buttons = 0;
    // The pressed buttons come from the window's current message; with no message, buttons stays 0
    // and the press goes to the list.
    if (BWindow* window = Window(); window != nullptr && window->CurrentMessage() != nullptr)
        window->CurrentMessage()->FindInt32("buttons", &buttons);
    MakeFocus(true);
    // Only the secondary button alone opens the menu: a chord such as primary plus secondary
    // differs from it and goes to the list.
    if (buttons != B_SECONDARY_MOUSE_BUTTON) {
        ColumnListView::MouseDown(where);
        return;
    }

    const int32 index = IndexOf(where);
    // Selecting first lets BuildContextMenu see the row under the pointer. A click on empty space
    // deselects, so the menu offers audio applications and disables its items.
    if (index >= 0)
        Select(index, false);
    else
        DeselectAll();

    MenuUtils().RunContextMenu(this, BuildContextMenu(), where);
}

void HEventList::SelectionChanged()
{
    HEventItem* row = SelectedEvent();
    // A deselection posts nothing.
    if (row == nullptr || Window() == nullptr)
        return;
    BMessage message(kMsgSelectionChanged);
    message.AddString("name", row->Name());
    message.AddString("path", row->Path());
    Window()->PostMessage(&message);
}

void HEventList::SetType(const char* type)
{
    // Every old row is destroyed, desktop rows included, so SetType followed by AddDesktopEvents
    // rebuilds the whole list.
    RemoveAll();
    BMediaFiles files;
    if (files.RewindRefs(type) == B_OK) {
        BString name;
        entry_ref ref;
        while (files.GetNextRef(&name, &ref) == B_OK) {
            BPath path(&ref);
            // A ref that BPath cannot resolve becomes a row with no file.
            AddEvent(
                new HEventItem(name.String(), path.InitCheck() == B_OK ? path.Path() : nullptr));
        }
    }
    SortItems();
}

void HEventList::AddDesktopEvents()
{
    int32 count = 0;
    const DesktopEvent* events = DesktopEvents(&count);
    for (int32 index = 0; index < count; index++) {
        const DesktopEvent& event = events[index];
        const std::string path = BPrivate::DesktopSoundTheme::Resolve(event.id);
        HEventItem* same = nullptr;
        // Scans every row for each desktop event that has a registry name. Only registry rows can
        // match, so a desktop-only row never absorbs another event; if several rows match, the
        // last one is used.
        for (int32 row = 0; event.registryName != nullptr && row < CountEvents(); row++) {
            HEventItem* item = EventAt(row);
            if (item->InRegistry() && strcmp(item->Name(), event.registryName) == 0)
                same = item;
        }
        if (same != nullptr)
            same->AttachDesktopEvent(event.id, path.c_str());
        else
            AddEvent(
                new HEventItem(event.name, path.c_str(), event.id, event.registryName != nullptr));
    }
    SortItems();
}

void HEventList::AddEvent(HEventItem* item)
{
    if (item == nullptr)
        return;
    // fRows takes it first, so CountEvents and EventAt keep insertion order whatever the view's
    // sorting.
    fRows.AddItem(item);
    AddItem(item);
}

status_t HEventList::RemoveEvent(HEventItem* item)
{
    // Rows not added through AddEvent are refused, so the list deletes only rows it owns.
    if (item == nullptr || !fRows.HasItem(item))
        return B_BAD_VALUE;
    // The registry goes first: if it refuses, both lists still hold the row.
    status_t status = item->Remove();
    if (status != B_OK)
        return status;
    fRows.RemoveItem(item);
    // The row leaves the view before it is deleted, so the view keeps no pointer to it.
    RemoveItem(item);
    delete item;
    return B_OK;
}

void HEventList::RemoveAll()
{
    // The view is emptied before the rows are deleted, so it never points at freed rows.
    MakeEmpty();
    for (int32 index = fRows.CountItems() - 1; index >= 0; index--)
        delete static_cast<HEventItem*>(fRows.ItemAt(index));
    fRows.MakeEmpty();
}

HEventItem* HEventList::EventAt(int32 index) const
{
    // The index counts in insertion order; an index out of range gives null from BList.
    return static_cast<HEventItem*>(fRows.ItemAt(index));
}

HEventItem* HEventList::SelectedEvent() const
{
    const int32 selection = CurrentSelection();
    if (selection < 0)
        return nullptr;
    // CurrentSelection indexes the view's sorted items, so the view's ItemAt is used here, not
    // fRows.
    return dynamic_cast<HEventItem*>(ItemAt(selection));
}

BPopUpMenu* HEventList::BuildContextMenu() const
{
    BFont font(be_plain_font);
    font.SetSize(kMenuFontSize);
    auto* menu = new BPopUpMenu("RIGHT_CLICK", false, false, B_ITEMS_IN_COLUMN);
    menu->SetFont(&font, B_FONT_ALL);
    auto* openWith = new BMenu("Open With…", B_ITEMS_IN_COLUMN);
    openWith->SetFont(&font, B_FONT_ALL);

    // A row's own file decides; one that is missing, or has no type, offers nothing.
    const HEventItem* row = SelectedEvent();
    // With no selection the "audio" supertype is used, so the submenu lists the applications that
    // support audio.
    BMimeType type(row != nullptr ? TypeOf(row->Path()).String() : kAudioType);
    BMessage apps;
    if (type.InitCheck() == B_OK && type.GetSupportingApps(&apps) == B_OK) {
        const char* signature = nullptr;
        // Signatures come under "applications"; one that the roster cannot find on disk is
        // skipped.
        for (int32 index = 0; apps.FindString("applications", index, &signature) == B_OK; index++) {
            entry_ref app;
            if (be_roster->FindApp(signature, &app) != B_OK)
                continue;
            // Each item carries the application's ref and signature; the window launches that ref
            // with the selected row's file.
            auto* message = new BMessage(kMsgOpenWith);
            message->AddRef("refs", &app);
            message->AddString("sig", signature);
            openWith->AddItem(new IconMenuItem(
                DisplayName(signature, app).String(), message, 0, 0, SmallIconOf(app)));
        }
    }

    menu->AddItem(openWith);
    menu->AddSeparatorItem();
    auto* remove = new BMenuItem("Remove Event", new BMessage(kMsgRemoveEvent));
    menu->AddItem(remove);

    const bool selected = row != nullptr;
    remove->SetEnabled(selected);
    // The item that opens the submenu shows it disabled and will not open it.
    openWith->SetEnabled(selected);
    openWith->Superitem()->SetEnabled(selected);
    return menu;
}
