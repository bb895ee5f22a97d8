// Quillmere's application object and main window, end to end: the real window, its trackers
// listed from a program folder of the test's own, queried through a SOCKS5 firewall that
// relays every tracker to a fake one, the file manager's trash, and a fake Hotline client
// started through the registrar. The program reruns itself from a copy inside the test's
// private folder, so the Trackers folder and the frame attribute are this run's alone.
#include "../tracker/TrackerTestSupport.h"

#include <FakeFirewall.h>
#include <FakeTracker.h>

#include <HApp.h>
#include <HConnectWindow.h>
#include <HFindWindow.h>
#include <HListView.h>
#include <HToolbar.h>
#include <HTrackerItem.h>
#include <HWindow.h>
#include <Messages.h>
#include <PeerRecord.h>
#include <PrivateProgramFolder.h>
#include <ServerRecords.h>
#include <Settle.h>
#include <TestFiles.h>
#include <TraceText.h>
#include <WindowProbe.h>

#include <AppUtils.h>

#include <Button.h>
#include <FindDirectory.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Roster.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the real application and its main window under Qt Test. Each test gets a fresh HApp over a
// Trackers folder that init rewrites, then posts messages, clicks and keys to the window and
// checks rows, status text, files on disk and what the recording client received. The helpers
// share the current fApp and fWindow, so StartApp must come before List, Row, Pulse or Settle, and
// StopApp clears both. Tracker queries reach a FakeTracker through a FakeFirewall named in the
// client's preferences. main reruns the program from a private copy and, given --frame-run, runs
// only FrameRun.
constexpr int kWaitMs = 20000;
// RecordExecutable registers the recording client under this signature, and cleanup finds and
// kills running clients by it.
constexpr char kClientSignature[] = "application/x-vnd.quenvale-velloran";
// ProgramFolder reads the folder from this variable; main passes the same name to
// RunFromPrivateProgramFolder.
constexpr char kFolderVariable[] = "QUILLMERE_TEST_FOLDER";
// As argv[1], this makes main run FrameRun instead of the tests; frameIsKeptAcrossTwoRuns passes
// it to each child run.
constexpr char kFrameRun[] = "--frame-run";
// A server name with a terminal escape, the delete character and a letter outside ASCII.
constexpr char kEvil[] = "Evil\x1b[2J\x7f\xc3\xa9\xc2\x9b";

namespace fs = std::filesystem;
using test_support::Flattened;
using test_support::ReadFile;
using test_support::WriteFile;

// Root of the copied program, holding the program file and its Trackers and Bookmarks subfolders.
fs::path ProgramFolder()
{
    return fs::path(getenv(kFolderVariable));
}

// The window lists the entries of this folder when it is built, so tests change it only while no
// app is running.
fs::path TrackersFolder()
{
    return ProgramFolder() / "Trackers";
}

// One file per tracker: the file name becomes the row's name and the file holds a flattened
// BMessage whose "address" string becomes the row's address.
void WriteTracker(const char* name, const char* address)
{
    BMessage entry(0);
    entry.AddString("address", address);
    WriteFile(TrackersFolder() / name, Flattened(entry));
}

// The Hotline client's preferences: every query goes through the firewall.
void WritePreferences(uint16_t firewallPort)
{
    // find_directory is called with create set to true, so the settings folder is made if it is
    // missing. The app is restarted after every rewrite, as in
    // stoppedQueriesLetGoOfTheirConnections, which points these preferences at its own firewall
    // and then restores the shared one.
    BPath path;
    find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
    path.Append("Velloran-Prefs");
    BMessage preferences('pref');
    preferences.AddInt32("encoding", 0);
    preferences.AddBool("sock5", true);
    preferences.AddString("firewall", "127.0.0.1");
    preferences.AddInt32("firewall_port", firewallPort);
    preferences.AddBool("auth", false);
    WriteFile(path.Path(), Flattened(preferences));
}

// Every message the fake client recorded at path with what B_REFS_RECEIVED, in arrival order; init
// unlinks the file so each test counts only its own hand-offs.
std::vector<BMessage> HandOffs(const std::string& path)
{
    return peers::RecordedWith(path, B_REFS_RECEIVED);
}

// Stands in for the file manager after a drop: answers the window's question for the folder
// dropped on with that folder, and counts the questions.
class DropTarget final : public BLooper {
public:
    // Keeps the ref of the folder that every B_GET_PROPERTY question is answered with.
    explicit DropTarget(const entry_ref& folder)
        : BLooper("drop target")
        , fFolder(folder)
    {
    }

    // Any other message goes to BLooper's default handling; a question gets a B_REPLY whose
    // "result" field is the folder ref.
    void MessageReceived(BMessage* message) override
    {
        if (message->what != B_GET_PROPERTY) {
            BLooper::MessageReceived(message);
            return;
        }
        // Counted before the reply, so once the sender has its answer the count already includes
        // this question.
        questions++;
        BMessage answer(B_REPLY);
        answer.AddRef("result", &fFolder);
        message->SendReply(&answer);
    }

    // Atomic because the looper's own thread increments it while the test thread reads it.
    std::atomic<int> questions { 0 };

private:
    entry_ref fFolder;
};

// Runs the application for one start of the program: builds it, shows a frame on standard
// output, moves the window when asked and closes it.
int FrameRun(int argc, char** argv)
{
    // Built in a child process started by frameIsKeptAcrossTwoRuns, so this app reads the frame
    // that an earlier run left on the program file.
    auto* app = new HApp;
    HWindow* window = app->MainWindow();
    // The window is locked around Frame, MoveTo and ResizeTo, as BWindow expects for calls from
    // another thread.
    window->Lock();
    const BRect frame = window->Frame();
    // The first line the parent parses, as "frame left top right bottom".
    std::printf("frame %g %g %g %g\n", frame.left, frame.top, frame.right, frame.bottom);
    std::fflush(stdout);
    // argv[1] is --frame-run, and argv[2] to argv[5] are x, y, width and height. For 120 90 520
    // 330 the moved frame is 120 90 640 420, since right is left plus width and bottom is top plus
    // height.
    if (argc >= 6) {
        window->MoveTo(std::atof(argv[2]), std::atof(argv[3]));
        window->ResizeTo(std::atof(argv[4]), std::atof(argv[5]));
        const BRect moved = window->Frame();
        std::printf("moved %g %g %g %g\n", moved.left, moved.top, moved.right, moved.bottom);
    }
    window->Unlock();
    // Posted before Run, so the message loop starts with the window's quit request; Run returns
    // once the application quits, and then the app is deleted.
    window->PostMessage(B_QUIT_REQUESTED);
    app->Run();
    delete app;
    return 0;
}

} // namespace

// Qt Test runs the private slots in declaration order, with init and cleanup around each test, so
// every test starts from the two default trackers and a freshly started app; the private helpers
// and fields hold the app, the window and the fakes shared across tests.
class QuillmereWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buildsTheWindowAndListsRegularTrackerFiles();
    void statusLineCountsTheShownRows_data();
    void statusLineCountsTheShownRows();
    void openingATrackerShowsItsServers();
    void filterShowsMatchingServersAndClearingShowsAll();
    void findSelectsTheNextMatchAndFindNextGoesOn();
    void refreshAllQueriesEveryTracker();
    void deleteTrackerTrashesItsFileAndRemovesOnlyItsRows_data();
    void deleteTrackerTrashesItsFileAndRemovesOnlyItsRows();
    void toolbarAndMenusFollowTheSelection();
    void enterAndDoubleClickOpenAndCloseATrackerRow();
    void anEmptyListTellsHowToAddATracker();
    void doubleClickHandsTheServerToTheClient();
    void connectWithNewWindowLaunchesTheClient();
    void connectDialogRequestIsHandedOnByLaunching();
    void droppedServerBecomesABookmarkInTheFolder();
    void recordsForUnknownRowsOrAGoneWindowAreDropped();
    void stoppedQueriesLetGoOfTheirConnections_data();
    void stoppedQueriesLetGoOfTheirConnections();
    void frameIsKeptAcrossTwoRuns();
    void traceLinesEscapeControlCharacters_data();
    void traceLinesEscapeControlCharacters();

private:
    void StartApp();
    void StopApp();
    void WriteDefaultTrackers();
    // Valid only between StartApp and StopApp, while fWindow is set.
    HListView* List() const { return fWindow->List(); }
    // Searches the full list, hidden rows under closed trackers included, and returns the first
    // row with that name, or nullptr.
    HTrackerItem* Row(const char* name) const;
    // Index among the visible rows, as selection and ItemFrame use it, or -1 when no row has the
    // name.
    int32 ShownIndex(const char* name) const;
    // Names of the rows shown under the tracker, in order.
    QStringList Shown(const char* tracker) const;
    // Opens the tracker as the user does, and waits until its servers are shown.
    void Open(const char* tracker);
    // Status text and row order are brought up to date on the window's pulse, so tests post one
    // and then settle instead of waiting for the timer.
    void Pulse();
    // Runs the window's handlers for what was posted to it so far.
    void Settle();
    QString StatusText() const;
    void DoubleClick(int32 index);

    // Shared by every test; it answers each query with the same three servers set up in
    // initTestCase.
    std::unique_ptr<FakeTracker> fTracker;
    // Relays every connection to fTracker's port; its port is what WritePreferences puts in the
    // client's preferences.
    std::unique_ptr<FakeFirewall> fFirewall;
    // Answers each alert with the button index set by Answer and keeps what it saw; init resets
    // both.
    std::unique_ptr<AlertWatcher> fAlerts;
    // File in which the fake client records the messages it receives.
    std::string fRecordPath;
    // Null between StopApp and StartApp; a test that deletes the app itself must also null both
    // pointers so cleanup skips StopApp.
    HApp* fApp = nullptr;
    HWindow* fWindow = nullptr;
};

void QuillmereWindowTest::initTestCase()
{
    // Set before any HApp is built in this process, so every app started by the tests sees it.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", "20000");
    FakeReply reply;
    // Three servers, with the second on port 40000 and the third renamed kEvil. Sorted by name
    // without case they show as kEvil, Server 0, Server 1.
    reply.servers = FakeTracker::Servers(3);
    reply.servers[1].port = 40000;
    reply.servers[2].name = kEvil;
    fTracker = std::make_unique<FakeTracker>(reply);
    FirewallScript script;
    // The tracker is made first because the firewall's script needs its port, and the preferences
    // come last because they need the firewall's port.
    script.relayPort = fTracker->Port();
    fFirewall = std::make_unique<FakeFirewall>(script);
    WritePreferences(fFirewall->Port());

    fRecordPath = std::string(getenv("KIT_TEST_ROOT")) + "/client-record";
    // Set in this process's environment before the client is registered and later launched.
    setenv("KIT_PEER_RECORD", fRecordPath.c_str(), 1);
    // Registers KIT_CLIENT_PEER under the client signature so that the roster can launch it when
    // the window hands a server on.
    QCOMPARE(test_support::RecordExecutable(kClientSignature, KIT_CLIENT_PEER), B_OK);
    fAlerts = std::make_unique<AlertWatcher>();
}

void QuillmereWindowTest::cleanupTestCase()
{
    // Torn down in reverse order of creation, so the firewall goes before the tracker it relays
    // to.
    fAlerts.reset();
    fFirewall.reset();
    fTracker.reset();
}

void QuillmereWindowTest::init()
{
    // A missing record file means no hand-offs yet, so each test starts counting from zero.
    unlink(fRecordPath.c_str());
    fAlerts->seen.clear();
    // Button 0 is the default answer; the delete test sets its own.
    fAlerts->Answer(0);
    // Written before StartApp, because the window reads the folder when it is built.
    WriteDefaultTrackers();
    StartApp();
}

void QuillmereWindowTest::cleanup()
{
    // The app is stopped first, so no client can be launched after the kill below.
    StopApp();
    // A client left running would hold the test's output open.
    for (team_id team : test_support::RunningTeams(kClientSignature))
        kill(team, SIGKILL);
    // The next test may check that no client runs, so this waits until the roster no longer lists
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(!be_roster->IsRunning(kClientSignature), kWaitMs);
}

void QuillmereWindowTest::WriteDefaultTrackers()
{
    // Removing the whole folder also drops the links, folders and pipe that
    // buildsTheWindowAndListsRegularTrackerFiles adds.
    fs::remove_all(TrackersFolder());
    fs::create_directories(TrackersFolder());
    WriteTracker("Alpha", "alpha.example");
    WriteTracker("Beta", "beta.example");
}

void QuillmereWindowTest::StartApp()
{
    fApp = new HApp;
    // BLooper::Run starts the app's loop in its own thread and returns, so the test thread stays
    // free to post, click and wait.
    fApp->BLooper::Run();
    fWindow = fApp->MainWindow();
    QVERIFY(fWindow != nullptr);
    // Tests act on the window only after it is shown.
    QTRY_VERIFY_WITH_TIMEOUT(!fWindow->IsHidden(), kWaitMs);
}

void QuillmereWindowTest::StopApp()
{
    // Returns at once when a test has already stopped or deleted the app itself.
    if (fApp == nullptr)
        return;
    // A messenger is used rather than the pointer because the window deletes itself when it quits;
    // the messenger turns invalid then, which is what the wait checks.
    BMessenger window(nullptr, fWindow);
    if (window.IsValid()) {
        window.SendMessage(B_QUIT_REQUESTED);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsValid(), kWaitMs);
    }
    // The window is gone by now, so only the application object is left to delete.
    delete fApp;
    fApp = nullptr;
    fWindow = nullptr;
}

HTrackerItem* QuillmereWindowTest::Row(const char* name) const
{
    // FullList calls walk every row, hidden or not, and the cast assumes each item is an
    // HTrackerItem.
    for (int32 index = 0; index < List()->FullListCountItems(); index++) {
        auto* row = static_cast<HTrackerItem*>(List()->FullListItemAt(index));
        if (strcmp(row->CellText(HTrackerItem::kNameColumn), name) == 0)
            return row;
    }
    return nullptr;
}

int32 QuillmereWindowTest::ShownIndex(const char* name) const
{
    HTrackerItem* row = Row(name);
    // IndexOf counts only visible rows, so a row under a closed tracker is not found there.
    return row != nullptr ? List()->IndexOf(row) : -1;
}

QStringList QuillmereWindowTest::Shown(const char* tracker) const
{
    QStringList names;
    HTrackerItem* row = Row(tracker);
    if (row == nullptr)
        return names;
    // A tracker's servers follow it directly in the full list. With Alpha at full index 0 and
    // three servers, first is 1 and count 3, so indices 1 to 3 are read.
    const int32 first = List()->FullListIndexOf(row) + 1;
    const int32 count = List()->FullListNumberOfSubitems(row);
    for (int32 index = first; index < first + count; index++)
        names << QString::fromUtf8(static_cast<HTrackerItem*>(List()->FullListItemAt(index))
                                       ->CellText(HTrackerItem::kNameColumn));
    return names;
}

void QuillmereWindowTest::Open(const char* tracker)
{
    HTrackerItem* row = Row(tracker);
    QVERIFY(row != nullptr);
    // Opening the row starts its query, as a click on the expander would.
    List()->Expand(row);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            const QStringList names = Shown(tracker);
            // A copy sorted without case is compared with the shown order, so rows still shown in
            // arrival order keep the wait going.
            QStringList sorted = names;
            sorted.sort(Qt::CaseInsensitive);
            // Done only at three rows, in sorted order, with List()->Judging() false.
            return names.size() == 3 && names == sorted && !List()->Judging();
        }(),
        kWaitMs);
}

void QuillmereWindowTest::Pulse()
{
    // Posted rather than called, so the pulse is handled on the window's thread.
    fWindow->PostMessage(B_PULSE);
    Settle();
}

void QuillmereWindowTest::Settle()
{
    // QVERIFY returns only from this helper on failure; Qt Test still records the failure and the
    // test is failed.
    QVERIFY(test_support::Settle(fWindow, kWaitMs));
}

QString QuillmereWindowTest::StatusText() const
{
    // A missing view or a null text gives an empty string, so comparisons fail instead of
    // crashing.
    auto* status = dynamic_cast<BStringView*>(fWindow->FindView("status"));
    return status != nullptr && status->Text() != nullptr ? QString::fromUtf8(status->Text())
                                                          : QString();
}

void QuillmereWindowTest::DoubleClick(int32 index)
{
    // x is 60 points into the row and y its middle; for a row from 20 to 36, y is 28.
    BRect frame = List()->ItemFrame(index);
    BPoint point(frame.left + 60, (frame.top + frame.bottom) / 2);
    // Row coordinates go to the screen and back into window coordinates, the coordinates the
    // window's widget takes for mouse events.
    point = fWindow->ConvertFromScreen(List()->ConvertToScreen(point));
    QWidget* widget = test_support::WindowWidget(fWindow);

    const QPoint where(static_cast<int>(point.x), static_cast<int>(point.y));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, where);
    // The click handlers run on the window's thread, so the test waits for them before checking.
    Settle();
}

void QuillmereWindowTest::buildsTheWindowAndListsRegularTrackerFiles()
{
    // Stopped first, because the new entries must be there when the next app lists the folder.
    StopApp();
    WriteTracker("Junk", "");
    // Junk is written as a tracker and then overwritten with bytes that are no message; it is
    // still listed, with an empty address.
    WriteFile(TrackersFolder() / "Junk", "not a message");
    // A folder, a broken link and a pipe are left out of the list; the link to Alpha is listed as
    // Link with Alpha's address.
    fs::create_directory(TrackersFolder() / "Folder");
    fs::create_symlink("Alpha", TrackersFolder() / "Link");
    fs::create_symlink("Missing", TrackersFolder() / "Broken");
    // Opening a pipe would wait for a writer for ever.
    QCOMPARE(mkfifo((TrackersFolder() / "Pipe").c_str(), 0600), 0);
    // This app lists the folder with all the odd entries in place.
    StartApp();

    QCOMPARE(fWindow->Title(), "Tracker");
    // Each name is passed as the failure text, so a missing view is named in the output.
    for (const char* name : { "MENUBAR", "filter", "listview", "status", "connectbtn", "trackerbtn",
             "refreshbtn", "delete", "search" })
        QVERIFY2(fWindow->FindView(name) != nullptr, name);
    // Right after start the line counts servers; after a pulse it counts items, as
    // statusLineCountsTheShownRows checks.
    QCOMPARE(StatusText(), QStringLiteral("0 servers  ( idle )"));
    auto* bar = static_cast<BMenuBar*>(fWindow->FindView("MENUBAR"));
    QCOMPARE(bar->SubmenuAt(0)->Name(), "File");
    QCOMPARE(bar->SubmenuAt(1)->Name(), "Edit");

    // In the list's own order, whatever order the folder yields.
    std::vector<std::string> names;
    // CountItems and ItemAt cover only visible rows; no tracker is open yet, so each row is a
    // tracker.
    for (int32 index = 0; index < List()->CountItems(); index++) {
        auto* row = static_cast<HTrackerItem*>(List()->ItemAt(index));
        QVERIFY(row->IsTracker());
        // Every tracker row shows 5498 in the port column whatever its file holds, and an empty
        // users column until queried.
        QCOMPARE(row->CellText(HTrackerItem::kPortColumn), "5498");
        QCOMPARE(row->CellText(HTrackerItem::kUsersColumn), "");
        names.push_back(row->CellText(HTrackerItem::kNameColumn));
    }
    // Only four regular entries remain, Link being followed to Alpha's file.
    QCOMPARE(names, (std::vector<std::string> { "Alpha", "Beta", "Junk", "Link" }));
    QCOMPARE(Row("Link")->CellText(HTrackerItem::kAddressColumn), "alpha.example");
    QCOMPARE(Row("Junk")->CellText(HTrackerItem::kAddressColumn), "");
}

void QuillmereWindowTest::statusLineCountsTheShownRows_data()
{
    QTest::addColumn<int>("trackers");
    QTest::addColumn<QString>("text");
    // The count is of shown rows: one tracker gives "1 item", with no s.
    QTest::newRow("none") << 0 << QStringLiteral("0 items  ( idle )");
    QTest::newRow("one") << 1 << QStringLiteral("1 item  ( idle )");
    QTest::newRow("two") << 2 << QStringLiteral("2 items  ( idle )");
}

void QuillmereWindowTest::statusLineCountsTheShownRows()
{
    QFETCH(int, trackers);
    QFETCH(QString, text);
    StopApp();
    // The folder is emptied rather than filled with the defaults, so the row count is exactly the
    // data row's.
    fs::remove_all(TrackersFolder());
    fs::create_directories(TrackersFolder());
    for (int index = 0; index < trackers; index++)
        WriteTracker(std::to_string(index).c_str(), "somewhere.example");
    StartApp();
    // The status line takes its item count on a pulse, so one is posted before reading it.
    Pulse();
    QCOMPARE(StatusText(), text);

    // A query's status text, passed on by the application, shows from the next pulse.
    BMessage status(kMsgQueryStatus);
    // Posted to the application, which passes it on to the window; the text shows in parentheses
    // from the next pulse on.
    status.AddString("text", "Connecting to somewhere.example");
    be_app->PostMessage(&status);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            return StatusText().endsWith(QStringLiteral("( Connecting to somewhere.example )"));
        }(),
        kWaitMs);
}

void QuillmereWindowTest::openingATrackerShowsItsServers()
{
    // The trace lines go to standard output; catch them in a file meanwhile.
    const std::string tracePath = std::string(getenv("KIT_TEST_ROOT")) + "/trace";
    // Flushed first, so output already buffered does not land in the trace file.
    std::fflush(stdout);
    // A copy of standard output is kept so it can be put back below.
    const int savedOut = dup(STDOUT_FILENO);
    // O_CLOEXEC keeps the trace file out of any process started meanwhile, such as a client
    // launch.
    const int trace = open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(trace, STDOUT_FILENO);
    close(trace);
    Open("Alpha");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            // Five items are the two tracker rows plus Alpha's three servers; reaching it means
            // the query ended and its rows are in.
            return StatusText() == QStringLiteral("5 items  ( idle )");
        }(),
        kWaitMs);
    // Flushed again, so trace lines still held by stdio reach the file before standard output is
    // restored.
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);

    // Sorted by name once the query ended.
    QCOMPARE(Shown("Alpha"),
        (QStringList {
            QString::fromUtf8(kEvil), QStringLiteral("Server 0"), QStringLiteral("Server 1") }));
    QCOMPARE(Shown("Beta"), QStringList());
    // The tracker row tells how its query ended: three servers, nothing wrong.
    QCOMPARE(Row("Alpha")->CellText(HTrackerItem::kUsersColumn), "3");
    QCOMPARE(Row("Alpha")->CellText(HTrackerItem::kDescriptionColumn), "");
    QCOMPARE(Row("Beta")->CellText(HTrackerItem::kUsersColumn), "");
    HTrackerItem* server = Row("Server 1");
    // The fake servers' addresses and details come from FakeTracker::Servers, with the port set to
    // 40000 in initTestCase.
    QCOMPARE(server->CellText(HTrackerItem::kAddressColumn), "10.0.0.1");
    QCOMPARE(server->CellText(HTrackerItem::kPortColumn), "40000");
    QCOMPARE(server->CellText(HTrackerItem::kUsersColumn), "1");
    QCOMPARE(server->CellText(HTrackerItem::kDescriptionColumn), "Files and chat, number 1");
    // The firewall saw a CONNECT request naming alpha.example, so the query went through it by
    // host name.
    QVERIFY(fFirewall->ConnectRequest().find("alpha.example") != std::string::npos);

    const std::string lines = ReadFile(tracePath);
    QVERIFY(lines.find("Name: Server 0\n") != std::string::npos);
    QVERIFY(lines.find("Name: Server 1\n") != std::string::npos);
    // Each control byte in kEvil appears as a backslash, x and two upper-case hex digits, while
    // the accented letter stays as its own bytes.
    QVERIFY(lines.find("Name: Evil\\x1B[2J\\x7F\xc3\xa9\\xC2\\x9B\n") != std::string::npos);
    // The raw bytes must be absent everywhere in the trace, not only in that line.
    QVERIFY(lines.find('\x1b') == std::string::npos);
    QVERIFY(lines.find("\xc2\x9b") == std::string::npos);
}

void QuillmereWindowTest::filterShowsMatchingServersAndClearingShowsAll()
{
    Open("Alpha");
    auto* filter = static_cast<BTextControl*>(fWindow->FindView("filter"));
    // The filter takes effect on kMsgApplyFilter, not on typing, so the helper sets the text,
    // posts the message and settles.
    auto apply = [&](const char* text) {
        filter->SetText(text);
        fWindow->PostMessage(kMsgApplyFilter);
        Settle();
    };
    // The names are sorted before comparing, since rows may not yet be back in the list's order
    // while filtered.
    auto shownSoon = [&](const QStringList& expected) {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                Pulse();
                QStringList names = Shown("Alpha");
                names.sort();
                return names == expected && !List()->Judging();
            }(),
            kWaitMs);
    };

    // Name or description, in any case.
    apply("SERVER 0");
    // Upper case still finds Server 0, and "number 1" finds Server 1 through its description.
    shownSoon({ QStringLiteral("Server 0") });
    apply("number 1");
    shownSoon({ QStringLiteral("Server 1") });
    // Three visible rows: Alpha, Server 1 and the Beta tracker.
    QCOMPARE(List()->CountItems(), 3);

    // The same text again changes nothing: the watcher is not even restarted.
    const thread_id watcher = List()->WatcherThread();
    apply("number 1");
    QCOMPARE(List()->WatcherThread(), watcher);

    // An empty filter shows every server again.
    apply("");
    const QStringList all { QString::fromUtf8(kEvil), QStringLiteral("Server 0"),
        QStringLiteral("Server 1") };
    shownSoon(all);
    // Back in the list's sort order once every row is in view again.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            // The exact order, unsorted, must come back once the filter is cleared.
            return Shown("Alpha") == all;
        }(),
        kWaitMs);
}

void QuillmereWindowTest::findSelectsTheNextMatchAndFindNextGoesOn()
{
    Open("Alpha");
    // Shown: Alpha, Evil, Server 0, Server 1, Beta.
    auto findDialog = [&]() -> HFindWindow* {
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            if (auto* dialog = dynamic_cast<HFindWindow*>(be_app->WindowAt(index)))
                return dialog;
        }
        return nullptr;
    };
    // Opens the dialog, sets its text, starts the search and waits for the dialog to close before
    // settling the main window.
    auto find = [&](const char* keyword) {
        fWindow->PostMessage(kMsgFind);
        QTRY_VERIFY_WITH_TIMEOUT(findDialog() != nullptr, kWaitMs);
        HFindWindow* dialog = findDialog();
        dialog->SetSearchText(keyword);
        dialog->PostMessage(kMsgSearch);
        QTRY_VERIFY_WITH_TIMEOUT(findDialog() == nullptr, kWaitMs);
        Settle();
    };

    find("server");
    // Visible rows are Alpha 0, kEvil 1, Server 0 2, Server 1 3 and Beta 4, so the first "server"
    // match is index 2.
    QCOMPARE(List()->CurrentSelection(), ShownIndex("Server 0"));
    fWindow->PostMessage(kMsgFindNext);
    Settle();
    QCOMPARE(List()->CurrentSelection(), ShownIndex("Server 1"));
    // No later match: the selection and the position stay.
    fWindow->PostMessage(kMsgFindNext);
    // From Server 1 at index 3 only Beta is left, which does not match.
    Settle();
    QCOMPARE(List()->CurrentSelection(), ShownIndex("Server 1"));
    // The position stays at Server 1's index, 3.
    QCOMPARE(fWindow->SearchPosition(), uint32(ShownIndex("Server 1")));

    // A new search starts after the first row, so only the first row's name is not found.
    find("alpha");
    // Only Alpha's own name holds "alpha", so nothing is found and Server 1 stays selected, but
    // the keyword is still stored.
    QCOMPARE(List()->CurrentSelection(), ShownIndex("Server 1"));
    QCOMPARE(fWindow->SearchKeyword(), "alpha");
    // The description counts too; the search goes on after the last match.
    find("NUMBER");
    // kEvil at index 1 matches through its description, since its name holds no "number".
    QCOMPARE(List()->CurrentSelection(), ShownIndex(kEvil));

    // The dialog opens with the last keyword.
    fWindow->PostMessage(kMsgFind);
    QTRY_VERIFY_WITH_TIMEOUT(findDialog() != nullptr, kWaitMs);
    HFindWindow* dialog = findDialog();
    // The dialog opens prefilled with the last keyword.
    QCOMPARE(dialog->SearchText(), "NUMBER");
    // Selected, so that typing replaces it.
    dialog->Lock();
    int32 start = -1;
    int32 end = -1;
    static_cast<BTextControl*>(dialog->FindView("text"))->TextView()->GetSelection(&start, &end);
    dialog->Unlock();
    QCOMPARE(start, 0);
    // 0 to 6 covers all six characters of NUMBER.
    QCOMPARE(end, 6);
    // A request for a window that has gone is lost without harm.
    auto* gone = new BLooper("gone");
    // A looper that runs and then quits gives a messenger to a target that no longer exists.
    gone->Run();
    const BMessenger goneTarget(nullptr, gone);
    gone->PostMessage(B_QUIT_REQUESTED);
    QTRY_VERIFY_WITH_TIMEOUT(!goneTarget.IsValid(), kWaitMs);
    // The dialog still closes after searching with a target that is gone.
    dialog->SetTarget(goneTarget);
    dialog->PostMessage(kMsgSearch);
    QTRY_VERIFY_WITH_TIMEOUT(findDialog() == nullptr, kWaitMs);
}

void QuillmereWindowTest::refreshAllQueriesEveryTracker()
{
    // Connections before the refresh are counted, since earlier tests have already used the shared
    // tracker.
    const int before = fTracker->Connections();
    fWindow->PostMessage(kMsgRefreshAll);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            return Shown("Alpha").size() == 3 && Shown("Beta").size() == 3;
        }(),
        kWaitMs);
    // One new connection per tracker, so two; both trackers end up open.
    QCOMPARE(fTracker->Connections(), before + 2);
    QVERIFY(List()->IsExpanded(List()->FullListIndexOf(Row("Alpha"))));
    QVERIFY(List()->IsExpanded(List()->FullListIndexOf(Row("Beta"))));

    // Again: each tracker's old rows go, new ones come.
    fWindow->PostMessage(kMsgRefreshAll);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            // After the second refresh the count is still 8, two trackers and six servers, so the
            // old server rows are no longer counted.
            return fTracker->Connections() == before + 4 && Shown("Alpha").size() == 3
                && Shown("Beta").size() == 3 && List()->CountAllRows() == 8;
        }(),
        kWaitMs);
}

void QuillmereWindowTest::deleteTrackerTrashesItsFileAndRemovesOnlyItsRows_data()
{
    QTest::addColumn<int>("button");
    // The value is the button index handed to the alert watcher: 0 for OK, 1 for Cancel.
    QTest::newRow("OK") << 0;
    QTest::newRow("Cancel") << 1;
}

void QuillmereWindowTest::deleteTrackerTrashesItsFileAndRemovesOnlyItsRows()
{
    QFETCH(int, button);
    // XDG_DATA_HOME/Trash is the desktop trash folder; trashed files land in its files subfolder.
    const fs::path trash = fs::path(getenv("XDG_DATA_HOME")) / "Trash";
    // The trash is emptied so the checks below see only this test's file.
    fs::remove_all(trash);
    Open("Alpha");
    Open("Beta");
    // A closed tracker keeps its server rows, hidden; they go with it.
    List()->Collapse(Row("Alpha"));
    // Alpha is closed first, so its server rows are hidden but still in the full list.
    List()->Select(ShownIndex("Alpha"));
    fAlerts->Answer(button);
    fWindow->PostMessage(kMsgDeleteTracker);
    // Exactly one alert, asking about Alpha by name.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->seen.size(), 1, kWaitMs);
    QCOMPARE(
        fAlerts->seen.first().text, QByteArray("Would you like to delete this tracker Alpha."));
    Settle();

    const fs::path trashed = trash / "files" / "Alpha";
    if (button == 1) {
        QVERIFY(fs::exists(TrackersFolder() / "Alpha"));
        QVERIFY(!fs::exists(trashed));
        // Cancel keeps everything: 2 trackers and 6 servers in the full list.
        QCOMPARE(List()->FullListCountItems(), 8);
        return;
    }
    QVERIFY(!fs::exists(TrackersFolder() / "Alpha"));
    QVERIFY(fs::exists(trashed));
    QVERIFY(fs::exists(TrackersFolder() / "Beta"));
    // Only Beta and its three servers are left in the full list.
    QCOMPARE(List()->FullListCountItems(), 4);
    QVERIFY(Row("Alpha") == nullptr);
    QCOMPARE(Shown("Beta").size(), 3);
    // The rows left the view but stay the list's until it is emptied.
    QCOMPARE(List()->CountAllRows(), 8);
}

void QuillmereWindowTest::toolbarAndMenusFollowTheSelection()
{
    Open("Alpha");
    auto* bar = static_cast<BMenuBar*>(fWindow->FindView("MENUBAR"));
    // dynamic_cast yields null for a view of another type, which the next check catches.
    auto* connectButton = dynamic_cast<HToolbarButton*>(fWindow->FindView("connectbtn"));
    auto* deleteButton = dynamic_cast<HToolbarButton*>(fWindow->FindView("delete"));
    QVERIFY(connectButton != nullptr && deleteButton != nullptr);
    struct State {
        bool connect;
        bool deleteTracker;
    };
    auto check = [&](const char* what, State expected) {
        // Called directly so menu items update their enabled state without opening the menu; the
        // toolbar follows on the next pulse.
        fWindow->MenusBeginning();
        QVERIFY2(bar->FindItem(kMsgConnect)->IsEnabled() == expected.connect, what);
        QVERIFY2(bar->FindItem(kMsgConnectNewWindow)->IsEnabled() == expected.connect, what);
        QVERIFY2(bar->FindItem(kMsgDeleteTracker)->IsEnabled() == expected.deleteTracker, what);
        QVERIFY2(bar->FindItem(kMsgRefreshAll)->IsEnabled(), what);
        Pulse();
        QVERIFY2(connectButton->IsEnabled() == expected.connect, what);
        QVERIFY2(deleteButton->IsEnabled() == expected.deleteTracker, what);
    };

    List()->DeselectAll();
    // Nothing selected disables both; a tracker enables only delete; a server enables only the
    // connect items. Refresh All is always enabled.
    check("nothing selected", { false, false });
    List()->Select(ShownIndex("Alpha"));
    check("tracker selected", { false, true });
    List()->Select(ShownIndex("Server 0"));
    check("server selected", { true, false });

    // A request carries the asking button's name; its pointer is not trusted.
    List()->DeselectAll();
    // The request names connectbtn and carries a pointer no view has; with nothing selected, the
    // named button must end up disabled.
    BMessage request(kMsgButtonState);
    request.AddString("name", "connectbtn");
    request.AddPointer("pointer", reinterpret_cast<void*>(0x10));
    fWindow->PostMessage(&request);
    Settle();
    QVERIFY(!connectButton->IsEnabled());

    // Find Next needs a keyword.
    fWindow->MenusBeginning();
    // No search has been run yet in this app, so Find Next starts disabled.
    QVERIFY(!bar->FindItem(kMsgFindNext)->IsEnabled());
    BMessage search(kMsgSearch);
    search.AddString("text", "server");
    fWindow->PostMessage(&search);
    Settle();
    fWindow->MenusBeginning();
    QVERIFY(bar->FindItem(kMsgFindNext)->IsEnabled());
    // An empty search text clears the keyword, and Find Next is disabled again.
    BMessage empty(kMsgSearch);
    empty.AddString("text", "");
    fWindow->PostMessage(&empty);
    Settle();
    fWindow->MenusBeginning();
    QVERIFY(!bar->FindItem(kMsgFindNext)->IsEnabled());
}

void QuillmereWindowTest::enterAndDoubleClickOpenAndCloseATrackerRow()
{
    Open("Alpha");
    // Counted after Alpha's query, so a new query shows as one more connection.
    const int before = fTracker->Connections();
    // A double click closes the open tracker row; a tracker row is no server, so nothing
    // is handed off.
    DoubleClick(ShownIndex("Alpha"));
    // The tracker row stays selected after the double click closed it.
    QVERIFY(!List()->IsExpanded(List()->FullListIndexOf(Row("Alpha"))));
    QCOMPARE(List()->CurrentSelection(), ShownIndex("Alpha"));

    // Enter, with the list focused by the click, opens it again: a new query.
    QTest::keyClick(test_support::WindowWidget(fWindow), Qt::Key_Return);
    // The key goes to the window's widget; the list has focus since the click, so Return reaches
    // it.
    Settle();
    QVERIFY(List()->IsExpanded(List()->FullListIndexOf(Row("Alpha"))));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            // Exactly one new connection means reopening ran one new query.
            return fTracker->Connections() == before + 1 && Shown("Alpha").size() == 3;
        }(),
        kWaitMs);
    // The init-cleared record is still empty, so neither the double click nor Return handed
    // anything to the client.
    QVERIFY(HandOffs(fRecordPath).empty());
}

void QuillmereWindowTest::anEmptyListTellsHowToAddATracker()
{
    // Restarted over an empty Trackers folder, so the list has no rows at all.
    StopApp();
    fs::remove_all(TrackersFolder());
    fs::create_directories(TrackersFolder());
    StartApp();
    // Dark pixels of text where the first row would be, in a list without rows.
    auto hintDrawn = [&] {
        // The window's pixels are taken first; the lock is held only while the list's top-left
        // corner is converted into window coordinates.
        const QImage image = test_support::WindowPixels(fWindow);
        fWindow->Lock();
        const BRect frame = List()->ConvertToParent(List()->Bounds());
        const BPoint origin = List()->Parent() != nullptr
            ? List()->Parent()->ConvertToScreen(frame.LeftTop())
            : frame.LeftTop();
        const BPoint corner = fWindow->ConvertFromScreen(origin);
        fWindow->Unlock();
        int dark = 0;
        // A box 192 by 20 pixels, 8 in from the left and 4 down from the list's top, is where the
        // hint's text is drawn.
        for (int y = int(corner.y) + 4; y < int(corner.y) + 24; y++) {
            for (int x = int(corner.x) + 8; x < int(corner.x) + 200; x++)
                dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        }
        return dark;
    };
    // More than 20 pixels with gray below 200 count as drawn text.
    QTRY_VERIFY_WITH_TIMEOUT(hintDrawn() > 20, kWaitMs);
    QCOMPARE(QString::fromUtf8(HListView::kEmptyHint),
        QStringLiteral("No trackers \u2014 File \u25B8 Add New Tracker\u2026"));
}

void QuillmereWindowTest::doubleClickHandsTheServerToTheClient()
{
    Open("Alpha");
    // cleanup of the previous test waited for any client to end, so none runs yet.
    QVERIFY(!be_roster->IsRunning(kClientSignature));

    // No client runs: it is started with the server as its first message.
    DoubleClick(ShownIndex("Server 1"));
    // Server 1's port 40000 does not fit in int16 and reads back as 40000 minus 65536, that is
    // -25536.
    QTRY_COMPARE_WITH_TIMEOUT(HandOffs(fRecordPath).size(), size_t(1), kWaitMs);
    BMessage handOff = HandOffs(fRecordPath).front();
    // The fields come in this order: login, password, address, port.
    QCOMPARE(peers::FieldNames(handOff),
        (QStringList { QStringLiteral("login"), QStringLiteral("password"),
            QStringLiteral("address"), QStringLiteral("port") }));
    QCOMPARE(handOff.FindString("login"), "");
    QCOMPARE(handOff.FindString("password"), "");
    QCOMPARE(handOff.FindString("address"), "10.0.0.1");
    QCOMPARE(handOff.FindInt16("port"), int16(-25536));

    // Running now: the message goes to it.
    QTRY_VERIFY_WITH_TIMEOUT(be_roster->IsRunning(kClientSignature), kWaitMs);
    // The team of the client started by the first hand-off.
    const team_id team = be_roster->TeamFor(kClientSignature);
    DoubleClick(ShownIndex("Server 0"));
    QTRY_COMPARE_WITH_TIMEOUT(HandOffs(fRecordPath).size(), size_t(2), kWaitMs);
    // Server 0's port, 5500, and the same team, so the message went to the running client rather
    // than a new one.
    QCOMPARE(HandOffs(fRecordPath).back().FindInt16("port"), int16(5500));
    QCOMPARE(be_roster->TeamFor(kClientSignature), team);
}

void QuillmereWindowTest::connectWithNewWindowLaunchesTheClient()
{
    Open("Alpha");
    List()->Select(ShownIndex("Server 1"));
    // The menu's connect-in-new-window command also hands off through the client, with port as the
    // last field.
    fWindow->PostMessage(kMsgConnectNewWindow);
    QTRY_COMPARE_WITH_TIMEOUT(HandOffs(fRecordPath).size(), size_t(1), kWaitMs);
    const BMessage handOff = HandOffs(fRecordPath).front();
    QCOMPARE(handOff.FindString("address"), "10.0.0.1");
    QCOMPARE(handOff.FindInt16("port"), int16(-25536));
    QCOMPARE(peers::FieldNames(handOff).last(), QStringLiteral("port"));
}

void QuillmereWindowTest::connectDialogRequestIsHandedOnByLaunching()
{
    Open("Alpha");
    // The toolbar's Connect opens the dialog with the selected server.
    List()->Select(ShownIndex("Server 1"));
    // With a server selected, the dialog opens filled with its address and port.
    fWindow->PostMessage(kMsgConnectDialog);
    auto connectDialog = [&]() -> HConnectWindow* {
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            if (auto* dialog = dynamic_cast<HConnectWindow*>(be_app->WindowAt(index)))
                return dialog;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(connectDialog() != nullptr, kWaitMs);
    HConnectWindow* dialog = connectDialog();
    QCOMPARE(dialog->Title(), "Connect");
    QCOMPARE(static_cast<BTextControl*>(dialog->FindView("address"))->Text(), "10.0.0.1");
    QCOMPARE(static_cast<BTextControl*>(dialog->FindView("port"))->Text(), "40000");
    // Closed at once; only its fields were checked.
    dialog->PostMessage(B_QUIT_REQUESTED);

    // The application hands a connect request on by launching, whether or not the client
    // runs, in its own field order.
    for (size_t count : { size_t(1), size_t(2) }) {
        // Posted twice: the first request launches the client and the second arrives while it
        // runs, and each adds one hand-off.
        BMessage request(kMsgConnectRequest);
        request.AddString("address", "hotline.example");
        request.AddString("login", "guest");
        request.AddString("password", "secret");
        // 40000 cast to int16 is -25536, the value read back below.
        request.AddInt16("port", static_cast<int16>(40000));
        be_app->PostMessage(&request);
        QTRY_COMPARE_WITH_TIMEOUT(HandOffs(fRecordPath).size(), count, kWaitMs);
    }
    const BMessage handOff = HandOffs(fRecordPath).back();
    QCOMPARE(peers::FieldNames(handOff),
        (QStringList { QStringLiteral("address"), QStringLiteral("port"),
            QStringLiteral("password"), QStringLiteral("login") }));
    QCOMPARE(handOff.FindString("address"), "hotline.example");
    QCOMPARE(handOff.FindInt16("port"), int16(-25536));
    QCOMPARE(handOff.FindString("password"), "secret");
    QCOMPARE(handOff.FindString("login"), "guest");
}

void QuillmereWindowTest::droppedServerBecomesABookmarkInTheFolder()
{
    Open("Alpha");
    const fs::path folder = fs::path(getenv("KIT_TEST_ROOT")) / "dropped";
    fs::create_directories(folder);
    entry_ref folderRef;
    QCOMPARE(get_ref_for_path(folder.c_str(), &folderRef), B_OK);
    // Runs in its own thread so it can answer the window's question while the test thread waits.
    auto* target = new DropTarget(folderRef);
    target->Run();
    auto drop = [&](BPoint where) {
        // The notice carries the drop point, and the window's messenger sends it with the target
        // as reply handler, so the window's question goes to the target.
        BMessage notice(kMsgDropNotice);
        notice.AddPoint("_old_drop_point_", where);
        BMessenger(nullptr, fWindow).SendMessage(&notice, target);
        Settle();
    };

    // Dropped back on the window: the window asks nothing and writes nothing.
    List()->Select(ShownIndex("Server 1"));
    const BRect frame = fWindow->Frame();
    // A point inside the window's frame counts as a drop back on the window.
    drop(BPoint(frame.left + 10, frame.top + 10));
    QCOMPARE(target->questions.load(), 0);
    QVERIFY(fs::is_empty(folder));

    // Outside the window: the window asks the target for the folder once, then writes the bookmark
    // named after the server.
    drop(BPoint(frame.right + 50, frame.bottom + 50));
    QTRY_COMPARE_WITH_TIMEOUT(target->questions.load(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(folder / "Server 1"), kWaitMs);
    BNode node((folder / "Server 1").c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = {};
    QCOMPARE(info.GetType(type), B_OK);
    // The file is typed and holds a flattened BMessage whose port is the int16 -25536 for 40000.
    QCOMPARE(type, "text/hotline-bookmarks");
    const std::string bytes = ReadFile(folder / "Server 1");
    BMessage bookmark;
    QCOMPARE(bookmark.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    QCOMPARE(bookmark.FindString("address"), "10.0.0.1");
    QCOMPARE(bookmark.FindString("login"), "");
    QCOMPARE(bookmark.FindInt16("port"), int16(-25536));

    // Nothing that can be written, nothing asked: the drop's source then answers that
    // nothing was saved. A tracker row yields no bookmark, nor does a server whose name
    // names no file in the folder.
    List()->Select(ShownIndex("Alpha"));
    // A tracker row is selected here, so this drop asks nothing.
    drop(BPoint(frame.right + 50, frame.bottom + 50));
    HTrackerItem* server = Row("Server 0");
    // Each name here can't be a file name in the folder, so no question is asked and nothing is
    // written.
    for (const char* name : { ".", "..", "a/b", "" }) {
        // The window is locked while the row's name changes and it is selected, as both touch the
        // window's list.
        fWindow->Lock();
        server->SetColumnContent(HTrackerItem::kNameColumn, name);
        List()->Select(List()->IndexOf(server));
        fWindow->Unlock();
        drop(BPoint(frame.right + 50, frame.bottom + 50));
    }
    // One question and one file in all, from the Server 1 drop only.
    QCOMPARE(target->questions.load(), 1);
    QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    target->PostMessage(B_QUIT_REQUESTED);
}

void QuillmereWindowTest::recordsForUnknownRowsOrAGoneWindowAreDropped()
{
    Open("Alpha");
    const int32 rows = List()->CountAllRows();
    HTrackerItem* server = Row("Server 0");
    // A parent that is no tracker row of the list, or no row at all, adds nothing.
    for (void* parent : { static_cast<void*>(server), reinterpret_cast<void*>(0x10) }) {
        // Each record names a parent that is either a server row or an address that is no row, so
        // neither may add a row.
        BMessage record(kMsgServerRecord);
        AddServerRecord(&record, "Intruder", "10.9.9.9", "", 5500, 1);
        record.AddPointer("parent", parent);
        record.AddInt32("query", 0);
        be_app->PostMessage(&record);
    }
    // Two pulses let the records pass from the application to the window and be handled.
    Pulse();
    Pulse();
    QCOMPARE(List()->CountAllRows(), rows);

    // Once the window has gone, what queries still post to the application is dropped.
    BMessenger window(nullptr, fWindow);
    window.SendMessage(B_QUIT_REQUESTED);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsValid(), kWaitMs);
    // These four message kinds are posted to the application after its window has quit.
    for (uint32 what : { kMsgServerRecord, kMsgQueryStatus, kMsgQueryEnded, kMsgNewTracker })
        be_app->PostMessage(what);
    // The application must handle them all without a window.
    QVERIFY(test_support::Settle(be_app, kWaitMs));
    // The app is deleted here and both pointers nulled, so cleanup's StopApp returns at once.
    delete fApp;
    fApp = nullptr;
    fWindow = nullptr;
}

void QuillmereWindowTest::stoppedQueriesLetGoOfTheirConnections_data()
{
    QTest::addColumn<bool>("quit");
    // The query is stopped either by deleting its tracker or by closing the window.
    QTest::newRow("tracker deleted") << false;
    QTest::newRow("window closed") << true;
}

void QuillmereWindowTest::stoppedQueriesLetGoOfTheirConnections()
{
    QFETCH(bool, quit);
    // A tracker that never answers, behind a firewall that serves one connection at a
    // time: the next connection is taken only once the query has let go of the first.
    FakeReply silent;
    // The stalling tracker holds the connection without answering.
    silent.stall = true;
    FakeTracker stalling(silent);
    FirewallScript script;
    script.relayPort = stalling.Port();
    FakeFirewall firewall(script);
    // The app is restarted so it reads preferences naming this firewall.
    WritePreferences(firewall.Port());
    StopApp();
    StartApp();

    List()->Expand(Row("Alpha"));
    // Waits until the stalling tracker's request holds six bytes, so the query's connection is
    // open and held.
    QTRY_COMPARE_WITH_TIMEOUT(stalling.Request().size(), size_t(6), kWaitMs);
    if (quit) {
        StopApp();
    } else {
        List()->Select(ShownIndex("Alpha"));
        fWindow->PostMessage(kMsgDeleteTracker);
        QTRY_VERIFY_WITH_TIMEOUT(Row("Alpha") == nullptr, kWaitMs);
    }
    // The test's own connection to the firewall is the second one; the firewall takes it only once
    // the first is let go.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(firewall.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QTRY_COMPARE_WITH_TIMEOUT(firewall.Connections(), 2, kWaitMs);
    close(socket);
    // The shared firewall's port is written back for the tests that follow; this test's tracker
    // and firewall end with its scope.
    WritePreferences(fFirewall->Port());
}

void QuillmereWindowTest::frameIsKeptAcrossTwoRuns()
{
    StopApp();
    // Attributes stay on the program's file: start from none.
    const fs::path program = ProgramFolder() / "Quillmere";
    // The frame is kept in the servwinrect attribute of the program file, removed here so the
    // first run uses the default frame.
    BNode(program.c_str()).RemoveAttr("servwinrect");

    auto run = [&](const QStringList& arguments) {
        // Any timeout, crash or non-zero exit gives an empty string, so the comparisons below
        // fail.
        QProcess process;
        process.start(QString::fromStdString(program.string()),
            QStringList { QString::fromLatin1(kFrameRun) } + arguments);
        if (!process.waitForFinished(kWaitMs))
            return QString();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // The first run opens at the default frame. The offscreen platform takes the position of
    // a window it shows first as that of its pretend border, 2 wide; the same shift then
    // applies to every start.
    const QStringList first = run({ QStringLiteral("120"), QStringLiteral("90"),
                                      QStringLiteral("520"), QStringLiteral("330") })
                                  .split(QLatin1Char('\n'));
    // The first run prints two lines: the frame it opened at and the frame after moving.
    QCOMPARE(first.size(), 2);
    const QStringList opened = first[0].split(QLatin1Char(' '));
    QCOMPARE(opened.size(), 5);
    // The default left edge is 40, so the shift is what the first run's left exceeds it by.
    const float shift = opened[1].toFloat() - 40;
    QVERIFY(shift == 0 || shift == 2);
    // The default frame 40 40 500 300 plus the shift; a shift of 2 gives "frame 42 42 502 302".
    QCOMPARE(first[0],
        QStringLiteral("frame %1 %1 %2 %3").arg(40 + shift).arg(500 + shift).arg(300 + shift));
    // The moved frame is printed unshifted, as set: 120 90 and 120 plus 520 by 90 plus 330.
    QCOMPARE(first[1], QStringLiteral("moved 120 90 640 420"));
    // The second run opens where the first was left.
    QCOMPARE(run({}),
        QStringLiteral("frame %1 %2 %3 %4")
            .arg(120 + shift)
            .arg(90 + shift)
            .arg(640 + shift)
            .arg(420 + shift));
    // The app started in this process runs from the same program file and opens at the stored 520
    // by 330.
    StartApp();
    QCOMPARE(fWindow->Frame().Width(), 520.0f);
    QCOMPARE(fWindow->Frame().Height(), 330.0f);
}

void QuillmereWindowTest::traceLinesEscapeControlCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");
    // Plain text comes out the same.
    QTest::newRow("plain") << QByteArray("Retro Den") << QByteArray("Retro Den");
    QTest::newRow("terminal escape")
        << QByteArray("a\x1b]0;x\x07z") << QByteArray("a\\x1B]0;x\\x07z");
    QTest::newRow("line ends and delete")
        << QByteArray("a\r\nb\x7f") << QByteArray("a\\x0D\\x0Ab\\x7F");
    QTest::newRow("UTF-8 unchanged") << QByteArray("\xc3\xa9\xe3\x81\x82 \xf0\x9f\x98\x80")
                                     << QByteArray("\xc3\xa9\xe3\x81\x82 \xf0\x9f\x98\x80");
}

// EscapeControlCharacters is called directly, with no window involved.
void QuillmereWindowTest::traceLinesEscapeControlCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);
    QCOMPARE(QByteArray::fromStdString(EscapeControlCharacters(text.constData())), escaped);
}

int main(int argc, char** argv)
{
    // Rerun from a program folder inside the test's private folder, with its own Trackers.
    test_support::RunFromPrivateProgramFolder(argv,
        { .variable = kFolderVariable,
            .name = "Quillmere",
            .program = "Quillmere",
            .subfolders = { "Trackers", "Bookmarks" } });
    // Checked after the rerun, so FrameRun runs from the copied program and uses its attribute.
    if (argc >= 2 && strcmp(argv[1], kFrameRun) == 0)
        return FrameRun(argc, argv);
    // The QApplication is built before the test object and kept for the whole run, as the window's
    // widgets need it.
    QApplication app(argc, argv);
    QuillmereWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QuillmereWindowTest.moc"
