// HListView: server rows judged by the watcher against the filter, shown at the pulse or at
// the watcher's notice under their tracker rows, judged again when the filter changes;
// reopening a tracker; a watcher that sleeps when there is nothing to judge and judges each
// row once; rows removed while it judges; the sort order with empty cells.
#include "../tracker/TrackerTestSupport.h"

#include <FakeTracker.h>

#include <HListView.h>
#include <HTrackerConnection.h>
#include <HTrackerItem.h>
#include <TrackerMessages.h>

#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Window.h>

#include <QtTest>

#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

// Upper bound for every QTRY wait in this file; work on other threads (the watcher, the fake
// tracker) must finish within it, otherwise the check fails instead of hanging the run.
constexpr int kWaitMs = 10000;

// Builds a child row under the given tracker with a fixed address, port and user count, so only
// name and description differ between rows. Those are the two cells the filter tests vary. The
// false flag sets these rows apart from tracker rows, which pass true and no parent.
HTrackerItem* Server(HTrackerItem* tracker, const char* name, const char* desc = "")
{
    return new HTrackerItem(name, "10.0.0.1", 5500, 3, desc, false, tracker);
}

} // namespace

// Each test gets a fresh, unshown window and list from init(). The recording app, the alert
// watcher and the fake tracker are created once and shared by every test.
class HListViewTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsPassTheFilterByNameOrDescription_data();
    void rowsPassTheFilterByNameOrDescription();
    void pendingRowsAppearAtThePulseUnderTheirTracker();
    void readyRowsAppearWithoutAPulse();
    void everyRowIsJudgedOnce();
    void emptyCellsSortFirstInBothDirections();
    void filterChangeJudgesAgain();
    void expandDeletesEveryOldRowAndKeepsOthersWaiting();
    void recordsOfAReplacedQueryAreDropped();
    void trackerRowTellsHowItsQueryEnded_data();
    void trackerRowTellsHowItsQueryEnded();
    void watcherSleepsWhenThereIsNothingToJudge();
    void rowsRemovedWhileTheWatcherJudges();
    void contextMenuAndDragFollowTheSelection();

private:
    // Rows shown under the tracker, by name.
    std::set<std::string> Shown(HTrackerItem* tracker);
    // Waits until the watcher has judged everything there is.
    void WaitUntilJudged();
    // Adds a tracker row that points at the shared fake tracker's port and returns it as the
    // parent for Server().
    HTrackerItem* Tracker();

    // Collects messages delivered during a test: records, end messages and the count of ended
    // queries.
    RecordingApp* fApp = nullptr;
    // cleanup() requires its count of open alerts to fall back to zero after every test.
    std::unique_ptr<AlertWatcher> fAlerts;
    // Answers every query with the reply built in initTestCase().
    std::unique_ptr<FakeTracker> fTracker;
    // Recreated by init() and quit by cleanup(); stays locked for the whole test.
    BWindow* fWindow = nullptr;
    HListView* fList = nullptr;
};

void HListViewTest::initTestCase()
{
    // Set before any query starts, so queries in the ordinary tests do not end by idle timeout.
    // trackerRowTellsHowItsQueryEnded lowers it to 300 ms and sets it back to 60000 at its end.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", "60000");
    fApp = new RecordingApp;
    // Started once here so messages from queries opened in any test are collected into fApp.
    fApp->StartDelivering();
    fAlerts = std::make_unique<AlertWatcher>();
    FakeReply reply;
    // Every query is answered with three servers, which is why later tests wait for exactly three
    // records.
    reply.servers = FakeTracker::Servers(3);
    fTracker = std::make_unique<FakeTracker>(reply);
}

void HListViewTest::cleanupTestCase()
{
    // Torn down in reverse order of creation, with fApp deleted last.
    fTracker.reset();
    fAlerts.reset();
    delete fApp;
}

void HListViewTest::init()
{
    // Drops records and end messages left by an earlier test, so counts such as records.size()
    // start at zero.
    fApp->Clear();
    // Not shown, so the window never pulses by itself: the tests pulse.
    fWindow = new BWindow(BRect(100, 100, 799, 399), "servers", B_TITLED_WINDOW, 0);
    CLVContainerView* container = nullptr;
    // The constructor fills in the container. The container, not the list, is what gets added to
    // the window.
    fList = new HListView(BRect(0, 0, 680, 280), &container, "listview");
    fWindow->AddChild(container);
    // Locked for the whole test; the test thread calls the list directly under this lock, and
    // BWindow::Quit() in cleanup() expects the window to be locked.
    fWindow->Lock();
}

void HListViewTest::cleanup()
{
    // May run while the watcher is still judging. Both counts must be zero afterwards, so no row
    // is left in the pending queue or in the view.
    fList->RemoveAll();
    QCOMPARE(fList->CountAllRows(), 0);
    QCOMPARE(fList->FullListCountItems(), 0);
    fWindow->Quit();
    fWindow = nullptr;
    fList = nullptr;
    // Any alert raised during the test must have closed before the next test starts.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
}

HTrackerItem* HListViewTest::Tracker()
{
    auto* tracker
        = new HTrackerItem("Tracker", "127.0.0.1", fTracker->Port(), 0, "", true, nullptr);
    fList->AddServer(tracker);
    return tracker;
}

std::set<std::string> HListViewTest::Shown(HTrackerItem* tracker)
{
    std::set<std::string> names;
    // A tracker's subitems follow it directly in the full list. For example, a tracker at index 0
    // with two subitems gives indices 1 and 2. A set is returned because the tests do not check
    // order within a tracker.
    const int32 first = fList->FullListIndexOf(tracker) + 1;
    const int32 count = fList->FullListNumberOfSubitems(tracker);
    for (int32 index = first; index < first + count; index++)
        names.insert(static_cast<HTrackerItem*>(fList->FullListItemAt(index))
                         ->CellText(HTrackerItem::kNameColumn));
    return names;
}

void HListViewTest::WaitUntilJudged()
{
    // Polls until the list reports that the watcher has no row left to judge.
    QTRY_VERIFY_WITH_TIMEOUT(!fList->Judging(), kWaitMs);
}

void HListViewTest::rowsPassTheFilterByNameOrDescription_data()
{
    // keyword is the filter; passes says whether the tested row should pass it. The cases cover
    // matches in either cell, any letter case, and matches that would span both cells.
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("desc");
    QTest::addColumn<bool>("passes");

    QTest::newRow("no keyword") << QByteArray("") << QByteArray("Den") << QByteArray("") << true;
    QTest::newRow("name, other case")
        << QByteArray("abc") << QByteArray("The ABC Den") << QByteArray("") << true;
    QTest::newRow("description") << QByteArray("abc") << QByteArray("Den")
                                 << QByteArray("files aBc") << true;
    QTest::newRow("neither") << QByteArray("abc") << QByteArray("Den") << QByteArray("ab") << false;
    QTest::newRow("never across cells")
        << QByteArray("abc") << QByteArray("xab") << QByteArray("cx") << false;
    QTest::newRow("empty cells") << QByteArray("abc") << QByteArray("") << QByteArray("") << false;
    // The first 'a' starts a match that fails at the second 'a'. The match must restart there to
    // find "abc" at offset 1.
    QTest::newRow("after a false start")
        << QByteArray("abc") << QByteArray("aabc") << QByteArray("") << true;
    QTest::newRow("at the very end")
        << QByteArray("abc") << QByteArray("Den") << QByteArray("zzab abC") << true;
    // "ab" appears at the very end of the name, but the missing 'c' means there is no match.
    QTest::newRow("cut off by the end")
        << QByteArray("abc") << QByteArray("cab ab") << QByteArray("") << false;
}

void HListViewTest::rowsPassTheFilterByNameOrDescription()
{
    QFETCH(QByteArray, keyword);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, desc);
    QFETCH(bool, passes);

    HTrackerItem* tracker = Tracker();
    // Set before the rows are added, so each row is judged once against this keyword.
    fList->SetFilter(keyword.constData());
    fList->Add(Server(tracker, name.constData(), desc.constData()));
    // The marker always passes, since the keyword is either empty or "abc". The expected count is
    // therefore 1 plus the tested row.
    fList->Add(Server(tracker, "marker abc"));
    WaitUntilJudged();
    QCOMPARE(fList->CountPendingRows(), passes ? 2 : 1);
}

void HListViewTest::pendingRowsAppearAtThePulseUnderTheirTracker()
{
    HTrackerItem* first = Tracker();
    HTrackerItem* second = Tracker();
    fList->Add(Server(second, "b1"));
    fList->Add(Server(first, "a1"));
    fList->Add(Server(second, "b2"));
    // All three rows are judged and passed but held back from the view until the pulse.
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 3, kWaitMs);
    // Nothing enters the view before the pulse.
    QCOMPARE(fList->FullListCountItems(), 2);

    // The pulse moves each pending row under its own tracker, whatever order the rows were added
    // in.
    fList->Pulse();
    QCOMPARE(fList->CountPendingRows(), 0);
    QCOMPARE(Shown(first), (std::set<std::string> { "a1" }));
    QCOMPARE(Shown(second), (std::set<std::string> { "b1", "b2" }));
    // Shown rows are not queued again.
    WaitUntilJudged();
    QCOMPARE(fList->CountPendingRows(), 0);
}

void HListViewTest::readyRowsAppearWithoutAPulse()
{
    // A running window that never pulses: only the watcher's notice brings rows in.
    auto* window = new BWindow(BRect(100, 100, 799, 399), "notice", B_TITLED_WINDOW, 0);
    // A pulse rate of 0 turns pulses off, and Show() starts the window's own thread. Rows can
    // therefore only arrive through the watcher's notice to that thread.
    window->SetPulseRate(0);
    CLVContainerView* container = nullptr;
    auto* list = new HListView(BRect(0, 0, 680, 280), &container, "listview");
    window->AddChild(container);
    window->Show();
    window->Lock();
    auto* tracker = new HTrackerItem("Tracker", "127.0.0.1", 5498, 0, "", true, nullptr);
    list->AddServer(tracker);
    for (const char* name : { "a1", "a2", "a3" })
        list->Add(Server(tracker, name));
    // Unlocked so the window thread can handle the watcher's notice.
    window->Unlock();
    // Locks around each read, because the window thread changes the list while the test polls.
    auto shown = [&] {
        window->Lock();
        const int32 count = list->FullListNumberOfSubitems(tracker);
        window->Unlock();
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), 3, kWaitMs);
    // All three rows reached the view through the notice path.
    QCOMPARE(list->RowsShown(), uint64(3));
    window->Lock();
    // This test's own window is emptied under its lock and quit here; the fixture's window is left
    // for cleanup().
    list->RemoveAll();
    window->Quit();
}

void HListViewTest::everyRowIsJudgedOnce()
{
    HTrackerItem* tracker = Tracker();
    // The filter is set and judged before the baseline, so earlier judging is not counted in
    // before.
    fList->SetFilter("keep");
    WaitUntilJudged();
    const uint64 before = fList->RowsJudged();
    for (int index = 0; index < 300; index++)
        fList->Add(Server(tracker, index % 3 == 0 ? "keep" : "drop"));
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 100, kWaitMs);
    WaitUntilJudged();
    // Rows that failed the filter are not judged again while it stays.
    fList->Add(Server(tracker, "keep late"));
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 101, kWaitMs);
    WaitUntilJudged();
    // 300 + 1: the 200 rows that failed were not judged again when "keep late" was added.
    QCOMPARE(fList->RowsJudged() - before, uint64(301));
    // A filter change judges every row not shown again, once.
    fList->Pulse();
    fList->SetFilter("drop");
    WaitUntilJudged();
    QCOMPARE(fList->RowsJudged() - before, uint64(301 + 301));
    QCOMPARE(fList->CountPendingRows(), 200);
}

void HListViewTest::emptyCellsSortFirstInBothDirections()
{
    HTrackerItem* tracker = Tracker();
    // Mirrors the HTrackerItem constructor's arguments, so each row can vary address, port and
    // users as well as name and description.
    struct Row {
        const char* name;
        const char* address;
        uint16 port;
        uint16 users;
        const char* desc;
    };
    // Empty names and descriptions among the others: none of them may split the order
    // into runs.
    const Row rows[] = {
        { "Server number 498", "10.0.0.9", 5500, 12, "" },
        { "", "10.0.0.1", 10000, 9, "files" },
        { "alpha", "", 5501, 10, "Chat" },
        { "Beta", "9.1.1.1", 5500, 0, "" },
        { "", "10.0.0.2", 6000, 65535, "zeta" },
        { "gamma", "192.0.2.1", 40000, 3, "About everything" },
        { "Server number 499", "10.0.0.3", 5502, 7, "" },
    };
    for (const Row& row : rows)
        fList->Add(
            new HTrackerItem(row.name, row.address, row.port, row.users, row.desc, false, tracker));
    // No filter is set, so all seven rows pass and wait for the pulse.
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), int(std::size(rows)), kWaitMs);
    fList->Pulse();
    // The base-class Expand only opens the tracker row, without starting a query, so the seven
    // rows become visible to ItemAt().
    fList->ColumnListView::Expand(tracker);

    for (int32 column = HTrackerItem::kNameColumn; column <= HTrackerItem::kDescriptionColumn;
         column++) {
        for (bool descending : { false, true }) {
            // A click on the key turns its order round; on another column it sorts upwards.
            fList->HeaderClicked(column);
            if (descending != (fList->ColumnAt(column)->SortMode() == Descending))
                fList->HeaderClicked(column);
            QCOMPARE(fList->ColumnAt(column)->SortMode() == Descending, descending);
            const QString where = QStringLiteral("column %1, %2")
                                      .arg(column)
                                      .arg(descending ? "descending" : "ascending");
            bool seenFilled = false;
            // Index 0 is the tracker row and the servers fill indices 1 to 7, so the first pair
            // compared is (1, 2).
            for (int32 index = 2; index <= int32(std::size(rows)); index++) {
                const auto* previous = static_cast<HTrackerItem*>(fList->ItemAt(index - 1));
                const auto* row = static_cast<HTrackerItem*>(fList->ItemAt(index));
                const bool empty = row->CellText(column)[0] == '\0';
                // Latches once any earlier cell is filled; an empty cell found after that breaks
                // the rule.
                seenFilled |= previous->CellText(column)[0] != '\0';
                // Every empty cell before every filled one, in both directions.
                QVERIFY2(!(empty && seenFilled), qPrintable(where));
                // Pairs with an empty cell skip the CompareItems check. Only neighbours that are
                // both filled must be ordered in the chosen direction.
                if (empty || previous->CellText(column)[0] == '\0')
                    continue;
                const int order = HTrackerItem::CompareItems(previous, row, column);
                QVERIFY2(descending ? order >= 0 : order <= 0, qPrintable(where));
            }
        }
    }
    // By name upwards: the two nameless rows first, then every other in one run.
    fList->HeaderClicked(HTrackerItem::kDescriptionColumn);
    fList->HeaderClicked(HTrackerItem::kNameColumn);
    QStringList names;
    for (int32 index = 1; index <= int32(std::size(rows)); index++)
        names << QString::fromUtf8(
            static_cast<HTrackerItem*>(fList->ItemAt(index))->CellText(HTrackerItem::kNameColumn));
    // Besides the empty names first, the expected list shows "Beta" between "alpha" and "gamma",
    // so this order does not follow letter case.
    QCOMPARE(names,
        (QStringList {
            "", "", "alpha", "Beta", "gamma", "Server number 498", "Server number 499" }));
}

void HListViewTest::filterChangeJudgesAgain()
{
    HTrackerItem* tracker = Tracker();
    HTrackerItem* second = Tracker();
    fList->Add(Server(tracker, "ABC Den"));
    fList->Add(Server(tracker, "Other", "the abc files"));
    fList->Add(Server(tracker, "Plain"));
    fList->Add(Server(second, "Second abc"));
    fList->Add(Server(second, "Second plain"));
    // No filter is set, so all five rows pass.
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 5, kWaitMs);
    fList->Pulse();
    QCOMPARE(Shown(tracker).size(), size_t(3));
    QCOMPARE(Shown(second).size(), size_t(2));

    // Every tracker's rows leave the view, and those that pass come back under it.
    fList->SetFilter("abc");
    QCOMPARE(Shown(tracker).size(), size_t(0));
    QCOMPARE(Shown(second).size(), size_t(0));
    // Three pass "abc": "ABC Den" by name, "Other" by its description, and "Second abc".
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 3, kWaitMs);
    fList->Pulse();
    QCOMPARE(Shown(tracker), (std::set<std::string> { "ABC Den", "Other" }));
    QCOMPARE(Shown(second), (std::set<std::string> { "Second abc" }));

    fList->SetFilter("");
    // With an empty filter all five pass again.
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 5, kWaitMs);
    fList->Pulse();
    QCOMPARE(Shown(tracker).size(), size_t(3));
    QCOMPARE(Shown(second).size(), size_t(2));
    // Two tracker rows plus five server rows.
    QCOMPARE(fList->CountAllRows(), 7);

    // Rows taken out of the view are judged again.
    QCOMPARE(fList->RemoveChildren(tracker), 3);
    QCOMPARE(fList->FullListNumberOfSubitems(tracker), 0);
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 3, kWaitMs);
    fList->Pulse();
    QCOMPARE(Shown(tracker).size(), size_t(3));
}

void HListViewTest::expandDeletesEveryOldRowAndKeepsOthersWaiting()
{
    HTrackerItem* tracker = Tracker();
    HTrackerItem* other = Tracker();
    fList->Add(Server(tracker, "abc shown"));
    fList->Add(Server(tracker, "hidden"));
    // Only "abc shown" passes; "hidden" is rejected and kept out of the view.
    fList->SetFilter("abc");
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 1, kWaitMs);
    fList->Pulse();
    // Waiting for the pulse when the tracker is reopened: one row of each tracker.
    fList->Add(Server(tracker, "abc waiting"));
    fList->Add(Server(other, "abc other"));
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 2, kWaitMs);

    // HListView::Expand starts a query and deletes the tracker's shown, rejected and waiting rows.
    // That leaves two trackers plus the other tracker's pending row, which is three rows with one
    // still pending.
    fList->Expand(tracker);
    QVERIFY(tracker->Query() != nullptr);
    QCOMPARE(fList->CountAllRows(), 3);
    QCOMPARE(fList->CountPendingRows(), 1);
    fList->Pulse();
    // The new query's records are never passed to the list in this test, so nothing appears under
    // the reopened tracker.
    QCOMPARE(Shown(tracker).size(), size_t(0));
    QCOMPARE(Shown(other), (std::set<std::string> { "abc other" }));

    // Clearing the filter brings back no row of the old opening.
    fList->SetFilter("");
    WaitUntilJudged();
    fList->Pulse();
    QCOMPARE(Shown(tracker).size(), size_t(0));
    QCOMPARE(Shown(other), (std::set<std::string> { "abc other" }));
    // Closing the tracker row also clears its query.
    fList->Collapse(tracker);
    QCOMPARE(tracker->Query(), static_cast<HTrackerConnection*>(nullptr));
}

void HListViewTest::recordsOfAReplacedQueryAreDropped()
{
    HTrackerItem* tracker = Tracker();
    // A record naming a tracker row that was never opened has no query to belong to.
    BMessage stray(kMsgServerRecord);
    stray.AddPointer("parent", tracker);
    stray.AddInt32("query", 0);
    AddServerRecord(&stray, "Stray", "10.0.0.1", "", 5500, 1);
    // AddRecords returns the number of rows it added.
    QCOMPARE(fList->AddRecords(stray), 0);

    // Waits for the records themselves: an end message of an earlier query may still be on
    // its way and would end a wait for the end too early.
    fList->Expand(tracker);
    // Three records, because the fake tracker serves three servers.
    QTRY_COMPARE_WITH_TIMEOUT(int(fApp->records.size()), 3, kWaitMs);
    // Copied before Clear() so the first opening's records can be replayed after the second
    // opening.
    const std::vector<BMessage> first = fApp->records;
    fApp->Clear();
    // Reopening replaces the query, so records carrying the first query's "query" field no longer
    // match the tracker row.
    fList->Expand(tracker);
    QTRY_COMPARE_WITH_TIMEOUT(int(fApp->records.size()), 3, kWaitMs);

    // The first opening's records arrive late: they are dropped.
    for (const BMessage& record : first)
        QCOMPARE(fList->AddRecords(record), 0);
    for (const BMessage& record : fApp->records)
        QCOMPARE(fList->AddRecords(record), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 3, kWaitMs);
    fList->Pulse();
    QCOMPARE(fList->FullListNumberOfSubitems(tracker), 3);
}

void HListViewTest::trackerRowTellsHowItsQueryEnded_data()
{
    // kind picks the fake tracker's behaviour; users and description are the expected cells of the
    // tracker row once its query has ended.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("description");

    QTest::newRow("every server") << QByteArray("full") << QByteArray("3") << QByteArray("");
    QTest::newRow("no servers") << QByteArray("empty") << QByteArray("0")
                                << QByteArray("no servers");
    QTest::newRow("closed early") << QByteArray("cut") << QByteArray("1")
                                  << QByteArray("closed early");
    QTest::newRow("timed out") << QByteArray("silent") << QByteArray("") << QByteArray("timed out");
}

void HListViewTest::trackerRowTellsHowItsQueryEnded()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, description);
    // Set before the fake tracker and the query start, so a silent tracker ends the query within
    // 300 ms.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", "300");
    FakeReply reply;
    reply.servers = FakeTracker::Servers(kind == "empty" ? 0 : 3);
    std::string oneEntry;
    // The byte length of one encoded entry sets the cut point for the "cut" case; an empty
    // FakeServer stands in when there are no servers.
    FakeTracker::AppendEntry(oneEntry, reply.servers.empty() ? FakeServer {} : reply.servers[0]);
    if (kind == "cut")
        reply.closeAfter = long(14 + oneEntry.size() + 3);
    reply.stall = kind == "silent";
    FakeTracker tracker(reply);
    auto* row = new HTrackerItem("Tracker", "127.0.0.1", tracker.Port(), 0, "", true, nullptr);
    fList->AddServer(row);

    fList->Expand(row);
    // The first end message is the one for this opening's query.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    const BMessage ended = fApp->ends.front();
    // The row's cells stay empty until the end of its query is handled.
    QCOMPARE(row->CellText(HTrackerItem::kUsersColumn), "");
    // Handling the end message is what writes the users and description cells.
    fList->QueryEnded(ended);
    QCOMPARE(row->CellText(HTrackerItem::kUsersColumn), users.constData());
    QCOMPARE(row->CellText(HTrackerItem::kDescriptionColumn), description.constData());

    // Opened again, the row is empty until the new query ends; the old end changes nothing.
    fList->Expand(row);
    QCOMPARE(row->CellText(HTrackerItem::kDescriptionColumn), "");
    // The old end belongs to the replaced query, so it is ignored.
    fList->QueryEnded(ended);
    QCOMPARE(row->CellText(HTrackerItem::kDescriptionColumn), "");
    // Waits for the new query to end before the row is closed.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 2, kWaitMs);
    fList->Collapse(row);
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", "60000");
}

void HListViewTest::watcherSleepsWhenThereIsNothingToJudge()
{
    HTrackerItem* tracker = Tracker();
    // All 200 rows are later held back by the filter.
    for (int index = 0; index < 200; index++)
        fList->Add(Server(tracker, "Den"));
    fList->SetFilter("nothing matches");
    WaitUntilJudged();
    // With nothing new, and a filter that holds every row back, the watcher makes no pass.
    const uint64 idle = fList->WatcherPasses();
    QTest::qWait(300);
    QCOMPARE(fList->WatcherPasses(), idle);

    // The name contains the filter text, so the row passes and must wake the watcher.
    fList->Add(Server(tracker, "nothing matches here"));
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 1, kWaitMs);
    const uint64 woken = fList->WatcherPasses();
    QVERIFY(woken > idle);
    QTest::qWait(300);
    // After waking, the watcher makes at most one more pass before sleeping again.
    QVERIFY(fList->WatcherPasses() - woken <= 1);
}

void HListViewTest::rowsRemovedWhileTheWatcherJudges()
{
    HTrackerItem* tracker = Tracker();
    HTrackerItem* other = Tracker();
    constexpr int kRows = 1000;
    // Each round adds 1000 rows to each tracker. Expand(tracker) then deletes the tracker's rows
    // while the watcher may still be judging them.
    for (int round = 0; round < 10; round++) {
        for (int index = 0; index < kRows; index++) {
            fList->Add(Server(tracker, "Den"));
            fList->Add(Server(other, "Other"));
        }
        // The watcher is busy with the new rows while most of them go.
        fList->Expand(tracker);
        // Only the other tracker's rows build up. For example, after round 0 the count is 2 + 1000
        // = 1002.
        QCOMPARE(fList->CountAllRows(), 2 + kRows * (round + 1));
        fList->Pulse();
    }
    WaitUntilJudged();
    fList->Pulse();
    // All 10000 rows of the other tracker survived the removals and are shown after the last
    // pulse.
    QCOMPARE(fList->FullListNumberOfSubitems(other), 10 * kRows);
    QCOMPARE(fList->FullListNumberOfSubitems(tracker), 0);
    // Queued just before cleanup(), so RemoveAll runs while these rows may still be under
    // judgment.
    for (int index = 0; index < kRows; index++)
        fList->Add(Server(other, "late"));
    // cleanup() empties the list while the watcher may still be judging.
}

void HListViewTest::contextMenuAndDragFollowTheSelection()
{
    HTrackerItem* tracker = Tracker();
    fList->Add(Server(tracker, "Den"));
    QTRY_COMPARE_WITH_TIMEOUT(fList->CountPendingRows(), 1, kWaitMs);
    fList->Pulse();
    // Opened without a query.
    fList->ColumnListView::Expand(tracker);
    // Index 0 is the tracker, so index 1 is the "Den" row.
    auto* server = static_cast<HTrackerItem*>(fList->FullListItemAt(1));

    // Builds a fresh menu on each call and frees it, returning whether its first two items are
    // enabled.
    auto enabled = [this] {
        std::unique_ptr<BPopUpMenu> menu(fList->BuildContextMenu());
        return std::make_pair(menu->ItemAt(0)->IsEnabled(), menu->ItemAt(1)->IsEnabled());
    };
    // With nothing selected, or only the tracker row selected, both items stay disabled; selecting
    // a server row enables them.
    QCOMPARE(enabled(), std::make_pair(false, false));
    fList->Select(0);
    QCOMPARE(enabled(), std::make_pair(false, false));
    fList->Select(1);
    QCOMPARE(enabled(), std::make_pair(true, true));
    std::unique_ptr<BPopUpMenu> menu(fList->BuildContextMenu());
    QCOMPARE(menu->ItemAt(0)->Label(), "Connect");
    QCOMPARE(menu->ItemAt(0)->Message()->what, uint32('MCLI'));
    QCOMPARE(menu->ItemAt(1)->Label(), "Connect with New Window");
    QCOMPARE(menu->ItemAt(1)->Message()->what, uint32('MCNW'));

    // The caller owns the returned message, which carries the server's address and port.
    std::unique_ptr<BMessage> drag(HListView::DragMessageFor(server));
    QCOMPARE(drag->what, uint32('DATA'));
    QCOMPARE(drag->FindString("address"), "10.0.0.1");
    QCOMPARE(drag->FindInt16("port"), int16(5500));
    QCOMPARE(drag->FindString("be:types", 1), "application/octet-stream");
    // A tracker row yields no drag message.
    QCOMPARE(HListView::DragMessageFor(tracker), static_cast<BMessage*>(nullptr));
    QVERIFY(!fList->InitiateDrag(BPoint(0, 0), 1, false));
}

// The moc include is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(HListViewTest)
#include "HListViewTest.moc"
