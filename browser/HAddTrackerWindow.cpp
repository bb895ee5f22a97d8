// HAddTrackerWindow: name and address fields, OK and Cancel; saving a tracker entry file.

#include <HAddTrackerWindow.h>
#include <Messages.h>

#include <DataFolders.h>
#include <MessageFiles.h>

#include <MAlert.h>

#include <Application.h>
#include <Button.h>
#include <Directory.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Path.h>
#include <String.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

// Modal to the application, so other windows wait until this one closes. Cancel only posts
// B_QUIT_REQUESTED, so closing the dialog that way writes nothing.
HAddTrackerWindow::HAddTrackerWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS)
{
    const BRect bounds = Bounds();
    auto* background = new BView(bounds, "bgview", B_FOLLOW_NONE, 0);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    const uint32 resizing = B_FOLLOW_LEFT | B_FOLLOW_TOP;
    const uint32 flags = B_WILL_DRAW | B_NAVIGABLE;
    const float left = bounds.left;
    const float top = bounds.top;
    const float right = bounds.right;

    auto* name = new BTextControl(BRect(left + 20, top + 10, right - 20, top + 30), "name",
        "Name:", "", new BMessage(kMsgNameCommitted), resizing, flags);
    name->SetDivider(50);
    background->AddChild(name);

    auto* address = new BTextControl(BRect(left + 20, top + 40, right - 20, top + 60), "address",
        "Address:", "", nullptr, resizing, flags);
    address->SetDivider(50);
    background->AddChild(address);

    background->AddChild(new BButton(BRect(right - 90, top + 70, right - 20, top + 90), "ok", "OK",
        new BMessage(kMsgAddTrackerOk), resizing, flags));
    background->AddChild(new BButton(BRect(right - 170, top + 70, right - 100, top + 90), "cancel",
        "Cancel", new BMessage(B_QUIT_REQUESTED), resizing, flags));

    // Focus starts on the name, the field whose commit fills the address.
    name->MakeFocus(true);
}

HAddTrackerWindow::~HAddTrackerWindow() = default;

void HAddTrackerWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgNameCommitted:
        CopyNameToAddress();
        break;
    case kMsgAddTrackerOk:
        SaveAndClose();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool HAddTrackerWindow::SaveTracker(const char* name, const char* address)
{
    // A null address is saved and announced as an empty one.
    if (address == nullptr)
        address = "";
    // Starts as failure, so a bad name or an unknown Trackers folder also reaches the alert below.
    status_t status = B_BAD_VALUE;
    // The name becomes a file name, so it must name a file right inside the folder.
    if (IsPlainFileName(name)) {
        const BPath path = DataFolder(kTrackersFolderName);
        if (path.InitCheck() == B_OK) {
            BDirectory folder(path.Path());
            BMessage entry(static_cast<uint32>(0));
            entry.AddString("address", address);
            // No file type is given; true asks WriteMessageFile to replace an existing file of
            // that name.
            status = WriteMessageFile(folder, name, entry, nullptr, true);
        }
    }
    if (status != B_OK) {
        (new MAlert("Cannot save a tracker", "file initialize failed", "OK", nullptr, nullptr,
             B_INFO_ALERT))
            ->Go();
        return false;
    }

    // Posted only after the file is written; HApp passes it on to the main window, which thus
    // shows only trackers that exist on disk.
    BMessage added(kMsgNewTracker);
    added.AddString("address", address);
    added.AddString("name", name);
    be_app->PostMessage(&added);
    return true;
}

void HAddTrackerWindow::CopyNameToAddress()
{
    auto* name = static_cast<BTextControl*>(FindView("name"));
    auto* address = static_cast<BTextControl*>(FindView("address"));
    address->SetText(name->Text());
    // Selected, so typing over the copied name replaces it at once.
    address->TextView()->SelectAll();
}

void HAddTrackerWindow::SaveAndClose()
{
    auto* name = static_cast<BTextControl*>(FindView("name"));
    auto* address = static_cast<BTextControl*>(FindView("address"));
    // Copies, since the alert of a failed save lets other messages run meanwhile.
    BString nameText(name->Text());
    BString addressText(address->Text());
    // The result is ignored: a failed save has shown its alert already.
    SaveTracker(nameText.String(), addressText.String());
    // The dialog closes whether or not the save worked.
    PostMessage(B_QUIT_REQUESTED);
}
