// HTrackerItem: the cells of tracker and server rows, the sort order, and the query a
// tracker row owns, against the fake tracker.
#include "TrackerTestSupport.h"

#include <FakeTracker.h>
#include <PeerSockets.h>

#include <HTrackerConnection.h>
#include <HTrackerItem.h>
#include <TrackerMessages.h>

#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <ColumnListView.h>
#include <Window.h>

#include <WindowProbe.h>

#include <QtTest>

#include <memory>

namespace {

// Checks HTrackerItem rows through their cell texts, their drawn pixels, the static CompareItems,
// the display of a query outcome, and the Search/StopSearch lifecycle. One RecordingApp is made in
// initTestCase and kept for the whole run; it collects what a query posts: server records, status
// strings and an ended count. An AlertWatcher collects alerts. init empties both before each test
// and cleanup waits until no alert is open, so each test counts only its own events. The stalling
// query tests wait until the FakeTracker has seen the request before they stop, repeat or destroy,
// so the query is blocked on the reply. kWaitMs bounds every QTRY wait, in milliseconds.
constexpr int kWaitMs = 10000;

// Builds a tracker row with no parent: the true flag gives IsTracker, and the users and
// description given here are zero and empty.
std::unique_ptr<HTrackerItem> TrackerRow(const char* address, uint16 port)
{
    return std::make_unique<HTrackerItem>("Tracker", address, port, 0, "", true, nullptr);
}

// Builds a server row with no parent at a fixed address, so only the name, port and users vary
// between rows in the sort tests.
std::unique_ptr<HTrackerItem> ServerRow(const char* name, uint16 port, uint16 users)
{
    return std::make_unique<HTrackerItem>(name, "10.0.0.1", port, users, "files", false, nullptr);
}

// Whether the pixel is the grid's light grey.
bool IsGrid(const QImage& image, float x, float y)
{
    // The coordinates are truncated to whole pixels, and each channel may be off by 2 so that
    // slight colour rounding still counts as grid.
    const QColor pixel = image.pixelColor(int(x), int(y));
    return std::abs(pixel.red() - 216) <= 2 && std::abs(pixel.green() - 216) <= 2
        && std::abs(pixel.blue() - 216) <= 2;
}

} // namespace

class HTrackerItemTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsShowTheirData();
    void gridLinesRunAlongEveryCellButTheExpander();
    void sortsUsersByNumberAndTheRestAsText_data();
    void sortsUsersByNumberAndTheRestAsText();
    void trackerRowTellsHowItsQueryEnded_data();
    void trackerRowTellsHowItsQueryEnded();
    void searchPostsRecordsNamingTheRow();
    void searchAgainEndsTheRunningQueryFirst();
    void stopSearchReleasesABlockedQuery();
    void destroyingARowWithABlockedQueryReturns();
    void emptyAddressFailsToConnect();

private:
    // Owned here and deleted in cleanupTestCase; it outlives every test so that messages posted by
    // late-ending queries still have a receiver.
    RecordingApp* fApp = nullptr;
    std::unique_ptr<AlertWatcher> fAlerts;
};

void HTrackerItemTest::initTestCase()
{
    // Long enough that no wait below ends by the time-out.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", "60000");
    fApp = new RecordingApp;
    fApp->StartDelivering();
    fAlerts = std::make_unique<AlertWatcher>();
}

void HTrackerItemTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HTrackerItemTest::init()
{
    // Zeroing the records, statuses and ended count lets each QTRY_COMPARE on ended read this
    // test's queries alone.
    fApp->Clear();
    fAlerts->seen.clear();
}

void HTrackerItemTest::cleanup()
{
    // Fails the test if an alert is still open after kWaitMs, so no alert carries over into the
    // next test's count.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
}

void HTrackerItemTest::rowsShowTheirData()
{
    // Users 7 and description "ignored" are passed in, yet cells 5 and 6 read empty: a tracker row
    // shows those cells only after a query outcome is set.
    HTrackerItem tracker(
        "Retro Trackers", "tracker.example.org", 5498, 7, "ignored", true, nullptr);
    QVERIFY(tracker.IsTracker());
    QVERIFY(tracker.IsSuperItem());
    QVERIFY(tracker.GetColumnContentBitmap(1) != nullptr);
    QCOMPARE(tracker.CellText(2), "Retro Trackers");
    QCOMPARE(tracker.CellText(3), "tracker.example.org");
    QCOMPARE(tracker.CellText(4), "5498");
    QCOMPARE(tracker.CellText(5), "");
    QCOMPARE(tracker.CellText(6), "");
    QCOMPARE(tracker.Parent(), static_cast<HTrackerItem*>(nullptr));

    // Users 65535 is the largest uint16 and must print in full, and port 0 still prints as "0".
    HTrackerItem server("Den", "10.0.0.2", 0, 65535, "files", false, &tracker);
    QVERIFY(!server.IsTracker());
    QVERIFY(!server.IsSuperItem());
    QVERIFY(!server.IsQueued());
    QVERIFY(server.GetColumnContentBitmap(1) != nullptr);
    QVERIFY(server.GetColumnContentBitmap(1) != tracker.GetColumnContentBitmap(1));
    QCOMPARE(server.CellText(4), "0");
    QCOMPARE(server.CellText(5), "65535");
    QCOMPARE(server.CellText(6), "files");
    QCOMPARE(server.Parent(), &tracker);
    // The list, its sort and screen readers ask through the easy row: the same texts, and
    // null for an empty cell.
    const CLVEasyItem& asEasyRow = server;
    QCOMPARE(asEasyRow.GetColumnContentText(HTrackerItem::kNameColumn), "Den");
    QCOMPARE(asEasyRow.GetColumnContentText(HTrackerItem::kAddressColumn), "10.0.0.2");
    QCOMPARE(asEasyRow.GetColumnContentText(HTrackerItem::kDescriptionColumn), "files");
    // Through the easy row the icon cell is null, while CellText for the same column gives "" (see
    // the blank row below).
    QCOMPARE(asEasyRow.GetColumnContentText(HTrackerItem::kIconColumn),
        static_cast<const char*>(nullptr));
    QCOMPARE(
        static_cast<const CLVEasyItem&>(tracker).GetColumnContentText(HTrackerItem::kUsersColumn),
        static_cast<const char*>(nullptr));
    // An empty cell reads as empty text, never as null.
    HTrackerItem blank("", "", 1, 0, "", false, &tracker);
    QCOMPARE(blank.CellText(6), "");
    QCOMPARE(blank.CellText(1), "");
}

void HTrackerItemTest::gridLinesRunAlongEveryCellButTheExpander()
{
    auto* window = new BWindow(BRect(100, 100, 599, 299), "rows", B_TITLED_WINDOW, 0);
    CLVContainerView* container = nullptr;
    auto* list = new ColumnListView(BRect(0, 0, 480, 180), &container, "listview", B_FOLLOW_ALL,
        B_WILL_DRAW, B_SINGLE_SELECTION_LIST, true);
    // Columns are expander, icon, name, address, port, users and description, so the borders fall
    // at 20, 40, 140, 220, 270, 320 and 420 in list coordinates. The probes at 100, 200 and 280
    // then land in name, address and users, 460 lands past the last column, and 10 lands in the
    // expander.
    const float widths[] = { 20, 20, 100, 80, 50, 50, 100 };
    for (int column = 0; column < 7; column++)
        list->AddColumn(new CLVColumn(column < 2 ? nullptr : "Column", widths[column],
            column == 0 ? CLV_EXPANDER | CLV_LOCK_AT_BEGINNING | CLV_NOT_MOVABLE : 0, 10));
    window->AddChild(container);
    HTrackerItem row("Retro Trackers", "127.0.0.1", 5498, 0, "", true, nullptr);
    // The row lives on this stack frame, so it is removed from the list before the window quits.
    list->AddItem(&row);
    window->Show();

    // Window coordinates of the row: the container sits at the window's origin.
    window->Lock();
    const BRect frame = list->ItemFrame(0).OffsetByCopy(list->Frame().LeftTop());
    window->Unlock();
    auto pixels = [window] { return test_support::WindowPixels(window); };
    // A grid pixel on the row's top edge in the address column means the row has been drawn; a
    // single snapshot then serves every check below.
    QTRY_VERIFY_WITH_TIMEOUT(IsGrid(pixels(), 200, frame.top), kWaitMs);
    const QImage image = pixels();
    const float middle = (frame.top + frame.bottom) / 2;
    // Name, address, users and the strip right of the last column.
    for (float x : { 100.0f, 200.0f, 280.0f, 460.0f }) {
        QVERIFY2(IsGrid(image, x, frame.top), qPrintable(QString::number(x)));
        QVERIFY2(IsGrid(image, x, frame.bottom), qPrintable(QString::number(x)));
        // Halfway between the edges there must be no grid, so the lines run only along the top and
        // bottom of each cell.
        QVERIFY2(!IsGrid(image, x, middle), qPrintable(QString::number(x)));
    }
    QVERIFY(!IsGrid(image, 10, frame.top));
    QVERIFY(!IsGrid(image, 10, frame.bottom));

    // BWindow::Quit needs the window locked.
    window->Lock();
    list->RemoveItem(&row);
    window->Quit();
}

void HTrackerItemTest::sortsUsersByNumberAndTheRestAsText_data()
{
    QTest::addColumn<QByteArray>("firstName");
    QTest::addColumn<QByteArray>("secondName");
    QTest::addColumn<int>("firstValue");
    QTest::addColumn<int>("secondValue");
    // key is the column passed to CompareItems, and order is the expected result for first against
    // second.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");

    QTest::newRow("users as numbers") << QByteArray("a") << QByteArray("a") << 9 << 10 << 5 << -1;
    // Ports compare as text, so "10000" sorts before "5500" because '1' comes before '5', even
    // though 10000 is larger.
    QTest::newRow("port as text") << QByteArray("a") << QByteArray("a") << 10000 << 5500 << 4 << -1;
    QTest::newRow("name ignores case")
        << QByteArray("Retro Den") << QByteArray("retro den") << 1 << 2 << 2 << 0;
    // With case ignored, "b" against "a" gives 1.
    QTest::newRow("name as text") << QByteArray("b") << QByteArray("A") << 1 << 1 << 2 << 1;
    // The icon column ties every pair, whatever the names and values.
    QTest::newRow("icons are equal") << QByteArray("a") << QByteArray("b") << 1 << 2 << 1 << 0;
    // Empty cells come first and are equal among themselves, so that a row without a
    // name cannot split the order into runs.
    QTest::newRow("an empty cell comes first")
        << QByteArray("") << QByteArray("b") << 1 << 2 << 2 << -1;
    QTest::newRow("two empty cells are equal")
        << QByteArray("") << QByteArray("") << 1 << 2 << 2 << 0;
}

void HTrackerItemTest::sortsUsersByNumberAndTheRestAsText()
{
    QFETCH(QByteArray, firstName);
    QFETCH(QByteArray, secondName);
    QFETCH(int, firstValue);
    QFETCH(int, secondValue);
    QFETCH(int, key);
    QFETCH(int, order);
    // The value goes into both the port and the users.
    auto first = ServerRow(firstName.constData(), uint16(firstValue), uint16(firstValue));
    auto second = ServerRow(secondName.constData(), uint16(secondValue), uint16(secondValue));
    QCOMPARE(HTrackerItem::CompareItems(first.get(), second.get(), key), order);
    // Swapping the arguments must flip the sign, which keeps the comparison consistent for the
    // sort.
    QCOMPARE(HTrackerItem::CompareItems(second.get(), first.get(), key), -order);
}

void HTrackerItemTest::trackerRowTellsHowItsQueryEnded_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("servers");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("description");

    // The users cell shows the count only for outcomes that got an answer. It is empty for refused
    // and not connected, where the count is -1, and empty for stopped even with 5 servers.
    QTest::newRow("complete") << int(kQueryComplete) << 3 << QByteArray("3") << QByteArray("");
    QTest::newRow("no servers") << int(kQueryNoServers) << 0 << QByteArray("0")
                                << QByteArray("no servers");
    QTest::newRow("refused") << int(kQueryRefused) << -1 << QByteArray("")
                             << QByteArray("connection refused");
    QTest::newRow("timed out after two")
        << int(kQueryTimedOut) << 2 << QByteArray("2") << QByteArray("timed out");
    QTest::newRow("closed early") << int(kQueryClosedEarly) << 1 << QByteArray("1")
                                  << QByteArray("closed early");
    QTest::newRow("not connected")
        << int(kQueryNotConnected) << -1 << QByteArray("") << QByteArray("could not connect");
    QTest::newRow("stopped") << int(kQueryStopped) << 5 << QByteArray("") << QByteArray("");
}

void HTrackerItemTest::trackerRowTellsHowItsQueryEnded()
{
    QFETCH(int, outcome);
    QFETCH(int, servers);
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, description);
    auto row = TrackerRow("127.0.0.1", 5498);
    row->SetQueryOutcome(outcome, servers);
    QCOMPARE(row->CellText(HTrackerItem::kUsersColumn), users.constData());
    QCOMPARE(row->CellText(HTrackerItem::kDescriptionColumn), description.constData());
    // The row's other cells stay as they were.
    QCOMPARE(row->CellText(HTrackerItem::kAddressColumn), "127.0.0.1");
    QCOMPARE(row->CellText(HTrackerItem::kPortColumn), "5498");
    // Trackers sort by the count they show.
    auto other = TrackerRow("127.0.0.1", 5498);
    other->SetQueryOutcome(kQueryComplete, 10);
    // A shown count below 10 must sort first. Comparing "2" with "10" as text would give 1, so
    // this also shows tracker users compare as numbers.
    if (!users.isEmpty())
        QCOMPARE(
            HTrackerItem::CompareItems(row.get(), other.get(), HTrackerItem::kUsersColumn), -1);
    // Clearing empties both cells again, as on a fresh row.
    row->ClearQueryOutcome();
    QCOMPARE(row->CellText(HTrackerItem::kUsersColumn), "");
    QCOMPARE(row->CellText(HTrackerItem::kDescriptionColumn), "");
}

void HTrackerItemTest::searchPostsRecordsNamingTheRow()
{
    FakeReply reply;
    // Each of the three servers becomes one record, and each carries the row as its "parent"
    // pointer so the receiver can place it under this tracker.
    reply.servers = FakeTracker::Servers(3);
    FakeTracker tracker(reply);
    auto row = TrackerRow("127.0.0.1", tracker.Port());

    row->Search();
    // The query exists as soon as Search returns, before any reply.
    QVERIFY(row->Query() != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    QCOMPARE(int(fApp->records.size()), 3);
    for (const BMessage& record : fApp->records)
        QCOMPARE(record.FindPointer("parent"), static_cast<void*>(row.get()));
    // The ended query stays with the row until the next search.
    QVERIFY(row->Query() != nullptr);
}

void HTrackerItemTest::searchAgainEndsTheRunningQueryFirst()
{
    FakeReply reply;
    reply.stall = true;
    FakeTracker tracker(reply);
    auto row = TrackerRow("127.0.0.1", tracker.Port());

    row->Search();
    // Waiting for two statuses and then for one request at the tracker ensures the query is
    // blocked reading the stalled reply, not still connecting.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->statuses.size(), 2, kWaitMs);
    // The query waits for the answer once its request is in.
    QTRY_COMPARE_WITH_TIMEOUT(tracker.Requests(), 1, kWaitMs);
    row->Search();
    // The first query ended before the second began.
    QTRY_VERIFY_WITH_TIMEOUT(fApp->statuses.size() >= 4, kWaitMs);
    // "idle" before the second "Connecting" shows the first query ended before the second started.
    QCOMPARE(fApp->statuses[2], QByteArray("idle"));
    QCOMPARE(fApp->statuses[3], QByteArray("Connecting to 127.0.0.1"));
    QVERIFY(fApp->ended >= 1);
    // Destroying the row ends the second query as well, bringing ended to 2.
    row.reset();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 2, kWaitMs);
}

void HTrackerItemTest::stopSearchReleasesABlockedQuery()
{
    FakeReply reply;
    reply.stall = true;
    FakeTracker tracker(reply);
    auto row = TrackerRow("127.0.0.1", tracker.Port());

    // Nothing to stop yet.
    row->StopSearch();
    QCOMPARE(row->Query(), static_cast<HTrackerConnection*>(nullptr));
    row->Search();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->statuses.size(), 2, kWaitMs);
    // The query waits for the answer once its request is in.
    QTRY_COMPARE_WITH_TIMEOUT(tracker.Requests(), 1, kWaitMs);
    row->StopSearch();
    // Query is null as soon as StopSearch returns, while the ended count arrives later, so it is
    // waited for.
    QCOMPARE(row->Query(), static_cast<HTrackerConnection*>(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    QCOMPARE(fApp->statuses.last(), QByteArray("idle"));
    // A stopped query raises no alert, unlike a failed connection.
    QVERIFY(fAlerts->seen.isEmpty());
}

void HTrackerItemTest::destroyingARowWithABlockedQueryReturns()
{
    FakeReply reply;
    reply.stall = true;
    FakeTracker tracker(reply);
    auto row = TrackerRow("127.0.0.1", tracker.Port());
    row->Search();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->statuses.size(), 2, kWaitMs);
    // The query waits for the answer once its request is in.
    QTRY_COMPARE_WITH_TIMEOUT(tracker.Requests(), 1, kWaitMs);
    // The row is destroyed while its query is blocked on the stalled reply; reaching the next line
    // shows the destructor does not hang.
    row.reset();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    QVERIFY(fAlerts->seen.isEmpty());
}

void HTrackerItemTest::emptyAddressFailsToConnect()
{
    // An empty address with a port nobody listens on cannot connect. The single alert's text ends
    // after the colon, where the empty address is appended.
    auto row = TrackerRow("", peers::FreePort());
    row->Search();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].text, QByteArray("Could not connect to tracker: "));
}

// The macro creates no application object; initTestCase makes the RecordingApp instead.
QTEST_APPLESS_MAIN(HTrackerItemTest)

#include "HTrackerItemTest.moc"
