// The main window. Every handler runs on the window's thread; tracker queries reach it only
// through the application object, and server rows reach the list through its own queue.

#include <HWindow.h>

#include <BookmarkFiles.h>
#include <ClientHandOff.h>
#include <DataFolders.h>
#include <HAddTrackerWindow.h>
#include <HConnectWindow.h>
#include <HFindWindow.h>
#include <HListView.h>
#include <HToolbar.h>
#include <HTrackerItem.h>
#include <Messages.h>
#include <ServerRecords.h>
#include <TraceText.h>

#include <MAlert.h>
#include <MenuUtils.h>
#include <RectUtils.h>
#include <ResourceUtils.h>

#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <CLVContainerView.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <StringView.h>
#include <TextControl.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr bigtime_t kPulseRate = 1500000;
constexpr float kMinWidth = 200;
constexpr float kMinHeight = 150;
constexpr uint16 kTrackerPort = 5498;
constexpr const char* kFileManagerSignature = "application/x-vnd.Be-TRAK";

// The Trackers folder; an uninitialised path when the program's file cannot be found.
BPath TrackersFolder()
{
    return DataFolder(kTrackersFolderName);
}

BBitmap* Picture(const char* name)
{
    return ResourceUtils().GetBitmapResource(B_BITMAP_RESOURCE_TYPE, name);
}

HTrackerItem* NewTrackerRow(const char* name, const char* address)
{
    return new HTrackerItem(name != nullptr ? name : "", address != nullptr ? address : "",
        kTrackerPort, 0, "", true, nullptr);
}

} // namespace

HWindow::HWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS)
{
    SetPulseRate(kPulseRate);
    BuildMenus();
    BuildViews();
    fState = "idle";
    fSearchKeyword = "";
    fSearchPosition = 0;
    AddShortcut('/', 0, new BMessage(B_ZOOM));

    float minWidth = 0;
    float maxWidth = 0;
    float minHeight = 0;
    float maxHeight = 0;
    GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    SetSizeLimits(kMinWidth, maxWidth, kMinHeight, maxHeight);
}

HWindow::~HWindow() = default;

void HWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgServerRecord:
        AddServerRows(message);
        break;

    case kMsgQueryStatus:
        SetState(message);
        break;
    case kMsgQueryEnded:
        QueryEnded(message);
        break;
    case kMsgNewTracker:
        AddTrackerRow(message);
        break;
    case kMsgConnect:
        Connect(false);
        break;
    case kMsgConnectNewWindow:
        Connect(true);
        break;
    case kMsgConnectDialog:
        OpenConnectDialog();
        break;
    case kMsgRefreshAll:
        RefreshAll();
        break;
    case kMsgDeleteTracker:
        DeleteSelectedTracker();
        break;
    case kMsgAddTracker:
        OpenAddTrackerDialog();
        break;
    case kMsgFind:
        OpenFindDialog();
        break;
    case kMsgSearch:
        SearchFromTop(message);
        break;
    case kMsgFindNext:
        FindNext();
        break;
    case kMsgApplyFilter:
        ApplyFilter();
        break;
    case kMsgButtonState:
        SetButtonState(message);
        break;
    case kMsgDropNotice:
        WriteDroppedBookmarks(message);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void HWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_PULSE) {
        Pulse();
        // The trace lines of the records handled since the last pulse go out together.
        std::fflush(stdout);
    }
    BWindow::DispatchMessage(message, handler);
    // The list shows queued rows at a pulse and at its watcher's notice; once every row of
    // the ended queries is in, it is sorted.
    if (message->what == B_PULSE || message->what == kMsgRowsReady)
        SortIfDue();
}

bool HWindow::QuitRequested()
{
    if (HListView* list = List())
        list->RemoveAll();
    RectUtils().SaveRectToApp("servwinrect", Frame());
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}

void HWindow::MenusBeginning()
{
    auto* bar = static_cast<BMenuBar*>(FindView("MENUBAR"));
    if (bar == nullptr)
        return;
    const HTrackerItem* selected = SelectedRow();
    const bool server = selected != nullptr && !selected->IsTracker();
    const bool tracker = selected != nullptr && selected->IsTracker();
    if (BMenu* file = bar->SubmenuAt(0)) {
        if (BMenuItem* item = file->FindItem(kMsgConnect))
            item->SetEnabled(server);
        if (BMenuItem* item = file->FindItem(kMsgConnectNewWindow))
            item->SetEnabled(server);
        if (BMenuItem* item = file->FindItem(kMsgDeleteTracker))
            item->SetEnabled(tracker);
    }
    if (BMenuItem* item = bar->FindItem(kMsgFindNext))
        item->SetEnabled(fSearchKeyword.Length() > 0);
}

void HWindow::Pulse()
{
    auto* status = static_cast<BStringView*>(FindView("status"));
    HListView* list = List();
    if (status == nullptr || list == nullptr)
        return;
    const int32 count = list->CountItems();
    BString text;
    text << count << (count == 1 ? " item  ( " : " items  ( ") << fState << " )";
    status->SetText(text.String());
}

void HWindow::FindTrackers()
{
    HListView* list = List();
    const BPath folder = TrackersFolder();
    if (list == nullptr || folder.InitCheck() != B_OK)
        return;
    BDirectory directory(folder.Path());
    BEntry entry;
    while (directory.GetNextEntry(&entry, false) == B_OK) {
        char name[B_FILE_NAME_LENGTH];
        if (entry.GetName(name) != B_OK)
            continue;
        // Regular files only, also behind a link; a link that leads nowhere is passed over
        // like a folder.
        BPath path;
        if (entry.GetPath(&path) != B_OK)
            continue;
        BEntry target(path.Path(), true);
        if (!target.IsFile())
            continue;
        BFile file(&target, B_READ_ONLY);
        if (file.InitCheck() != B_OK)
            continue;
        BMessage stored;
        // A file that holds no message still gives a row, with no address.
        stored.Unflatten(&file);
        list->AddServer(NewTrackerRow(name, stored.FindString("address")));
    }
    // The folder yields its entries in no useful order; the list shows its own.
    list->SortItems();
}

void HWindow::DeleteTracker(const char* name)
{
    // The name comes from a file name or from the add-tracker dialog, which refuses names
    // that are not plain file names; a name that is not one never leaves the folder.
    if (name == nullptr || !IsPlainFileName(name))
        return;
    BPath path = TrackersFolder();
    if (path.InitCheck() != B_OK || path.Append(name) != B_OK)
        return;
    entry_ref ref;
    if (BEntry(path.Path(), false).GetRef(&ref) != B_OK)
        return;

    BMessenger fileManager(kFileManagerSignature);
    BMessage request(B_DELETE_PROPERTY);
    BMessage entrySpecifier('sref');
    entrySpecifier.AddRef("refs", &ref);
    entrySpecifier.AddString("property", "Entry");
    request.AddSpecifier(&entrySpecifier);
    request.AddSpecifier("Poses");
    request.AddSpecifier("Window", 1);
    BMessage reply;
    fileManager.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

bool HWindow::Search(const char* keyword, uint32 position)
{
    HListView* list = List();
    if (list == nullptr || keyword == nullptr)
        return false;
    const int32 count = list->CountItems();
    for (int32 index = static_cast<int32>(position) + 1; index < count; index++) {
        auto* row = HTrackerItem::From(list->ItemAt(index));
        if (row == nullptr)
            continue;
        if (row->Matches(keyword, std::strlen(keyword))) {
            fSearchPosition = static_cast<uint32>(index);
            list->Select(index, false);
            list->ScrollToSelection();
            return true;
        }
    }
    beep();
    return false;
}

HListView* HWindow::List() const
{
    // Found by name once, when the views are built: every server record asks for it.
    return fList;
}

void HWindow::BuildMenus()
{
    const BRect bounds = Bounds();
    auto* bar = new BMenuBar(BRect(0, 0, bounds.right, 10), "MENUBAR",
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    MenuUtils utils;

    auto* file = new BMenu("File", B_ITEMS_IN_COLUMN);
    utils.AddMenuItem(
        file, "Add New Tracker…", kMsgAddTracker, nullptr, this, 'A', 0, Picture("BMP:ADDTRACKER"));
    file->AddSeparatorItem();
    utils.AddMenuItem(file, "Connect", kMsgConnect, nullptr, this, 0, 0, Picture("BMP:CONNECT"));
    utils.AddMenuItem(
        file, "Connect with New Window", kMsgConnectNewWindow, nullptr, this, 'N', 0, nullptr);
    utils.AddMenuItem(
        file, "Refresh All", kMsgRefreshAll, nullptr, this, 0, 0, Picture("BMP:REFRESH"));
    file->AddSeparatorItem();
    utils.AddMenuItem(
        file, "Delete Tracker", kMsgDeleteTracker, nullptr, this, 0, 0, Picture("BMP:TRASH"));
    file->AddSeparatorItem();
    utils.AddMenuItem(file, "About…", B_ABOUT_REQUESTED, nullptr, be_app, 0, 0, nullptr);
    file->AddSeparatorItem();
    utils.AddMenuItem(file, "Quit", B_QUIT_REQUESTED, nullptr, this, 'Q', 0, nullptr);
    bar->AddItem(file);

    auto* edit = new BMenu("Edit", B_ITEMS_IN_COLUMN);
    utils.AddMenuItem(edit, "Find…", kMsgFind, nullptr, this, 'F', 0, Picture("BMP:SEARCH"));
    utils.AddMenuItem(edit, "Find Next", kMsgFindNext, nullptr, this, 'G', 0, nullptr);
    bar->AddItem(edit);

    AddChild(bar);
}

void HWindow::BuildViews()
{
    const BRect bounds = Bounds();
    const float width = bounds.right;
    const float height = bounds.bottom;
    BView* bar = FindView("MENUBAR");
    const float menuHeight = bar != nullptr ? bar->Bounds().Height() : 0;

    auto* toolbar
        = new HToolbar(BRect(-1, menuHeight, width + 1, menuHeight + 33), B_FOLLOW_LEFT_RIGHT);
    toolbar->AddButton(
        "connectbtn", Picture("BMP:CONNECT"), new BMessage(kMsgConnectDialog), "Connect");
    toolbar->AddButton(
        "trackerbtn", Picture("BMP:ADDTRACKER"), new BMessage(kMsgAddTracker), "Add New Tracker");
    toolbar->AddButton(
        "refreshbtn", Picture("BMP:REFRESH"), new BMessage(kMsgRefreshAll), "Refresh");
    toolbar->AddSpace();
    toolbar->AddButton(
        "delete", Picture("BMP:TRASH"), new BMessage(kMsgDeleteTracker), "Delete Tracker");
    toolbar->AddSpace();
    toolbar->AddButton("search", Picture("BMP:SEARCH"), new BMessage(kMsgFind), "Search Server");
    AddChild(toolbar);

    auto* filter = new BTextControl(BRect(150, 6, 300, 26), "filter", "Filter:", "",
        new BMessage(kMsgApplyFilter), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    filter->SetDivider(40);
    toolbar->AddChild(filter);

    CLVContainerView* container = nullptr;
    auto* list
        = new HListView(BRect(0, menuHeight + 31, width - 14, height - 28), &container, "listview");
    list->SetInvocationMessage(new BMessage(kMsgConnect));
    AddChild(container);
    fList = dynamic_cast<HListView*>(FindView("listview"));
    container->SetResizingMode(B_FOLLOW_ALL);

    auto* box = new BBox(BRect(-1, height - 13, width - 12, height + 2), "",
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        B_FANCY_BORDER);
    const float boxWidth = width - 11;
    auto* status = new BStringView(BRect(5, 1, boxWidth - 2, 14), "status", "0 servers  ( idle )",
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    box->AddChild(status);
    AddChild(box);

    FindTrackers();
}

HTrackerItem* HWindow::SelectedRow() const
{
    HListView* list = List();
    if (list == nullptr)
        return nullptr;
    const int32 index = list->CurrentSelection(0);
    if (index < 0)
        return nullptr;
    return HTrackerItem::From(list->ItemAt(index));
}

void HWindow::AddServerRows(BMessage* records)
{
    // A line per server, through standard output's buffer: it is flushed when a query ends
    // and at each pulse.
    std::string lines;
    const int32 count = CountServerRecords(*records);
    // "Name: " and a usual name: the buffer grows seldom.
    lines.reserve(static_cast<size_t>(count) * 32);
    const char* name = nullptr;
    for (int32 index = 0; index < count && records->FindString("name", index, &name) == B_OK;
         index++) {
        lines += "Name: ";
        AppendEscapedText(&lines, name);
        lines += '\n';
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    if (HListView* list = List())
        list->AddRecords(*records);
}

void HWindow::SetState(BMessage* status)
{
    const char* text = status->FindString("text");
    fState = text != nullptr ? text : "";
}

void HWindow::QueryEnded(BMessage* ended)
{
    std::fflush(stdout);
    if (HListView* list = List())
        list->QueryEnded(*ended);
    // Sorted now, or, while the query's last rows are still on their way into the view,
    // as soon as they are all shown.
    fSortDue = true;
    if (HListView* list = List())
        list->ShowRowsPromptly();
    SortIfDue();
}

void HWindow::SortIfDue()
{
    HListView* list = List();
    if (!fSortDue || list == nullptr)
        return;
    // Every record of the ended queries has been handed to the list before their end; once
    // the watcher has judged them all and they have been shown, they are in the view.
    if (list->Judging() || list->CountPendingRows() > 0)
        return;
    list->SortItems();
    fSortDue = false;
}

void HWindow::AddTrackerRow(BMessage* message)
{
    HListView* list = List();
    if (list == nullptr)
        return;
    list->AddServer(NewTrackerRow(message->FindString("name"), message->FindString("address")));
    list->SortItems();
}

void HWindow::Connect(bool newWindow)
{
    HTrackerItem* row = SelectedRow();
    if (row == nullptr)
        return;
    // Enter or a double click on a tracker row opens or closes it, as the arrows do.
    if (row->IsTracker()) {
        if (!newWindow && List() != nullptr)
            List()->ToggleTracker(row);
        return;
    }
    BMessage handOff(B_REFS_RECEIVED);
    handOff.AddString("login", "");
    handOff.AddString("password", "");
    handOff.AddString("address", row->CellText(HTrackerItem::kAddressColumn));
    handOff.AddInt16("port", static_cast<int16>(row->Port()));
    if (newWindow)
        LaunchHandOff(&handOff);
    else
        RunningClientHandOff(&handOff);
}

void HWindow::OpenConnectDialog()
{
    const HTrackerItem* row = SelectedRow();
    if (row == nullptr || row->IsTracker())
        return;
    auto* dialog = new HConnectWindow(RectUtils().CenterRect(300, 180), "Connect", false);
    dialog->SetAddress(row->CellText(HTrackerItem::kAddressColumn));
    dialog->SetPort(row->CellText(HTrackerItem::kPortColumn));
    dialog->Show();
}

void HWindow::RefreshAll()
{
    HListView* list = List();
    if (list == nullptr)
        return;
    // The count changes as trackers open and drop their old rows: read it at every step.
    for (int32 index = 0; index < list->CountItems(); index++) {
        auto* row = HTrackerItem::From(list->ItemAt(index));
        if (row == nullptr || !row->IsTracker())
            continue;
        list->Collapse(row);
        list->Expand(row);
    }
}

void HWindow::DeleteSelectedTracker()
{
    HListView* list = List();
    HTrackerItem* tracker = SelectedRow();
    if (list == nullptr || tracker == nullptr || !tracker->IsTracker())
        return;
    const BString name = tracker->CellText(HTrackerItem::kNameColumn);
    BString text = "Would you like to delete this tracker ";
    text << name << ".";
    auto* alert = new MAlert("Caution", text.String(), "OK", "Cancel", nullptr, B_IDEA_ALERT);
    if (alert->Go() != 0)
        return;

    // Its query ends first, so no record of it arrives for a row that has left the view.
    tracker->StopSearch();
    DeleteTracker(name.String());
    const int32 first = list->FullListIndexOf(tracker) + 1;
    const int32 count = list->FullListNumberOfSubitems(tracker);
    for (int32 removed = 0; removed < count; removed++) {
        if (auto* row = HTrackerItem::From(list->FullListItemAt(first)))
            list->RemoveServer(row);
    }
    list->RemoveServer(tracker);
}

void HWindow::OpenAddTrackerDialog()
{
    (new HAddTrackerWindow(RectUtils().CenterRect(250, 100), "Add Tracker"))->Show();
}

void HWindow::OpenFindDialog()
{
    auto* dialog = new HFindWindow(RectUtils().CenterRect(250, 70), "Find");
    dialog->SetTarget(BMessenger(this));
    if (fSearchKeyword.Length() > 0)
        dialog->SetSearchText(fSearchKeyword.String());
    dialog->Show();
}

void HWindow::SearchFromTop(BMessage* request)
{
    const char* keyword = request->FindString("text");
    fSearchKeyword = keyword != nullptr ? keyword : "";
    if (fSearchKeyword.Length() > 0)
        Search(fSearchKeyword.String(), 0);
}

void HWindow::FindNext()
{
    if (fSearchKeyword.Length() > 0)
        Search(fSearchKeyword.String(), fSearchPosition);
}

void HWindow::ApplyFilter()
{
    auto* filter = static_cast<BTextControl*>(FindView("filter"));
    HListView* list = List();
    if (filter == nullptr || list == nullptr)
        return;
    if (list->Filter() == filter->Text())
        return;
    list->SetFilter(filter->Text());
    // The rows come back at the following pulses in the order the watcher took them; once
    // they are all in view the list is put in its sort order again.
    fSortDue = true;
}

void HWindow::SetButtonState(BMessage* request)
{
    // The button is found by its name: a pointer in a message may name a view that has gone.
    const char* name = request->FindString("name");
    if (name == nullptr)
        return;
    const BString buttonName = name;
    if (buttonName != "delete" && buttonName != "connectbtn")
        return;
    auto* button = dynamic_cast<HToolbarButton*>(FindView(name));
    if (button == nullptr)
        return;
    const HTrackerItem* selected = SelectedRow();
    if (buttonName == "delete")
        button->SetEnabled(selected != nullptr && selected->IsTracker());
    else
        button->SetEnabled(selected != nullptr && !selected->IsTracker());
}

void HWindow::WriteDroppedBookmarks(BMessage* notice)
{
    BPoint dropPoint;
    if (notice->FindPoint("_old_drop_point_", &dropPoint) == B_OK && Frame().Contains(dropPoint))
        return;
    // The servers that can become files there. With none, the folder is not asked for, and
    // the drop's source learns that nothing was saved, as for any other refusal.
    HListView* list = List();
    if (list == nullptr)
        return;
    std::vector<HTrackerItem*> rows;
    for (int32 index = 0; index < list->CountItems(); index++) {
        if (!list->IsItemSelected(index))
            continue;
        auto* row = HTrackerItem::From(list->ItemAt(index));
        if (row != nullptr && !row->IsTracker()
            && IsPlainFileName(row->CellText(HTrackerItem::kNameColumn)))
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Path");
    BMessage reply;
    if (notice->SendReply(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT) != B_OK)
        return;
    entry_ref folder;
    if (reply.FindRef("result", &folder) != B_OK)
        return;
    for (HTrackerItem* row : rows) {
        // A bookmark that cannot be written is passed over; the others are still written.
        WriteBookmark(folder, row->CellText(HTrackerItem::kNameColumn),
            row->CellText(HTrackerItem::kAddressColumn), static_cast<int16>(row->Port()));
    }
}
