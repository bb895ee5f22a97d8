// HConnectWindow: address, port, login and password fields, the bookmark menu, Connect and
// Cancel.

#include <HConnectWindow.h>
#include <Messages.h>

#include <BookmarkFiles.h>
#include <DataFolders.h>

#include <AppUtils.h>
#include <MAlert.h>

#include <Application.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <String.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

// The Bookmarks folder; uninitialised when the program's folder is unknown.
BPath BookmarksPath()
{
    return DataFolder(kBookmarksFolderName);
}

} // namespace

HConnectWindow::HConnectWindow(BRect frame, const char* title, bool /*mode*/)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS)
{
    AddShortcut(B_ENTER, 0, new BMessage(kMsgConnectRequest));

    const BRect bounds = Bounds();
    const float width = bounds.right;
    auto* background = new BView(bounds, "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    const uint32 flags = B_WILL_DRAW | B_NAVIGABLE;
    struct Field {
        const char* name;
        const char* label;
        const char* text;
        float top;
    };
    constexpr Field kFields[] = {
        { "address", "Address:", "", 20 },
        { "port", "Port:", "5500", 50 },
        { "login", "Login:", "", 80 },
        { "password", "Password:", "", 110 },
    };
    // The bookmark menu sits right of the address and comes next in the Tab order.
    for (const Field& field : kFields) {
        auto* control = new BTextControl(BRect(20, field.top, width - 32, field.top + 30),
            field.name, field.label, field.text, nullptr, B_FOLLOW_ALL_SIDES, flags);
        control->SetDivider(50);
        background->AddChild(control);
        if (strcmp(field.name, "address") == 0) {
            background->AddChild(new BMenuField(BRect(width - 30, 20, width - 22, 50), "Bookmarks",
                "", InitBookmarks(), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags));
        }
    }
    static_cast<BTextControl*>(FindView("password"))->TextView()->HideTyping(true);

    auto* connect = new BButton(BRect(width - 112, 140, width - 32, 163), "connect", "Connect",
        new BMessage(kMsgConnectRequest), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    background->AddChild(connect);
    background->AddChild(new BButton(BRect(width - 202, 140, width - 122, 163), "cancel", "Cancel",
        new BMessage(B_QUIT_REQUESTED), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags));
    // Enter anywhere in the dialog connects; Escape presses Cancel.
    SetDefaultButton(connect);

    FindView("address")->MakeFocus(true);
}

HConnectWindow::~HConnectWindow() = default;

void HConnectWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgConnectRequest:
        Connect(message);
        break;
    case kMsgBookmark:
        LoadServer(message->FindString("name"));
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool HConnectWindow::QuitRequested()
{
    return true;
}

void HConnectWindow::SetAddress(const char* text)
{
    SetFieldText("address", text);
}

void HConnectWindow::SetPort(const char* text)
{
    SetFieldText("port", text);
}

BMenu* HConnectWindow::InitBookmarks()
{
    auto* menu = new BMenu("", B_ITEMS_IN_COLUMN);
    BPath path = BookmarksPath();
    if (path.InitCheck() != B_OK)
        return menu;
    BDirectory folder(path.Path());
    BEntry entry;
    // Only files can fill the dialog: a folder or a link to nowhere would be an item that
    // does nothing. Links to files count, named as the link is. What an interrupted write
    // left behind is no bookmark.
    std::vector<std::string> names;
    while (folder.GetNextEntry(&entry, false) == B_OK) {
        char name[B_FILE_NAME_LENGTH];
        if (entry.GetName(name) != B_OK || IsUnfinishedWrite(name) || !IsRegularFile(folder, name))
            continue;
        names.push_back(name);
    }
    // By name, without regard to case; names that differ only in case keep a fixed order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    for (const std::string& name : names) {
        auto* message = new BMessage(kMsgBookmark);
        message->AddString("name", name.c_str());
        menu->AddItem(new BMenuItem(name.c_str(), message));
    }
    return menu;
}

void HConnectWindow::LoadServer(const char* name)
{
    BPath path = BookmarksPath();
    if (path.InitCheck() != B_OK)
        return;
    BDirectory folder(path.Path());
    BookmarkFields bookmark;
    if (!IsRegularFile(folder, name) || ReadBookmark(folder, name, &bookmark) != B_OK)
        return;
    SetFieldText("address", bookmark.address.String());
    SetFieldText("login", bookmark.login.String());
    SetFieldText("password", bookmark.password.String());
    SetFieldText("port", PortText(bookmark.port).String());
}

void HConnectWindow::Connect(BMessage* message)
{
    auto text = [this](const char* field) {
        return BString(static_cast<BTextControl*>(FindView(field))->Text());
    };
    BString address = text("address");
    BString login = text("login");
    BString password = text("password");
    BString port = text("port");
    // Without an address there is nowhere to connect to: the dialog says so and stays.
    const std::string_view shown(address.String());
    if (shown.find_first_not_of(" \t") == std::string_view::npos) {
        (new MAlert("Connect", "Enter the server's address to connect to it.", "OK", nullptr,
             nullptr, B_INFO_ALERT))
            ->Go(nullptr);
        FindView("address")->MakeFocus(true);
        return;
    }
    // Added to the message that asked, which keeps what the button or shortcut put in it.
    message->AddString("address", address);
    message->AddString("login", login);
    message->AddString("password", password);
    message->AddInt16("port", PortFieldFromText(port.String()));
    BMessage request(*message);
    be_app->PostMessage(&request);
    PostMessage(B_QUIT_REQUESTED);
}

void HConnectWindow::SetFieldText(const char* field, const char* text)
{
    auto* control = static_cast<BTextControl*>(FindView(field));
    if (control == nullptr)
        return;
    // Callers on other threads (the main window before showing the dialog) need the lock.
    if (!Lock())
        return;
    control->SetText(text != nullptr ? text : "");
    Unlock();
}
