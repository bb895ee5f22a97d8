// Server rows of Quillmere's real window dragged under a real X display, driven with xdotool
// as a user drags: out into the folder windows of two kinds of file manager (tests/peers), one
// that speaks direct save and one that only takes a list of files, and back onto the window.
// The window's servers come from the fake tracker through a SOCKS5 firewall that relays to
// it. The program reruns itself from a copy inside the test's private folder, so the Trackers
// folder is this run's alone.
#include <FakeFirewall.h>
#include <FakeTracker.h>

#include <HApp.h>
#include <HListView.h>
#include <HTrackerItem.h>
#include <HWindow.h>

#include <FindDirectory.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PointerDrag.h>
#include <PrivateProgramFolder.h>
#include <TestFiles.h>
#include <WindowProbe.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

constexpr int kWaitMs = 20000;
constexpr char kFolderVariable[] = "QUILLMERE_TEST_FOLDER";
constexpr char kServer[] = "Server 1";

namespace fs = std::filesystem;
using test_support::Flattened;
using test_support::ReadFile;
using test_support::WriteFile;

fs::path TestRoot()
{
    return fs::path(getenv("KIT_TEST_ROOT"));
}

// Every file and folder below root.
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        paths.insert(it->path().string());
    return paths;
}

} // namespace

class QuillmereDragTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void serverDraggedIntoAFolderBecomesABookmark_data();
    void serverDraggedIntoAFolderBecomesABookmark();
    void serverDroppedBackOnTheWindowWritesNothing();

private:
    HListView* List() const { return fWindow->List(); }
    // Selects the server row and returns a point on it, in screen coordinates.
    QPoint SelectServer();
    void Pulse();

    std::unique_ptr<FakeTracker> fTracker;
    std::unique_ptr<FakeFirewall> fFirewall;
    HApp* fApp = nullptr;
    HWindow* fWindow = nullptr;
};

void QuillmereDragTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    // The folder of a drag to a file manager goes as soon as the drag is over.
    test_support::SetDragFolderGrace(0);

    FakeReply reply;
    reply.servers = FakeTracker::Servers(3);
    fTracker = std::make_unique<FakeTracker>(reply);
    FirewallScript script;
    script.relayPort = fTracker->Port();
    fFirewall = std::make_unique<FakeFirewall>(script);

    // Every query goes through the firewall, which relays it to the fake tracker.
    BPath preferencesPath;
    find_directory(B_USER_SETTINGS_DIRECTORY, &preferencesPath, true);
    preferencesPath.Append("Velloran-Prefs");
    BMessage preferences('pref');
    preferences.AddInt32("encoding", 0);
    preferences.AddBool("sock5", true);
    preferences.AddString("firewall", "127.0.0.1");
    preferences.AddInt32("firewall_port", fFirewall->Port());
    preferences.AddBool("auth", false);
    WriteFile(preferencesPath.Path(), Flattened(preferences));
    BMessage tracker(0);
    tracker.AddString("address", "alpha.example");
    WriteFile(fs::path(getenv(kFolderVariable)) / "Trackers" / "Alpha", Flattened(tracker));

    fApp = new HApp;
    fApp->BLooper::Run();
    fWindow = fApp->MainWindow();
    QVERIFY(fWindow != nullptr);
    QVERIFY(test_support::WaitUntilShown(fWindow, kWaitMs));

    // The tracker opened as the user opens it, with its servers shown.
    fWindow->Lock();
    List()->Expand(static_cast<HTrackerItem*>(List()->ItemAt(0)));
    fWindow->Unlock();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Pulse();
            fWindow->Lock();
            const bool shown = List()->CountItems() == 4 && !List()->Judging();
            fWindow->Unlock();
            return shown;
        }(),
        kWaitMs);
    QTest::qWait(300);
}

void QuillmereDragTest::cleanupTestCase()
{
    if (fApp != nullptr) {
        BMessenger window(nullptr, fWindow);
        window.SendMessage(B_QUIT_REQUESTED);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsValid(), kWaitMs);
        delete fApp;
    }
    test_support::RemoveDragFolders();
    fFirewall.reset();
    fTracker.reset();
}

void QuillmereDragTest::Pulse()
{
    fWindow->PostMessage(B_PULSE);
    // The window answers a message it does not know once it has handled everything before.
    BMessage marker('SETL');
    BMessage reply;
    BMessenger(nullptr, fWindow).SendMessage(&marker, &reply, kWaitMs * 1000LL, kWaitMs * 1000LL);
}

QPoint QuillmereDragTest::SelectServer()
{
    fWindow->Lock();
    int32 index = -1;
    for (int32 row = 0; row < List()->CountItems(); row++) {
        auto* item = static_cast<HTrackerItem*>(List()->ItemAt(row));
        if (strcmp(item->CellText(HTrackerItem::kNameColumn), kServer) == 0)
            index = row;
    }
    BPoint point;
    if (index >= 0) {
        List()->Select(index);
        const BRect frame = List()->ItemFrame(index);
        point = List()->ConvertToScreen(BPoint(frame.left + 60, (frame.top + frame.bottom) / 2));
    }
    fWindow->Unlock();
    return index >= 0 ? QPoint(static_cast<int>(point.x), static_cast<int>(point.y)) : QPoint();
}

void QuillmereDragTest::serverDraggedIntoAFolderBecomesABookmark_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("directSave");
    QTest::newRow("direct save") << QStringLiteral(DIRECT_SAVE_TARGET) << true;
    QTest::newRow("list of files") << QStringLiteral(URI_LIST_TARGET) << false;
}

void QuillmereDragTest::serverDraggedIntoAFolderBecomesABookmark()
{
    QFETCH(QString, peer);
    QFETCH(bool, directSave);
    const fs::path folder = TestRoot() / QTest::currentDataTag();
    fs::create_directories(folder);
    const fs::path log = folder.string() + ".log";
    const fs::path saved = folder / kServer;
    // Whether the folder keeps the file type, which travels as an attribute.
    const fs::path probe = TestRoot() / "probe";
    WriteFile(probe, "");
    BNode probeNode(probe.c_str());
    const bool keepsTypes = BNodeInfo(&probeNode).SetType("text/plain") == B_OK;

    const QPoint from = SelectServer();
    QVERIFY(!from.isNull());
    QProcess target;
    QVERIFY(peers::StartPeer(target, peer,
        { QStringLiteral("40"), QStringLiteral("360"), QStringLiteral("300"), QStringLiteral("150"),
            QString::fromStdString(folder.string()), QString::fromStdString(log.string()) }));
    QVERIFY(peers::DragPointer(from, QPoint(150, 430)));
    QVERIFY(QTest::qWaitFor([&] { return target.state() == QProcess::NotRunning; }, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!test_support::DragRunning(), kWaitMs);

    const QString got = QString::fromStdString(ReadFile(log));
    QVERIFY2(got.contains(directSave ? QStringLiteral("answer S")
                                     : QStringLiteral("copied ") + QString::fromUtf8(kServer)),
        qPrintable(got));
    // One bookmark named after the server, nothing else.
    QCOMPARE(Tree(folder), (std::set<std::string> { saved.string() }));
    const std::string bytes = ReadFile(saved);
    BMessage bookmark;
    QCOMPARE(bookmark.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    QCOMPARE(bookmark.FindString("address"), "10.0.0.1");
    QCOMPARE(bookmark.FindString("login"), "");
    QCOMPARE(bookmark.FindString("password"), "");
    QCOMPARE(bookmark.FindInt16("port"), int16(5501));
    // A file manager that copies a list of files takes their content only.
    if (directSave && keepsTypes) {
        BNode node(saved.c_str());
        char type[B_MIME_TYPE_LENGTH] = {};
        QCOMPARE(BNodeInfo(&node).GetType(type), B_OK);
        QCOMPARE(type, "text/hotline-bookmarks");
    }
}

void QuillmereDragTest::serverDroppedBackOnTheWindowWritesNothing()
{
    // A folder the kit made for a file manager would stay for a while and show below.
    test_support::SetDragFolderGrace(60000000);
    const std::set<std::string> before = Tree(TestRoot());
    const QPoint from = SelectServer();
    QVERIFY(!from.isNull());
    fWindow->Lock();
    const BRect frame = fWindow->Frame();
    fWindow->Unlock();
    // Onto the list, below its rows.
    QVERIFY(peers::DragPointer(from,
        QPoint(static_cast<int>(frame.left + frame.Width() / 2),
            static_cast<int>(frame.bottom - 60))));
    QTRY_VERIFY_WITH_TIMEOUT(!test_support::DragRunning(), kWaitMs);
    Pulse();
    QTest::qWait(300);
    Pulse();
    const std::set<std::string> after = Tree(TestRoot());
    test_support::SetDragFolderGrace(0);
    QCOMPARE(after, before);
    // The window still lists the tracker and its servers.
    fWindow->Lock();
    const int32 rows = List()->CountItems();
    fWindow->Unlock();
    QCOMPARE(rows, 4);
}

int main(int argc, char** argv)
{
    // The kit's folders for drags go inside the test's private folder too.
    if (getenv(kFolderVariable) == nullptr && getenv("KIT_TEST_ROOT") != nullptr) {
        fs::create_directories(TestRoot() / "tmp");
        setenv("TMPDIR", (TestRoot() / "tmp").c_str(), 1);
    }
    // Rerun from a program folder inside the test's private folder, with its own Trackers.
    test_support::RunFromPrivateProgramFolder(argv,
        { .variable = kFolderVariable,
            .name = "Quillmere",
            .program = "Quillmere",
            .subfolders = { "Trackers", "Bookmarks" } });
    QApplication app(argc, argv);
    QuillmereDragTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QuillmereDragTest.moc"
