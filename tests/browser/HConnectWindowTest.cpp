// HConnectWindow: the fields the main window fills, the connect request the dialog sends to
// the application (fields, order, port conversion), the Enter shortcut, Cancel, and the
// bookmark menu with the fields it fills.
#include "../kit/interface/ControlsTestSupport.h"
#include "../shared/SharedTestSupport.h"
#include "DialogTestSupport.h"

#include <AlertWatcher.h>

#include <HConnectWindow.h>
#include <Messages.h>

#include <Button.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <TextControl.h>
#include <TextView.h>

#include <QtTest>

#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using namespace dialog_test;

namespace {

// The limit, in milliseconds, for each wait on the window, an alert or the application.
constexpr int kWaitMs = 5000;

BTextControl* Field(BWindow* window, const char* name)
{
    return static_cast<BTextControl*>(window->FindView(name));
}

// A bookmark file's message: what is 0, with address, login and password strings and an int16
// port.
BMessage Bookmark(const char* address, const char* login, const char* password, int16 port)
{
    BMessage bookmark(static_cast<uint32>(0));
    bookmark.AddString("address", address);
    bookmark.AddString("login", login);
    bookmark.AddString("password", password);
    bookmark.AddInt16("port", port);
    return bookmark;
}

} // namespace

// Unlike the add-tracker test, each test opens its own window through Open. This lets it write
// bookmark files first, since the menu lists the files present when the window is built.
class HConnectWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithTheServerGivenAndTheAddressFocused();
    void connectSendsTheFourFieldsInOrder_data();
    void connectSendsTheFourFieldsInOrder();
    void enterConnectsWithOrWithoutTheShortcutKey_data();
    void enterConnectsWithOrWithoutTheShortcutKey();
    void escapeCancels();
    void cancelSendsNothing();
    void connectWithoutAnAddressSaysSoAndStays_data();
    void connectWithoutAnAddressSaysSoAndStays();
    void bookmarkMenuListsTheFiles();
    void choosingABookmarkFillsTheFieldsAndStaysOpen();
    void anUnreadableBookmarkLeavesTheFields();

private:
    HConnectWindow* Open();
    // Reads a field's text under the window's lock, so the window's thread is not changing it at
    // the same time.
    QByteArray Text(const char* field);
    // Returns every received message after settling, without filtering, so any stray message
    // counts against an empty result.
    std::vector<BMessage> Requests();
    bool WaitClosed();

    DialogApp* fApp = nullptr;
    std::unique_ptr<test_support::AlertWatcher> fAlerts;
    fs::path fBookmarks;
    HConnectWindow* fWindow = nullptr;
    // Made while the window lives: it tells afterwards whether the window is gone.
    BMessenger fMessenger;
};

void HConnectWindowTest::initTestCase()
{
    fApp = new DialogApp;
    fApp->StartDelivering();
    fAlerts = std::make_unique<test_support::AlertWatcher>();
    fBookmarks = ProgramFolder() / "Bookmarks";
}

void HConnectWindowTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HConnectWindowTest::init()
{
    fs::create_directories(fBookmarks);
    fApp->received.clear();
    // fWindow is cleared so that cleanup skips tests that never opened a window.
    fWindow = nullptr;
}

void HConnectWindowTest::cleanup()
{
    if (fWindow != nullptr && fMessenger.IsValid()) {
        fWindow->Lock();
        fWindow->Quit();
    }
    fWindow = nullptr;
    fMessenger = BMessenger();
    fs::remove_all(fBookmarks);
}

HConnectWindow* HConnectWindowTest::Open()
{
    // As the main window does: build, fill in the selected server, show.
    fWindow = new HConnectWindow(BRect(200, 200, 500, 380), "Connect", false);
    // The messenger is taken before Show, while the window surely exists, so WaitClosed can tell
    // later when it is gone.
    fMessenger = BMessenger(fWindow);
    fWindow->SetAddress("den.example.org");
    fWindow->SetPort("5500");
    fWindow->Show();
    return fWindow;
}

QByteArray HConnectWindowTest::Text(const char* field)
{
    fWindow->Lock();
    QByteArray text(Field(fWindow, field)->Text());
    fWindow->Unlock();
    return text;
}

std::vector<BMessage> HConnectWindowTest::Requests()
{
    if (!fApp->Settle())
        qWarning("the application did not settle");
    return fApp->received;
}

bool HConnectWindowTest::WaitClosed()
{
    return QTest::qWaitFor([this] { return !fMessenger.IsValid(); }, kWaitMs);
}

void HConnectWindowTest::opensWithTheServerGivenAndTheAddressFocused()
{
    Open();
    QVERIFY(WaitUntilShown(fWindow));
    fWindow->Lock();
    QCOMPARE(QByteArray(fWindow->Title()), QByteArray("Connect"));
    QCOMPARE(fWindow->FindView("bg")->Frame(), fWindow->Bounds());
    QCOMPARE(fWindow->FindView("address")->Frame(), BRect(20, 20, 268, 50));
    QCOMPARE(fWindow->FindView("port")->Frame(), BRect(20, 50, 268, 80));
    QCOMPARE(fWindow->FindView("login")->Frame(), BRect(20, 80, 268, 110));
    QCOMPARE(fWindow->FindView("password")->Frame(), BRect(20, 110, 268, 140));
    // The Bookmarks menu field is an 8-pixel-wide field placed beside the address field.
    QCOMPARE(fWindow->FindView("Bookmarks")->Frame(), BRect(270, 20, 278, 50));
    QCOMPARE(fWindow->FindView("connect")->Frame(), BRect(188, 140, 268, 163));
    QCOMPARE(fWindow->FindView("cancel")->Frame(), BRect(98, 140, 178, 163));
    // Children in the order of the form, which is also the Tab order.
    BView* background = fWindow->FindView("bg");
    QList<QByteArray> order;
    for (int32 index = 0; index < background->CountChildren(); index++)
        order.append(background->ChildAt(index)->Name());
    QCOMPARE(order,
        (QList<QByteArray> {
            "address", "Bookmarks", "port", "login", "password", "connect", "cancel" }));
    QCOMPARE(QByteArray(Field(fWindow, "password")->Label()), QByteArray("Password:"));
    // The password field hides what is typed.
    QVERIFY(Field(fWindow, "password")->TextView()->IsTypingHidden());
    QVERIFY(Field(fWindow, "address")->TextView()->IsFocus());
    fWindow->Unlock();

    // The address and port come from SetAddress and SetPort in Open; login and password start
    // empty.
    QCOMPARE(Text("address"), QByteArray("den.example.org"));
    QCOMPARE(Text("port"), QByteArray("5500"));
    QCOMPARE(Text("login"), QByteArray(""));
    QCOMPARE(Text("password"), QByteArray(""));
}

void HConnectWindowTest::connectSendsTheFourFieldsInOrder_data()
{
    QTest::addColumn<QByteArray>("portText");
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << QByteArray("5500") << 5500;
    // The port is read from its leading digits and wrapped into an int16: "5500a" gives 5500, and
    // "port" gives 0.
    QTest::newRow("trailing letter") << QByteArray("5500a") << 5500;
    QTest::newRow("no digits") << QByteArray("port") << 0;
    // 70000 − 65536 = 4464.
    QTest::newRow("above 65535") << QByteArray("70000") << 4464;
    // 40000 − 65536 = −25536, which is why the value is negative.
    QTest::newRow("above 32767") << QByteArray("40000") << -25536;
}

void HConnectWindowTest::connectSendsTheFourFieldsInOrder()
{
    QFETCH(QByteArray, portText);
    QFETCH(int, port);

    Open();
    fWindow->Lock();
    Field(fWindow, "port")->SetText(portText.constData());
    Field(fWindow, "login")->SetText("guest");
    Field(fWindow, "password")->SetText("s3cret");
    static_cast<BButton*>(fWindow->FindView("connect"))->Invoke();
    fWindow->Unlock();
    QVERIFY(WaitClosed());

    std::vector<BMessage> requests = Requests();
    QCOMPARE(requests.size(), size_t(1));
    const BMessage& request = requests[0];
    QCOMPARE(request.what, kMsgConnectRequest);
    // The button's own fields come first; the dialog's four follow in this order.
    QCOMPARE(FieldNames(request).mid(FieldNames(request).size() - 4),
        (QList<QByteArray> { "address", "login", "password", "port" }));
    QCOMPARE(QByteArray(request.FindString("address")), QByteArray("den.example.org"));
    QCOMPARE(QByteArray(request.FindString("login")), QByteArray("guest"));
    QCOMPARE(QByteArray(request.FindString("password")), QByteArray("s3cret"));
    type_code type = 0;
    // The port travels as an int16, not as text.
    QCOMPARE(request.GetInfo("port", &type), B_OK);
    QCOMPARE(type, type_code(B_INT16_TYPE));
    QCOMPARE(int(request.FindInt16("port")), port);
}

void HConnectWindowTest::enterConnectsWithOrWithoutTheShortcutKey_data()
{
    QTest::addColumn<int>("modifiers");

    // Connect is the default button; the window's shortcut stays.
    QTest::newRow("Enter") << 0;
    QTest::newRow("Command+Enter") << int(B_COMMAND_KEY);
}

void HConnectWindowTest::enterConnectsWithOrWithoutTheShortcutKey()
{
    QFETCH(int, modifiers);
    Open();
    QVERIFY(WaitUntilShown(fWindow));
    fWindow->Lock();
    // Connect must be the window's default button for a plain Enter to press it.
    QCOMPARE(static_cast<BView*>(fWindow->DefaultButton()), fWindow->FindView("connect"));
    fWindow->Unlock();
    // The same Enter key is posted with or without the Command modifier; both should send one
    // request.
    PostKey(fWindow, "\n", static_cast<uint32>(modifiers));
    QVERIFY(WaitClosed());
    std::vector<BMessage> requests = Requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].what, kMsgConnectRequest);
    QCOMPARE(QByteArray(requests[0].FindString("address")), QByteArray("den.example.org"));
    QCOMPARE(int(requests[0].FindInt16("port")), 5500);
}

void HConnectWindowTest::escapeCancels()
{
    Open();
    QVERIFY(WaitUntilShown(fWindow));
    // Escape closes the dialog without sending a request.
    PostKey(fWindow, "\x1b");
    QVERIFY(WaitClosed());
    QVERIFY(Requests().empty());
}

void HConnectWindowTest::cancelSendsNothing()
{
    Open();
    fWindow->Lock();
    static_cast<BButton*>(fWindow->FindView("cancel"))->Invoke();
    fWindow->Unlock();
    QVERIFY(WaitClosed());
    QVERIFY(Requests().empty());
}

void HConnectWindowTest::connectWithoutAnAddressSaysSoAndStays_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("empty") << QByteArray("");
    // An address made only of spaces counts as no address.
    QTest::newRow("spaces only") << QByteArray("   ");
}

void HConnectWindowTest::connectWithoutAnAddressSaysSoAndStays()
{
    QFETCH(QByteArray, address);
    // Alerts are not cleared in init, so each row clears them here.
    fAlerts->seen.clear();
    Open();
    fWindow->Lock();
    Field(fWindow, "address")->SetText(address.constData());
    static_cast<BButton*>(fWindow->FindView("connect"))->Invoke();
    fWindow->Unlock();
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->seen.size(), 1, kWaitMs);
    QCOMPARE(fAlerts->seen[0].text, QByteArray("Enter the server's address to connect to it."));
    // The alert must be gone before the dialog is checked and used again.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    // Nothing went out, and the dialog waits for an address with the field focused.
    QVERIFY(Requests().empty());
    QVERIFY(fMessenger.IsValid());
    fWindow->Lock();
    // After the alert, focus returns to the address field, and the same window can then connect
    // once an address is given.
    QVERIFY(Field(fWindow, "address")->TextView()->IsFocus());
    Field(fWindow, "address")->SetText("den.example.org");
    static_cast<BButton*>(fWindow->FindView("connect"))->Invoke();
    fWindow->Unlock();
    QVERIFY(WaitClosed());
    QCOMPARE(Requests().size(), size_t(1));
}

void HConnectWindowTest::bookmarkMenuListsTheFiles()
{
    WriteFile(fBookmarks / "Retro Den", Flattened(Bookmark("den.example.org", "", "", 5500)));
    WriteFile(fBookmarks / "Notes", "not a bookmark\n");
    WriteFile(fBookmarks / "alpha", Flattened(Bookmark("alpha.example.org", "", "", 5500)));
    fs::create_directory(fBookmarks / "Old");
    fs::create_symlink(fBookmarks / "Retro Den", fBookmarks / "Den link");
    fs::create_symlink(fBookmarks / "gone", fBookmarks / "Broken link");
    // A leftover from an interrupted write, which the menu must leave out.
    WriteFile(fBookmarks / ".saving-12-0-abc", Flattened(Bookmark("half", "", "", 1)));

    Open();
    fWindow->Lock();
    BMenu* menu = static_cast<BMenuField*>(fWindow->FindView("Bookmarks"))->Menu();
    QList<QByteArray> labels;
    for (int32 index = 0; index < menu->CountItems(); index++) {
        BMenuItem* item = menu->ItemAt(index);
        // Each item carries kMsgBookmark with its own label as "name", and has no keyboard
        // shortcut.
        QCOMPARE(item->Message()->what, kMsgBookmark);
        QCOMPARE(QByteArray(item->Message()->FindString("name")), QByteArray(item->Label()));
        QCOMPARE(item->Shortcut(), char(0));
        labels.append(item->Label());
    }
    fWindow->Unlock();
    // Files and links to files, by their own names and sorted by them without regard to
    // case; not the folder, the broken link, or what an interrupted write left.
    QCOMPARE(labels, (QList<QByteArray> { "alpha", "Den link", "Notes", "Retro Den" }));

    // Without a Bookmarks folder the menu is empty.
    fs::remove_all(fBookmarks);
    // This window is never shown. It is built only to read its menu, and Quit, called with the
    // lock held, disposes of it.
    HConnectWindow* window = new HConnectWindow(BRect(200, 200, 500, 380), "Connect");
    window->Lock();
    QCOMPARE(static_cast<BMenuField*>(window->FindView("Bookmarks"))->Menu()->CountItems(), 0);
    window->Quit();
}

void HConnectWindowTest::choosingABookmarkFillsTheFieldsAndStaysOpen()
{
    WriteFile(fBookmarks / "Retro Den",
        Flattened(Bookmark("den.example.org:5501", "guest", "", int16(-25536))));
    Open();
    fWindow->Lock();
    // Text typed before is replaced by the bookmark's empty password.
    Field(fWindow, "password")->SetText("typed before");
    BMenu* menu = static_cast<BMenuField*>(fWindow->FindView("Bookmarks"))->Menu();
    QCOMPARE(menu->CountItems(), 1);
    // Choosing the item posts a message to the window, and the fields change when it is handled;
    // hence the timed wait below.
    menu->ItemAt(0)->Invoke();
    fWindow->Unlock();

    QTRY_COMPARE_WITH_TIMEOUT(Text("address"), QByteArray("den.example.org:5501"), kWaitMs);
    QCOMPARE(Text("login"), QByteArray("guest"));
    // Each field is overwritten, even with an empty value, so nothing typed earlier survives.
    QCOMPARE(Text("password"), QByteArray(""));
    QCOMPARE(Text("port"), QByteArray("40000"));
    // Choosing a bookmark neither closes the dialog nor sends a request.
    QVERIFY(fMessenger.IsValid());
    QVERIFY(Requests().empty());
}

void HConnectWindowTest::anUnreadableBookmarkLeavesTheFields()
{
    fs::create_directory(fBookmarks / "Old");
    WriteFile(fBookmarks / "Notes", "not a bookmark\n");
    WriteFile(fBookmarks / "alpha", Flattened(Bookmark("alpha.example.org", "", "", 5500)));
    Open();
    fWindow->Lock();
    // A folder, a missing name, a path that climbs out with "..", and an empty name each leave the
    // fields as Open set them.
    for (const char* name : { "Old", "Missing", "../Bookmarks/Notes", "" })
        fWindow->LoadServer(name);
    fWindow->Unlock();
    QCOMPARE(Text("address"), QByteArray("den.example.org"));
    QCOMPARE(Text("port"), QByteArray("5500"));

    // A file without a bookmark in it reads as a bookmark without values.
    fWindow->Lock();
    // "Notes" holds no message, yet loading it clears the fields: the address becomes empty and
    // the port becomes 0.
    fWindow->LoadServer("Notes");
    fWindow->Unlock();
    QCOMPARE(Text("address"), QByteArray(""));
    QCOMPARE(Text("port"), QByteArray("0"));
}

DIALOG_TEST_MAIN(HConnectWindowTest)

#include "HConnectWindowTest.moc"
