// screenshot_demo: shows the shared library's windows one after another on the display it
// is given and saves what the screen shows of each as a PNG in the folder named by its
// argument: the alert with its title shown and hidden, the About window, an open menu with
// picture items, and a window with each control. Exits non-zero when a scene fails.
#include <FlashStringView.h>
#include <HAboutWindow.h>
#include <IconMenuItem.h>
#include <MAlert.h>
#include <MenuUtils.h>
#include <ResourceUtils.h>

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <WindowProbe.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

constexpr uint32 kMsgNoop = 'Dnop';

// Runs the kit's loopers until done() or the time-out (milliseconds).
bool WaitFor(const std::function<bool()>& done, int timeout = 5000)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Lets the display catch up with what was drawn: the X server paints asynchronously, so a
// short quiet spell of event handling follows each change.
void LetTheDisplayCatchUp()
{
    QDeadlineTimer quiet(250);
    while (!quiet.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool Shown(BWindow* window)
{
    return WaitFor([window] {
        QWidget* widget = test_support::WindowWidget(window);
        return widget != nullptr && widget->isVisible();
    });
}

// Saves the screen's pixels under rect (screen coordinates, inclusive edges), with a
// margin of desktop around it.
bool Save(const QString& folder, const char* name, BRect rect)
{
    constexpr int kMargin = 12;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    QPixmap pixels = screen->grabWindow(0, int(rect.left) - kMargin, int(rect.top) - kMargin,
        int(rect.Width()) + 1 + 2 * kMargin, int(rect.Height()) + 1 + 2 * kMargin);
    QString path = QDir(folder).filePath(QString::fromUtf8(name));
    bool saved = !pixels.isNull() && pixels.save(path, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

bool AlertScene(const QString& folder)
{
    auto* alert = new MAlert("Cannot save a tracker",
        "The tracker \"Retro Den\" could not be saved because its folder is read-only. "
        "Check the folder's permissions and try again.",
        "Cancel", "Try Again", nullptr, B_STOP_ALERT);
    // The alert is locked while its pulse rate is set and its title view is looked up, and the
    // pulse rate is set before Show.
    alert->Lock();
    // The scene gives the pulses itself, so each picture shows one known phase.
    alert->SetPulseRate(0);
    // A null result fails the scene through ok, and Pulse below is reached only when ok holds, so
    // a missing title is never dereferenced.
    auto* title = dynamic_cast<FlashStringView*>(alert->FindView("TEST"));
    alert->Show();
    alert->Unlock();
    bool ok = title != nullptr && Shown(alert);
    LetTheDisplayCatchUp();
    // The frame is read once, so both pictures cover the same area of the screen.
    BRect frame = alert->Frame();
    ok = ok && Save(folder, "alert-blink-shown.png", frame);
    if (ok) {
        // One pulse turns the title to its other phase, which the second picture records.
        title->Pulse();
        LetTheDisplayCatchUp();
        ok = Save(folder, "alert-blink-hidden.png", frame);
    }
    // Quit is called on the locked window and is reached even when a picture failed, so no alert
    // stays open for the later scenes.
    alert->Lock();
    alert->Quit();
    return ok;
}

bool AboutScene(const QString& folder)
{
    auto* about = new HAboutWindow("Quillmere", "Dec 16 2026",
        "A browser for Hotline trackers.\nWritten by the Quenvale team.",
        "Home page: http://quenvale.example.org/quillmere",
        "E-Mail: quillmere@quenvale.example.org");
    about->Show();
    // When the window never shows, the && skips the save, but the window is still quit below.
    bool ok = Shown(about);
    LetTheDisplayCatchUp();
    ok = ok && Save(folder, "about.png", about->Frame());
    about->Lock();
    about->Quit();
    return ok;
}

bool MenuScene(const QString& folder)
{
    // The window is 380 by 240; the bar spans its full width in rows 0 to 19, and the background
    // view fills rows 20 to 239 beneath it.
    auto* window = new BWindow(BRect(200, 150, 579, 389), "Quillmere", B_TITLED_WINDOW, 0);
    auto* bar = new BMenuBar(BRect(0, 0, 379, 19), "menubar");
    auto* file = new BMenu("File");
    ResourceUtils pictures;
    MenuUtils utils;
    // The window is both the handler and the looper of each entry, and the picture is fetched from
    // the program's resources.
    utils.AddMenuItem(file, "Connect", kMsgNoop, window, window, 'K', 0,
        pictures.GetBitmapResource('BBMP', "BMP:CONNECT"));
    utils.AddMenuItem(file, "Add Tracker\xE2\x80\xA6", kMsgNoop, window, window, 'N', 0,
        pictures.GetBitmapResource('BBMP', "BMP:ADDTRACKER"));
    utils.AddMenuItem(file, "Refresh", kMsgNoop, window, window, 'R', 0,
        pictures.GetBitmapResource('BBMP', "BMP:REFRESH"));
    utils.AddMenuItem(file, "Find\xE2\x80\xA6", kMsgNoop, window, window, 'F', 0,
        pictures.GetBitmapResource('BBMP', "BMP:SEARCH"));
    // This entry is built directly rather than through MenuUtils, so it can be disabled before it
    // is added and the picture shows a disabled item.
    auto* remove = new IconMenuItem("Delete Tracker", new BMessage(kMsgNoop), 'T', 0,
        pictures.GetBitmapResource('BBMP', "BMP:TRASH"));
    remove->SetEnabled(false);
    file->AddItem(remove);
    file->AddSeparatorItem();
    // With no picture, MenuUtils adds a plain BMenuItem, as addMenuItemBuildsTargetedItems in the
    // menu item test checks.
    utils.AddMenuItem(file, "About Quillmere\xE2\x80\xA6", kMsgNoop, window, window, 0, 0, nullptr);
    utils.AddMenuItem(file, "Quit", B_QUIT_REQUESTED, window, window, 'Q', 0, nullptr);
    bar->AddItem(file);
    bar->AddItem(new BMenu("Edit"));
    window->AddChild(bar);
    auto* background = new BView(BRect(0, 20, 379, 239), "background", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(background);
    window->Show();
    bool ok = Shown(window);

    if (ok) {
        // The bar sits at the window's origin, so the middle of the first item's frame is the same
        // point in bar and window coordinates.
        BRect item = bar->ItemAt(0)->Frame();
        BPoint middle((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        // A down and then an up are posted in that order to the window's queue; only the down
        // carries a pressed button.
        for (uint32 what : { uint32(B_MOUSE_DOWN), uint32(B_MOUSE_UP) }) {
            BMessage click(what);
            click.AddInt64("when", system_time());
            click.AddPoint("where", middle);
            click.AddInt32("modifiers", 0);
            click.AddInt32("buttons", what == B_MOUSE_DOWN ? int32(B_PRIMARY_MOUSE_BUTTON) : 0);
            click.AddInt32("clicks", 1);
            window->PostMessage(&click, window);
        }
        // The open menu has its own window, which is null while the menu is closed, so the test
        // waits first for it to exist and then for it to be visible.
        ok = WaitFor([file] { return file->Window() != nullptr; }) && Shown(file->Window());
    }
    if (ok) {
        LetTheDisplayCatchUp();
        // The union of the two frames keeps the dropped menu in the picture even where it reaches
        // past the main window.
        BRect area = window->Frame() | file->Window()->Frame();
        ok = Save(folder, "menu.png", area);
        // The Escape key goes to the menu's own window, and the test then waits for the menu to
        // lose its window, so the main window is quit with the menu closed.
        BMessage escape(B_KEY_DOWN);
        escape.AddInt64("when", system_time());
        escape.AddInt32("modifiers", 0);
        escape.AddInt32("raw_char", B_ESCAPE);
        // The "bytes" field is a NUL-terminated string that holds only the Escape character.
        char bytes[2] = { char(B_ESCAPE), '\0' };
        escape.AddString("bytes", bytes);
        file->Window()->PostMessage(&escape, file->Window());
        WaitFor([file] { return file->Window() == nullptr; });
    }
    window->Lock();
    window->Quit();
    return ok;
}

bool ControlsScene(const QString& folder)
{
    auto* window = new BWindow(
        BRect(250, 180, 589, 449), "Connect", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    // The panel covers the whole window and gives every control the panel colour behind it.
    auto* panel = new BView(window->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(panel);

    auto* heading
        = new BStringView(BRect(12, 10, 327, 26), "heading", "Connect to a Hotline server");
    heading->SetFont(be_bold_font);
    panel->AddChild(heading);

    auto* box = new BBox(BRect(10, 34, 329, 142), "server");
    box->SetLabel("Server");
    panel->AddChild(box);
    // The controls added to the box use the box's coordinates, so x 10 lies inside its border and
    // not the window's.
    auto* address = new BTextControl(
        BRect(10, 20, 309, 40), "address", "Address:", "hotline.example.org", nullptr);
    // The same divider of 70 on all three fields lines up their entry areas under each other.
    address->SetDivider(70);
    box->AddChild(address);
    auto* login = new BTextControl(BRect(10, 46, 309, 66), "login", "Login:", "guest", nullptr);
    login->SetDivider(70);
    box->AddChild(login);
    auto* encodings = new BPopUpMenu("encoding");
    encodings->AddItem(new BMenuItem("Western (Mac Roman)", new BMessage(kMsgNoop)));
    encodings->AddItem(new BMenuItem("Japanese (Shift JIS)", new BMessage(kMsgNoop)));
    encodings->AddItem(new BMenuItem("Unicode (UTF-8)", new BMessage(kMsgNoop)));
    // With the first item marked, the menu field shows its name.
    encodings->ItemAt(0)->SetMarked(true);
    auto* encoding = new BMenuField(BRect(10, 74, 309, 96), "encoding", "Encoding:", encodings);
    encoding->SetDivider(70);
    box->AddChild(encoding);

    // The text rect lies 4 pixels inside the view's frame, which is 316 by 67: x 4 to 311 and y 4
    // to 62.
    auto* notes = new BTextView(BRect(12, 154, 327, 220), "notes", BRect(4, 4, 311, 62),
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    notes->SetText("Servers of this tracker share files about retro computers.");
    panel->AddChild(notes);

    auto* cancel
        = new BButton(BRect(164, 232, 244, 256), "cancel", "Cancel", new BMessage(kMsgNoop));
    panel->AddChild(cancel);
    auto* connect
        = new BButton(BRect(254, 232, 329, 256), "connect", "Connect", new BMessage(kMsgNoop));
    panel->AddChild(connect);
    window->SetDefaultButton(connect);
    window->Show();
    bool ok = Shown(window);
    LetTheDisplayCatchUp();
    ok = ok && Save(folder, "controls.png", window->Frame());
    window->Lock();
    window->Quit();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The usage error returns 2, apart from the 1 that means a scene failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_demo <folder for the pictures>\n");
        return 2;
    }
    // The application must exist before any window is made, and it is deleted only after the last
    // scene.
    auto* application = new BApplication("application/x-vnd.quenvale-screenshot-demo");
    QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates any missing parent folders; if it fails, each Save reports FAILED.
    QDir().mkpath(folder);
    bool ok = AlertScene(folder);
    // Each scene is called to the left of &&, so every scene runs even after an earlier one
    // failed, and ok stays false once any of them fails.
    ok = AboutScene(folder) && ok;
    ok = MenuScene(folder) && ok;
    ok = ControlsScene(folder) && ok;
    delete application;
    return ok ? 0 : 1;
}
