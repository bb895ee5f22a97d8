// HAddTrackerWindow: the name copied into the address on commit, a tracker saved as a file
// of the Trackers folder and announced to the application, and the alert for a name that
// cannot be a file name or a folder that cannot take the file.
#include "../kit/interface/ControlsTestSupport.h"
#include "../shared/SharedTestSupport.h"
#include "../tracker/TrackerTestSupport.h"
#include "DialogTestSupport.h"

#include <HAddTrackerWindow.h>
#include <Messages.h>

#include <Button.h>
#include <Messenger.h>
#include <TextControl.h>
#include <TextView.h>

#include <QtTest>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace dialog_test;

namespace {

// The limit, in milliseconds, for each wait on the window, an alert or the application.
constexpr int kWaitMs = 5000;

// Looks up a view by name and treats it as a text control. The result is null if the window has no
// view of that name.
BTextControl* Field(BWindow* window, const char* name)
{
    return static_cast<BTextControl*>(window->FindView(name));
}

} // namespace

// init opens a fresh dialog for every test. cleanup quits the dialog if it is still alive, waits
// until no alert is open, and removes Trackers, so each test starts with an empty folder.
class HAddTrackerWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buildsTheFormWithTheNameFocused();
    void committingTheNameFillsTheAddressAllSelected();
    void okSavesTheTrackerAndAnnouncesIt();
    void okOverwritesAnOlderLongerTracker();
    void okWithAnUnsavableTrackerAlertsAndAnnouncesNothing_data();
    void okWithAnUnsavableTrackerAlertsAndAnnouncesNothing();
    void cancelSavesNothing();

private:
    HAddTrackerWindow* OpenDialog();
    // Fills the fields as typing would and presses a button.
    void Fill(const char* name, const char* address);
    // Invokes the button under the window's lock, which sends the button's message as a click
    // would.
    void Press(const char* button);
    // The messenger turns invalid once the window's looper is gone, so polling it tells when the
    // dialog has closed.
    bool WaitClosed();
    // Settles the application first, so that every message posted before the call is in received.
    // It then keeps only kMsgNewTracker messages.
    std::vector<BMessage> Announced();

    DialogApp* fApp = nullptr;
    std::unique_ptr<AlertWatcher> fAlerts;
    fs::path fTrackers;
    HAddTrackerWindow* fWindow = nullptr;
    // Made while the window lives: it tells afterwards whether the window is gone.
    BMessenger fMessenger;
};

void HAddTrackerWindowTest::initTestCase()
{
    // The application starts delivering before any dialog exists, so the messages dialogs post to
    // it are received while the test waits.
    fApp = new DialogApp;
    fApp->StartDelivering();
    fAlerts = std::make_unique<AlertWatcher>();
    fTrackers = ProgramFolder() / "Trackers";
}

void HAddTrackerWindowTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HAddTrackerWindowTest::init()
{
    // Trackers is made again for each test, because cleanup removes it and the "no Trackers
    // folder" row deletes it.
    fs::create_directories(fTrackers);
    // Messages and alerts recorded by earlier tests are dropped so that counts start at zero.
    fApp->received.clear();
    fAlerts->seen.clear();
    fWindow = OpenDialog();
    fMessenger = BMessenger(fWindow);
}

void HAddTrackerWindowTest::cleanup()
{
    // OK and Cancel already close the window. Quit is called only on a live window, with the lock
    // held, and fWindow is not used again afterwards.
    if (fMessenger.IsValid()) {
        fWindow->Lock();
        fWindow->Quit();
    }
    fWindow = nullptr;
    fMessenger = BMessenger();
    // The test waits until alerts opened here are gone, so they cannot be counted in the next
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    fs::remove_all(fTrackers);
}

HAddTrackerWindow* HAddTrackerWindowTest::OpenDialog()
{
    // The frame is 250 by 100, and the layout checks in buildsTheFormWithTheNameFocused are
    // relative to it.
    auto* window = new HAddTrackerWindow(BRect(300, 300, 550, 400), "Add Tracker");
    window->Show();
    return window;
}

// The text is set directly instead of typed. The lock is taken because the window's thread owns
// the views.
void HAddTrackerWindowTest::Fill(const char* name, const char* address)
{
    fWindow->Lock();
    Field(fWindow, "name")->SetText(name);
    Field(fWindow, "address")->SetText(address);
    fWindow->Unlock();
}

void HAddTrackerWindowTest::Press(const char* button)
{
    fWindow->Lock();
    static_cast<BButton*>(fWindow->FindView(button))->Invoke();
    fWindow->Unlock();
}

bool HAddTrackerWindowTest::WaitClosed()
{
    return QTest::qWaitFor([this] { return !fMessenger.IsValid(); }, kWaitMs);
}

std::vector<BMessage> HAddTrackerWindowTest::Announced()
{
    // Only a warning is given here; the comparisons that follow then report any message that is
    // missing.
    if (!fApp->Settle())
        qWarning("the application did not settle");
    std::vector<BMessage> announced;
    for (const BMessage& message : fApp->received) {
        if (message.what == kMsgNewTracker)
            announced.push_back(message);
    }
    return announced;
}

void HAddTrackerWindowTest::buildsTheFormWithTheNameFocused()
{
    // The test waits for the window to be on screen before it checks focus.
    QVERIFY(WaitUntilShown(fWindow));
    fWindow->Lock();
    QCOMPARE(QByteArray(fWindow->Title()), QByteArray("Add Tracker"));
    QCOMPARE(fWindow->Feel(), B_MODAL_APP_WINDOW_FEEL);
    QVERIFY((fWindow->Flags() & B_NOT_RESIZABLE) != 0);
    BView* background = fWindow->FindView("bgview");
    QVERIFY(background != nullptr);
    QCOMPARE(background->Frame(), fWindow->Bounds());
    QCOMPARE(QByteArray(Field(fWindow, "name")->Label()), QByteArray("Name:"));
    QCOMPARE(QByteArray(Field(fWindow, "address")->Label()), QByteArray("Address:"));
    QCOMPARE(Field(fWindow, "name")->Divider(), 50.0f);
    QCOMPARE(fWindow->FindView("name")->Frame().LeftTop(), BPoint(20, 10));
    QCOMPARE(fWindow->FindView("address")->Frame().LeftTop(), BPoint(20, 40));
    QCOMPARE(fWindow->FindView("ok")->Frame(), BRect(160, 70, 230, 90));
    QCOMPARE(fWindow->FindView("cancel")->Frame(), BRect(80, 70, 150, 90));
    // There is no default button, so Enter does not press OK. The end of
    // committingTheNameFillsTheAddressAllSelected relies on this.
    QCOMPARE(fWindow->DefaultButton(), static_cast<BButton*>(nullptr));
    QVERIFY(Field(fWindow, "name")->TextView()->IsFocus());
    fWindow->Unlock();
}

void HAddTrackerWindowTest::committingTheNameFillsTheAddressAllSelected()
{
    QVERIFY(WaitUntilShown(fWindow));
    PostText(fWindow, "Den");
    // Tab commits the name field. The address should then read "Den" with all of it selected: from
    // 0 to 3, since "Den" has three characters.
    PostKey(fWindow, "\t");
    QTRY_COMPARE_WITH_TIMEOUT(
        QByteArray(Field(fWindow, "address")->Text()), QByteArray("Den"), kWaitMs);
    fWindow->Lock();
    int32 start = -1;
    int32 end = -1;
    Field(fWindow, "address")->TextView()->GetSelection(&start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    // An address typed first gives way to the next commit of the name.
    Field(fWindow, "address")->SetText("den.example.org");
    Field(fWindow, "name")->MakeFocus(true);
    fWindow->Unlock();
    // The focus selects the whole name, so typing replaces it.
    PostText(fWindow, "Retro");
    // Enter also commits the name, and it replaces the address typed in between.
    PostKey(fWindow, "\n");
    QTRY_COMPARE_WITH_TIMEOUT(
        QByteArray(Field(fWindow, "address")->Text()), QByteArray("Retro"), kWaitMs);
    // Enter in the address field sends nothing: the dialog stays open.
    fWindow->Lock();
    Field(fWindow, "address")->MakeFocus(true);
    fWindow->Unlock();
    PostKey(fWindow, "\n");
    QVERIFY(Announced().empty());
    QVERIFY(fMessenger.IsValid());
}

void HAddTrackerWindowTest::okSavesTheTrackerAndAnnouncesIt()
{
    Fill("Retro Den", "den.example.org");
    Press("ok");
    QVERIFY(WaitClosed());

    std::vector<BMessage> announced = Announced();
    QCOMPARE(announced.size(), size_t(1));
    QCOMPARE(QByteArray(announced[0].FindString("address")), QByteArray("den.example.org"));
    QCOMPARE(QByteArray(announced[0].FindString("name")), QByteArray("Retro Den"));

    // The folder holds only the named file, so no temporary file remains.
    QCOMPARE(Listing(fTrackers), std::vector<std::string> { "Retro Den" });
    BMessage entry = MessageInFile(fTrackers / "Retro Den");
    // The saved tracker is a message whose what is 0 and whose only field is "address".
    QCOMPARE(entry.what, uint32(0));
    QCOMPARE(FieldNames(entry), QList<QByteArray> { "address" });
    QCOMPARE(QByteArray(entry.FindString("address")), QByteArray("den.example.org"));
    QVERIFY(fAlerts->seen.isEmpty());
}

void HAddTrackerWindowTest::okOverwritesAnOlderLongerTracker()
{
    BMessage old(static_cast<uint32>(0));
    old.AddString("address", "a-much-longer-old-address.example.org");
    // The old file is longer: a longer address plus 300 extra bytes. If the new file were written
    // without truncating, old bytes would trail it and the comparison below would fail.
    WriteFile(fTrackers / "Den", Flattened(old) + std::string(300, 'x'));

    Fill("Den", "new.example.org");
    Press("ok");
    QVERIFY(WaitClosed());
    QCOMPARE(Announced().size(), size_t(1));

    BMessage expected(static_cast<uint32>(0));
    expected.AddString("address", "new.example.org");
    // Exact equality shows that the file was cut to the new length.
    QCOMPARE(ReadFile(fTrackers / "Den"), Flattened(expected));
    QCOMPARE(Listing(fTrackers), std::vector<std::string> { "Den" });
}

void HAddTrackerWindowTest::okWithAnUnsavableTrackerAlertsAndAnnouncesNothing_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<bool>("folderInTheWay");

    QTest::newRow("empty name") << QByteArray("") << false << false;
    QTest::newRow("dot") << QByteArray(".") << false << false;
    QTest::newRow("two dots") << QByteArray("..") << false << false;
    // A name that contains a slash cannot be a single file name in Trackers.
    QTest::newRow("slash") << QByteArray("Trackers/Den") << false << false;
    QTest::newRow("no Trackers folder") << QByteArray("Den") << true << false;
    // The file is written in full before it fails to take the folder's place.
    QTest::newRow("a folder of that name") << QByteArray("Den") << false << true;
}

void HAddTrackerWindowTest::okWithAnUnsavableTrackerAlertsAndAnnouncesNothing()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, folderMissing);
    QFETCH(bool, folderInTheWay);
    if (folderMissing)
        fs::remove_all(fTrackers);
    if (folderInTheWay)
        fs::create_directory(fTrackers / name.constData());

    Fill(name.constData(), "den.example.org");
    Press("ok");
    // qsizetype matches the type of seen.size(), so QTRY_COMPARE compares like with like.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->seen.size(), qsizetype(1), kWaitMs);
    QCOMPARE(fAlerts->seen[0].title, QByteArray("Cannot save a tracker"));
    QCOMPARE(fAlerts->seen[0].text, QByteArray("file initialize failed"));
    QCOMPARE(fAlerts->seen[0].type, int(B_INFO_ALERT));
    // The dialog still closes after the alert.
    QVERIFY(WaitClosed());

    QVERIFY(Announced().empty());
    // Nothing written anywhere, not even a temporary file.
    if (folderMissing)
        QVERIFY(!fs::exists(fTrackers));
    else if (folderInTheWay)
        QCOMPARE(Listing(fTrackers), std::vector<std::string> { name.toStdString() });
    else
        QVERIFY(Listing(fTrackers).empty());
    // Beside Trackers (when it exists) the program folder should hold only one other entry, so no
    // stray file was made next to it either.
    QCOMPARE(Listing(ProgramFolder()).size(), size_t(folderMissing ? 1 : 2));
}

void HAddTrackerWindowTest::cancelSavesNothing()
{
    Fill("Den", "den.example.org");
    Press("cancel");
    QVERIFY(WaitClosed());
    // Cancel sends no message and writes no file.
    QVERIFY(Announced().empty());
    QVERIFY(Listing(fTrackers).empty());
}

DIALOG_TEST_MAIN(HAddTrackerWindowTest)

#include "HAddTrackerWindowTest.moc"
