// HWindow: menus, layout, the sound menu, and one handler per command.

#include "HWindow.h"

#include "DesktopEvents.h"
#include "HEventItem.h"
#include "HEventList.h"
#include "Messages.h"

#include <RectUtils.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FileGameSound.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <MediaFiles.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Roster.h>
#include <String.h>
#include <TypeConstants.h>
#include <View.h>
#include <fs_attr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace {

constexpr char kFrameAttribute[] = "window_rect";
constexpr char kEventWidthAttribute[] = "event_width";
constexpr char kSoundWidthAttribute[] = "sound_width";
constexpr int32 kEventColumn = 1;
constexpr int32 kSoundColumn = 2;
// The columns whose widths are kept, and the attribute of each.
const struct {
    const char* attribute;
    int32 column;
} kWidths[] = { { kEventWidthAttribute, kEventColumn }, { kSoundWidthAttribute, kSoundColumn } };

constexpr char kNoneLabel[] = "<none>";

// A sound theme keeps its files a folder or two below the sounds folder
// (freedesktop/stereo/...); deeper folders, and loops of links, are not followed.
constexpr int32 kFolderDepth = 3;

// The events the system itself plays; the editor never removes them.
bool IsSystemEvent(const char* name)
{
    return strcmp(name, "Beep") == 0 || strcmp(name, "Startup") == 0
        || strcmp(name, "New E-mail") == 0;
}

// The program's own file, opened without following links.
bool OpenAppFile(BFile* file, uint32 mode)
{
    app_info info;
    if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
        return false;
    BEntry entry(&info.ref, false);
    return file->SetTo(&entry, mode) == B_OK;
}

// The MIME supertype of the file's type ("audio" for "audio/x-wav"); empty when the file
// has no readable type. A file without a stored type is typed by its content, so a text
// named "x.wav" is no sound and a sound named "x.txt" is one.
BString Supertype(const entry_ref& ref)
{
    BNode node(&ref);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = {};
    if (info.InitCheck() != B_OK || info.GetType(type) != B_OK)
        return BString();
    BMimeType mimeType(type);
    BMimeType supertype;
    if (mimeType.GetSupertype(&supertype) != B_OK)
        return BString();
    return BString(supertype.Type());
}

} // namespace

HWindow::HWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_DOCUMENT_WINDOW, 0, B_CURRENT_WORKSPACE)
{
    InitMenu();
    InitGUI();
    float minWidth, maxWidth, minHeight, maxHeight;
    GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    SetSizeLimits(300, maxWidth, 150, maxHeight);
}

HWindow::~HWindow()
{
    // A window closed without asking (the application ending first) still frees its rows;
    // the view hierarchy, which goes after this, owns only the list itself.
    fEventList->RemoveAll();
    delete fFilePanel;
    // Deleting the sound stops it.
    delete fSound;
}

void HWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgSoundItem:
        AssignSound(*message);
        break;
    case kMsgNoSound:
        ClearSound();
        break;
    case kMsgOtherSound:
        ShowOpenPanel();
        break;
    case kMsgOpenWith:
        OpenWith(*message);
        break;
    case kMsgPlay:
        Play();
        break;
    case kMsgStop:
        Stop();
        break;
    case kMsgRemoveEvent:
        RemoveEvent();
        break;
    case kMsgRestoreTheme:
        RestoreTheme();
        break;
    case kMsgSelectionChanged:
        MarkSound(*message);
        break;
    case B_REFS_RECEIVED:
        AddChosenFile(*message);
        break;
    case B_CANCEL:
        PanelCancelled();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void HWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_PULSE)
        Pulse();
    BWindow::DispatchMessage(message, handler);
}

bool HWindow::QuitRequested()
{
    SaveColumnWidths();
    // The rows go; the registry keeps every event.
    fEventList->RemoveAll();
    RectUtils().SaveRectToApp(kFrameAttribute, Frame());
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

void HWindow::InitMenu()
{
    auto* bar = new BMenuBar(
        Bounds(), "MENUBAR", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    auto* menu = new BMenu("File", B_ITEMS_IN_COLUMN);
    menu->AddItem(new BMenuItem("Remove Event", new BMessage(kMsgRemoveEvent)));
    menu->AddItem(new BMenuItem("Restore Desktop Sounds…", new BMessage(kMsgRestoreTheme)));
    menu->AddSeparatorItem();
    auto* about = new BMenuItem("About Chimeleaf…", new BMessage(B_ABOUT_REQUESTED));
    about->SetTarget(be_app);
    menu->AddItem(about);
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
    bar->AddItem(menu);
    AddChild(bar);
}

void HWindow::InitGUI()
{
    BRect bounds = Bounds();
    BView* bar = FindView("MENUBAR");
    float barHeight = bar != nullptr ? bar->Bounds().bottom - bar->Bounds().top + 1 : 0;

    BRect listFrame(bounds.left, barHeight, bounds.right - 14, bounds.bottom - 14 - 80);
    CLVContainerView* container = nullptr;
    fEventList = new HEventList(listFrame, &container, "EventList");
    fEventList->SetType(BMediaFiles::B_SOUNDS);
    fEventList->AddDesktopEvents();
    AddChild(container);

    LoadColumnWidths();

    BRect panelFrame(bounds.left, listFrame.bottom + 1, bounds.right, bounds.bottom);
    auto* panel = new BView(
        panelFrame, "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_PULSE_NEEDED);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(panel);

    BRect boxFrame = panel->Bounds();
    boxFrame.InsetBy(10, 10);
    auto* box = new BBox(boxFrame, "", B_FOLLOW_ALL,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
    panel->AddChild(box);
    const float width = box->Bounds().right;

    fSoundMenu = new BMenu("file", B_ITEMS_IN_COLUMN);
    fSoundMenu->SetRadioMode(true);
    fSoundMenu->SetLabelFromMarked(true);
    fSoundMenu->AddSeparatorItem();
    fSoundMenu->AddItem(new BMenuItem(kNoneLabel, new BMessage(kMsgNoSound)));
    fSoundMenu->AddItem(new BMenuItem("Other…", new BMessage(kMsgOtherSound)));

    auto* field = new BMenuField(BRect(10, 10, width - 10, 30), "filemenu",
        "Sound File:", fSoundMenu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    field->SetDivider(field->StringWidth("Media Files:") + 3);
    box->AddChild(field);

    auto* play = new BButton(BRect(width - 90, 35, width - 10, 55), "play", "Play",
        new BMessage(kMsgPlay), B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    box->AddChild(play);
    auto* stop = new BButton(BRect(width - 180, 35, width - 100, 55), "stop", "Stop",
        new BMessage(kMsgStop), B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    box->AddChild(stop);

    SetupMenuField();
    if (BMenuItem* none = fSoundMenu->FindItem(kNoneLabel))
        none->SetMarked(true);
}

void HWindow::SetupMenuField()
{
    // Three groups: the files already in use, then the sounds of each sound folder. A leaf
    // name is offered once, by the group that found it first.
    std::vector<std::vector<std::string>> groups(1);
    for (int32 index = 0; index < fEventList->CountItems(); index++) {
        auto* item = dynamic_cast<HEventItem*>(fEventList->ItemAt(index));
        if (item != nullptr && HEventItem::IsUsablePath(item->Path()))
            groups.back().emplace_back(item->Path());
    }
    for (const std::string& folder : SoundFolders()) {
        groups.emplace_back();
        CollectSounds(folder.c_str(), 0, &groups.back());
    }
    std::set<std::string> leaves;
    for (auto& group : groups) {
        std::erase_if(group, [&](const std::string& path) {
            const BPath parsed(path.c_str());
            const char* leaf = parsed.Leaf();
            return leaf == nullptr || fSoundMenu->FindItem(leaf) != nullptr
                || !leaves.insert(leaf).second;
        });
        // By name within a group, whatever order the folder gives them in.
        std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
            const std::string leafA = BPath(a.c_str()).Leaf();
            const std::string leafB = BPath(b.c_str()).Leaf();
            const int order = strcasecmp(leafA.c_str(), leafB.c_str());
            return order != 0 ? order < 0 : leafA < leafB;
        });
    }
    // From the top, the last group first: the user's folder, the system's, the files in use.
    int32 index = 0;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        for (const std::string& path : *group)
            AddSoundItem(BPath(path.c_str()), index++);
    }
}

void HWindow::RemoveEvent()
{
    HEventItem* item = fEventList->SelectedEvent();
    if (item == nullptr)
        return;
    // The desktop's events are the desktop's: they are given "<none>", never removed.
    if (IsSystemEvent(item->Name()) || item->EventId()[0] != '\0') {
        beep();
        (new BAlert("", "This is a system beep event.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
             B_INFO_ALERT))
            ->Go();
        return;
    }
    int32 pressed = (new BAlert("", "Would you like to remove this event?", "OK", "Cancel", nullptr,
                         B_WIDTH_AS_USUAL, B_INFO_ALERT))
                        ->Go();
    if (pressed != 0)
        return;
    // A registry that refuses leaves the row where it is; the user learns the event stayed.
    if (fEventList->RemoveEvent(item) != B_OK) {
        (new BAlert("", "Error", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
    }
}

void HWindow::RestoreTheme()
{
    BPrivate::DesktopSoundTheme& theme = ChimeleafTheme();
    if (!theme.Exists()) {
        (new BAlert("", "The desktop's sounds are the desktop's own: there is nothing to restore.",
             "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
            ->Go();
        return;
    }
    const BString text = BString("Would you like to restore the desktop's sound theme \"")
        << theme.Previous().c_str()
        << "\"? The sounds you chose for the desktop's events will no longer play.";
    // "Restore" is the default button, Return's.
    int32 pressed = (new BAlert("", text.String(), "Cancel", "Restore", nullptr, B_WIDTH_AS_USUAL,
                         B_WARNING_ALERT))
                        ->Go();
    if (pressed != 1)
        return;
    if (theme.Restore() != B_OK) {
        (new BAlert("", "Error", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
        return;
    }
    // The rows show what the desktop plays now.
    fEventList->SetType(BMediaFiles::B_SOUNDS);
    fEventList->AddDesktopEvents();
    MarkPath("");
}

void HWindow::Pulse()
{
    auto* field = dynamic_cast<BMenuField*>(FindView("filemenu"));
    if (field == nullptr)
        return;
    const bool selected = fEventList->SelectedEvent() != nullptr;
    field->SetEnabled(selected);
    if (auto* play = dynamic_cast<BButton*>(FindView("play")))
        play->SetEnabled(selected);
    if (auto* stop = dynamic_cast<BButton*>(FindView("stop")))
        stop->SetEnabled(fSound != nullptr && fSound->IsPlaying());
}

std::vector<std::string> HWindow::SoundFolders()
{
    std::vector<std::string> folders;
    const struct {
        const char* setting;
        directory_which place;
    } kFolders[] = {
        { "CHIMELEAF_SYSTEM_SOUNDS", B_BEOS_SOUNDS_DIRECTORY },
        { "CHIMELEAF_USER_SOUNDS", B_USER_SOUNDS_DIRECTORY },
    };
    for (const auto& folder : kFolders) {
        const char* setting = getenv(folder.setting);
        if (setting != nullptr && setting[0] != '\0') {
            folders.emplace_back(setting);
            continue;
        }
        BPath path;
        if (find_directory(folder.place, &path) == B_OK)
            folders.emplace_back(path.Path());
    }
    return folders;
}

void HWindow::AssignSound(const BMessage& message)
{
    HEventItem* item = fEventList->SelectedEvent();
    entry_ref ref;
    if (item == nullptr || message.FindRef("refs", &ref) != B_OK)
        return;
    BPath path(&ref);
    if (path.InitCheck() == B_OK && BEntry(&ref).Exists()) {
        item->SetPath(path.Path());
    } else {
        // The file, or its folder, is gone since the menu was built: the event keeps its
        // sound rather than get one that plays nothing.
        (new BAlert("", "Error", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
    }
    ShowRow(item);
}

void HWindow::ClearSound()
{
    HEventItem* item = fEventList->SelectedEvent();
    if (item == nullptr)
        return;
    item->SetPath(nullptr);
    ShowRow(item);
}

void HWindow::ShowOpenPanel()
{
    if (fFilePanel == nullptr) {
        fFilePanel = new BFilePanel(
            B_OPEN_PANEL, nullptr, nullptr, 0, true, nullptr, nullptr, false, true);
    }
    fFilePanel->SetTarget(BMessenger(this));
    fFilePanel->Show();
}

void HWindow::OpenWith(const BMessage& message)
{
    HEventItem* item = fEventList->SelectedEvent();
    entry_ref app;
    if (item == nullptr || message.FindRef("refs", &app) != B_OK)
        return;
    BMessage refs(B_REFS_RECEIVED);
    entry_ref file;
    if (get_ref_for_path(item->Path(), &file) == B_OK)
        refs.AddRef("refs", &file);
    (void)be_roster->Launch(&app, &refs);
}

void HWindow::Play()
{
    HEventItem* item = fEventList->SelectedEvent();
    if (item == nullptr)
        return;
    // A desktop event plays what the desktop plays for it now, through its sound theme.
    const std::string path = item->EventId()[0] != '\0'
        ? BPrivate::DesktopSoundTheme::Resolve(item->EventId())
        : std::string(item->Path());
    entry_ref ref;
    (void)get_ref_for_path(path.c_str(), &ref);
    delete fSound;
    fSound = new BFileGameSound(&ref, false);
    // A row without a playable file simply plays nothing.
    (void)fSound->StartPlaying();
}

void HWindow::Stop()
{
    // A sound that ended by itself stays until the next Play replaces it.
    if (fSound == nullptr || !fSound->IsPlaying())
        return;
    (void)fSound->StopPlaying();
    delete fSound;
    fSound = nullptr;
}

void HWindow::MarkSound(const BMessage& message)
{
    const char* path = nullptr;
    if (message.FindString("path", &path) != B_OK)
        return;
    MarkPath(path);
}

void HWindow::MarkPath(const char* path)
{
    BMenuItem* item = HEventItem::IsUsablePath(path) ? fSoundMenu->FindItem(BPath(path).Leaf())
                                                     : fSoundMenu->FindItem(kNoneLabel);
    if (item != nullptr)
        item->SetMarked(true);
}

void HWindow::AddChosenFile(const BMessage& message)
{
    HEventItem* item = fEventList->SelectedEvent();
    entry_ref ref;
    if (message.FindRef("refs", &ref) != B_OK || item == nullptr)
        return;
    if (Supertype(ref) != "audio") {
        beep();
        (new BAlert("", "This is not a audio file.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
             B_STOP_ALERT))
            ->Go();
        // Choosing "Other…" marked it; the row's own file is what the menu shows again.
        MarkPath(item->Path());
        return;
    }
    BPath path(&ref);
    if (path.InitCheck() != B_OK)
        return;
    AddSoundItem(path);
    item->SetPath(path.Path());
    ShowRow(item);
}

void HWindow::PanelCancelled()
{
    // Choosing "Other…" marked it; nothing was chosen, so the row's file is marked again.
    if (HEventItem* item = fEventList->SelectedEvent())
        MarkPath(item->Path());
}

void HWindow::ShowRow(HEventItem* item)
{
    fEventList->InvalidateItem(fEventList->IndexOf(item));
    // The row holds what the registry really took, which is what the menu marks.
    MarkPath(item->Path());
}

void HWindow::LoadColumnWidths()
{
    BFile file;
    if (!OpenAppFile(&file, B_READ_ONLY))
        return;
    for (const auto& stored : kWidths) {
        CLVColumn* column = fEventList->ColumnAt(stored.column);
        attr_info info;
        if (column == nullptr || file.GetAttrInfo(stored.attribute, &info) != B_OK)
            continue;
        // Only a whole float that the column can take: a damaged or foreign value would
        // leave the column unusable, or the list unable to lay itself out.
        float width = 0;
        if (info.size != off_t(sizeof(width))
            || file.ReadAttr(stored.attribute, B_FLOAT_TYPE, 0, &width, sizeof(width))
                != ssize_t(sizeof(width))
            || !std::isfinite(width) || width < column->MinWidth())
            continue;
        column->SetWidth(width);
    }
}

void HWindow::SaveColumnWidths()
{
    // Opened for reading, as the window frame is: attributes are written through any
    // descriptor, and a program installed for every user may not open its file for writing.
    BFile file;
    if (!OpenAppFile(&file, B_READ_ONLY))
        return;
    for (const auto& stored : kWidths) {
        CLVColumn* column = fEventList->ColumnAt(stored.column);
        if (column == nullptr)
            continue;
        float width = column->Width();
        (void)file.WriteAttr(stored.attribute, B_FLOAT_TYPE, 0, &width, sizeof(width));
    }
}

void HWindow::AddSoundItem(const BPath& path, int32 index)
{
    if (fSoundMenu->FindItem(path.Leaf()) != nullptr)
        return;
    entry_ref ref;
    (void)get_ref_for_path(path.Path(), &ref);
    auto* message = new BMessage(kMsgSoundItem);
    message->AddRef("refs", &ref);
    fSoundMenu->AddItem(new BMenuItem(path.Leaf(), message), index);
}

void HWindow::CollectSounds(const char* folder, int32 depth, std::vector<std::string>* sounds)
{
    BDirectory directory(folder);
    if (directory.InitCheck() != B_OK)
        return;
    BEntry entry;
    while (directory.GetNextEntry(&entry, true) == B_OK) {
        BPath path;
        if (entry.GetPath(&path) != B_OK)
            continue;
        if (entry.IsDirectory()) {
            // Chimeleaf's own theme holds links to sounds chosen elsewhere, under the
            // desktop's event names: they are offered where they are.
            if (ChimeleafTheme().Folder() == path.Path())
                continue;
            // A sound theme's folder contributes its sounds, not itself.
            if (depth + 1 < kFolderDepth)
                CollectSounds(path.Path(), depth + 1, sounds);
            continue;
        }
        // Only sounds, whatever their names say: the type comes from what a file holds.
        entry_ref ref;
        if (entry.GetRef(&ref) != B_OK || Supertype(ref) != "audio")
            continue;
        sounds->emplace_back(path.Path());
    }
}
