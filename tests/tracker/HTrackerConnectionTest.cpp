// HTrackerConnection against real peers on loopback: a fake tracker that behaves like the
// real ones, a recording SOCKS5 firewall for the bytes and the refusals, and microsocks for
// the real path. The application object records what the query posts; alerts are answered
// as they appear and noted.
#include <FakeFirewall.h>
#include <FakeTracker.h>
#include <PeerSockets.h>

#include "TrackerTestSupport.h"

#include <HTrackerConnection.h>
#include <TrackerMessages.h>

#include <Alert.h>
#include <Application.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <StringView.h>
#include <TextView.h>

#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ten seconds for each QTRY wait, and for starting and stopping microsocks.
constexpr int kWaitMs = 10000;
// Long enough that a test which ends sooner did not end by the time-out.
constexpr char kLongIdle[] = "60000";
// 300 ms, set through QUILLMERE_IDLE_TIMEOUT_MS in tests that wait on silence, so their queries
// give up quickly.
constexpr char kShortIdle[] = "300";

// Whether bytes (or a connection, for a listening socket) wait to be read; never blocks.
bool Readable(int socket)
{
    // A timeout of 0 makes poll return at once; a result of 1 means this single entry has events,
    // and only POLLIN counts, not an error or a hang-up alone.
    pollfd entry { socket, POLLIN, 0 };
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// Preferences as the Hotline client writes them.
struct Preferences {
    int encoding = -1; // -1: no field
    bool socks = false;
    const char* firewall = nullptr;
    // Written as an int32 field, though a port needs only 16 bits; sendsTheHandshakeBytes sets a
    // bit above them.
    int firewallPort = 0;
    bool auth = false;
    const char* user = nullptr;
    const char* password = nullptr;
};

QString PreferencesPath()
{
    BPath path;
    // The last argument asks find_directory to create the settings folder when it is missing, so
    // the file below can be opened.
    find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
    path.Append("Velloran-Prefs");
    return QString::fromUtf8(path.Path());
}

void WritePreferences(const Preferences& settings)
{
    // Optional texts are left out when null, and encoding when negative, so a test can write files
    // lacking those fields.
    BMessage message('pref');
    if (settings.encoding >= 0)
        message.AddInt32("encoding", settings.encoding);
    message.AddBool("sock5", settings.socks);
    if (settings.firewall != nullptr)
        message.AddString("firewall", settings.firewall);
    message.AddInt32("firewall_port", settings.firewallPort);
    message.AddBool("auth", settings.auth);
    if (settings.user != nullptr)
        message.AddString("firewall_user", settings.user);
    if (settings.password != nullptr)
        message.AddString("firewall_password", settings.password);
    // FlattenedSize gives the exact buffer size; a QVERIFY failing inside this helper returns only
    // from the helper, but the running test is still marked failed.
    QByteArray bytes(int(message.FlattenedSize()), '\0');
    QVERIFY(message.Flatten(bytes.data(), bytes.size()) == B_OK);
    QFile file(PreferencesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when QFile goes out of scope at the end of the function, so the whole
    // message is on disk before the caller starts a query.
    file.write(bytes);
}

// Preferences that send every query through the SOCKS5 firewall on loopback at port.
Preferences ThroughFirewall(int port)
{
    Preferences preferences;
    preferences.socks = true;
    preferences.firewall = "127.0.0.1";
    preferences.firewallPort = port;
    return preferences;
}

QByteArray Bytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray PortBytes(uint16_t port)
{
    // Network order, high byte first: 5498 (0x157A) gives 0x15 then 0x7A.
    const char bytes[2] = { char(port >> 8), char(port & 0xFF) };
    return QByteArray(bytes, 2);
}

// microsocks on a free loopback port, stopped with the object.
class Microsocks {
public:
    Microsocks(const char* user, const char* password)
    {
        // microsocks listens on loopback only, at a port chosen here before the process starts.
        fPort = peers::FreePort();
        QStringList arguments = { QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
            QStringLiteral("-p"), QString::number(fPort) };
        // -u and -P are passed only when a user is given; with a null user microsocks is started
        // without credentials.
        if (user != nullptr)
            arguments << QStringLiteral("-u") << QString::fromUtf8(user) << QStringLiteral("-P")
                      << QString::fromUtf8(password);
        fProcess.start(QStringLiteral("microsocks"), arguments);
        fProcess.waitForStarted(kWaitMs);
    }
    ~Microsocks()
    {
        // Killed, then waited for, so the process and its port are gone before the next test.
        fProcess.kill();
        fProcess.waitForFinished(kWaitMs);
    }

    // Waits until it takes connections.
    bool Ready()
    {
        // A started process is not yet a listening one: this connects repeatedly until a
        // connection succeeds, closing each probe at once.
        return QTest::qWaitFor(
            [this] {
                const int probe = peers::ConnectLoopback(fPort);
                if (probe < 0)
                    return false;
                close(probe);
                return true;
            },
            kWaitMs);
    }

    uint16_t Port() const { return fPort; }

private:
    QProcess fProcess;
    uint16_t fPort = 0;
};

// The aggregate's fields in order: address, port, users, name, description.
FakeServer Server(
    const char* address, uint16_t port, uint16_t users, std::string name, std::string description)
{
    return { address, port, users, std::move(name), std::move(description) };
}

// The statuses of a query that reaches the tracker and reads the whole list; the two spaces after
// 'from' belong to the expected text and are compared byte for byte.
const QList<QByteArray> kFullRun = { "Connecting to 127.0.0.1", "Sending command to 127.0.0.1",
    "Receiving servers from  127.0.0.1", "idle" };

} // namespace

class HTrackerConnectionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void postsEveryServerAndEnds_data();
    void postsEveryServerAndEnds();
    void recordsCarryTheWireValues_data();
    void recordsCarryTheWireValues();
    void printsTheServerCount();
    void brokenRepliesEndSilently_data();
    void brokenRepliesEndSilently();
    void serversArePostedBeforeTheQueryWaits();
    void directFailuresAlert_data();
    void directFailuresAlert();
    void preferencesFileThatCannotBeReadAlertsOnce();
    void sendsTheHandshakeBytes_data();
    void sendsTheHandshakeBytes();
    void firewallRefusalsAlert_data();
    void firewallRefusalsAlert();
    void overlongCredentialsAreNeverSent();
    void reachesTheTrackerThroughMicrosocks_data();
    void reachesTheTrackerThroughMicrosocks();
    void microsocksRefusalsAlert_data();
    void microsocksRefusalsAlert();
    void stoppingABlockedQueryEndsIt_data();
    void stoppingABlockedQueryEndsIt();
    void destroyingABlockedQueryReturns_data();
    void destroyingABlockedQueryReturns();
    void destroyingWhileItsAlertIsOpenDoesNotDeadlock();
    void destroyingAnUnstartedQueryRunsNothing();

private:
    // Runs a query of the tracker to its end.
    void RunQuery(const char* address, uint16_t port);
    // The end-of-query message tells how the query ended and how many servers it sent.
    void CheckEnd(int32 outcome, int32 servers);

    // Made in initTestCase and deleted in cleanupTestCase, after the alert watcher has been
    // destroyed.
    RecordingApp* fApp = nullptr;
    std::unique_ptr<AlertWatcher> fAlerts;
    int fParentStandIn = 0;
    // The tests only compare this pointer's value: it holds the address of an int, so the records
    // and end message can be checked for echoing it.
    BListItem* fParent = reinterpret_cast<BListItem*>(&fParentStandIn);
};

void HTrackerConnectionTest::initTestCase()
{
    // The application is made once for all tests and before the alert watcher, which is destroyed
    // first in cleanupTestCase.
    fApp = new RecordingApp;
    fApp->StartDelivering();
    fAlerts = std::make_unique<AlertWatcher>();
}

void HTrackerConnectionTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HTrackerConnectionTest::init()
{
    // No query runs between tests, so changing the environment races nothing.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", kLongIdle);
    // Each test starts without a preferences file, so a query runs with its defaults unless the
    // test writes one.
    QFile::remove(PreferencesPath());
    // Clears what the last test recorded and lets alerts be answered as they appear again, in case
    // a test held them.
    fApp->Clear();
    fAlerts->seen.clear();
    fAlerts->Hold(false);
}

void HTrackerConnectionTest::cleanup()
{
    // A test ends only once no alert is left open, so none carries into the next test's counts.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
}

void HTrackerConnectionTest::RunQuery(const char* address, uint16_t port)
{
    // The query is destroyed when RunQuery returns, after its end message has arrived.
    auto query = std::make_unique<HTrackerConnection>(address, port, fParent);
    QCOMPARE(query->Start(), B_OK);
    // Waits for the end message; the records and statuses are then complete for the checks the
    // caller makes.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    // The end names the query and its row, like the records.
    const BMessage& ended = fApp->ends.front();
    QCOMPARE(ended.FindPointer("parent"), static_cast<void*>(fParent));
    // The end carries the query's serial number, so it can be told apart from the end of another
    // query.
    QCOMPARE(ended.FindInt32("query"), static_cast<int32>(query->Serial()));
}

void HTrackerConnectionTest::CheckEnd(int32 outcome, int32 servers)
{
    // Exactly one end per query; servers is -1 where the reply header was never read, as the
    // broken and failed queries expect.
    QCOMPARE(fApp->ends.size(), size_t(1));
    QCOMPARE(fApp->ends.front().FindInt32("outcome"), outcome);
    QCOMPARE(fApp->ends.front().FindInt32("servers"), servers);
}

void HTrackerConnectionTest::postsEveryServerAndEnds_data()
{
    QTest::addColumn<int>("servers");
    QTest::addColumn<size_t>("pieceSize");
    QTest::addColumn<std::vector<size_t>>("breaks");

    // pieceSize 0 sends the reply in one write and 1 a byte at a time; breaks are the indexes of
    // servers that start a new batch, so 4 servers with {1, 2, 3} make four batches of one.
    QTest::newRow("no servers") << 0 << size_t(0) << std::vector<size_t> {};
    QTest::newRow("one write") << 5 << size_t(0) << std::vector<size_t> {};
    QTest::newRow("one byte at a time") << 5 << size_t(1) << std::vector<size_t> { 2 };
    // Each batch header sits between two entries and counts no server.
    QTest::newRow("a batch for every server") << 4 << size_t(0) << std::vector<size_t> { 1, 2, 3 };
    QTest::newRow("300 servers in two batches") << 300 << size_t(0) << std::vector<size_t> { 150 };
    QTest::newRow("2000 servers in one write") << 2000 << size_t(0) << std::vector<size_t> {};
}

void HTrackerConnectionTest::postsEveryServerAndEnds()
{
    QFETCH(int, servers);
    QFETCH(size_t, pieceSize);
    QFETCH(std::vector<size_t>, breaks);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(size_t(servers));
    reply.pieceSize = pieceSize;
    reply.batchBreaks.insert(breaks.begin(), breaks.end());
    FakeTracker tracker(reply);

    RunQuery("127.0.0.1", tracker.Port());

    // The query's request is the six bytes HTRK, 0, 1.
    QCOMPARE(Bytes(tracker.Request()), QByteArray("HTRK\x00\x01", 6));
    QCOMPARE(fApp->statuses, kFullRun);
    // One record per server, in the order the tracker sent them.
    QCOMPARE(int(fApp->records.size()), servers);
    for (int index = 0; index < servers; index++) {
        const FakeServer& sent = reply.servers[size_t(index)];
        const BMessage& record = fApp->records[size_t(index)];
        QCOMPARE(record.FindString("name"), sent.name.c_str());
        QCOMPARE(record.FindString("address"), sent.address.c_str());
    }
    // However fast they come, servers go out in messages of a bounded size.
    QVERIFY(fApp->largestRecordMessage <= 256);
    // An empty list ends as kQueryNoServers, any other whole list as kQueryComplete, with the
    // count of servers posted.
    CheckEnd(servers == 0 ? kQueryNoServers : kQueryComplete, servers);
    // A query that succeeds shows no alert.
    QVERIFY(fAlerts->seen.isEmpty());
}

void HTrackerConnectionTest::recordsCarryTheWireValues_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("postedName");
    QTest::addColumn<QByteArray>("postedDescription");

    // With no encoding field or encoding 0 the name's bytes pass unchanged, as 'caf\xE9' shows;
    // descriptions have CR LF and a lone CR both turned into LF.
    QTest::newRow("no encoding field") << -1 << QByteArray("caf\xE9") << QByteArray("a\r\nb")
                                       << QByteArray("caf\xE9") << QByteArray("a\nb");
    QTest::newRow("encoding 0 leaves the bytes") << 0 << QByteArray("caf\xE9") << QByteArray("a\rb")
                                                 << QByteArray("caf\xE9") << QByteArray("a\nb");
    // Encoding 1 converts from ISO 8859-1, so the byte E9 becomes the two UTF-8 bytes C3 A9.
    QTest::newRow("encoding 1 is ISO 8859-1")
        << 1 << QByteArray("caf\xE9") << QByteArray("\xE9t\xE9") << QByteArray("caf\xC3\xA9")
        << QByteArray("\xC3\xA9t\xC3\xA9");
    // Two Shift-JIS bytes become three UTF-8 bytes; an empty description stays empty.
    QTest::newRow("encoding 12 is Shift-JIS") << 12 << QByteArray("\x82\xA0") << QByteArray("")
                                              << QByteArray("\xE3\x81\x82") << QByteArray("");
    QTest::newRow("empty texts") << 0 << QByteArray() << QByteArray() << QByteArray()
                                 << QByteArray();
    // Texts of 255 bytes must come through whole.
    QTest::newRow("longest texts") << 0 << QByteArray(255, 'n') << QByteArray(255, 'd')
                                   << QByteArray(255, 'n') << QByteArray(255, 'd');
}

void HTrackerConnectionTest::recordsCarryTheWireValues()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, postedName);
    QFETCH(QByteArray, postedDescription);
    Preferences preferences;
    preferences.encoding = encoding;
    WritePreferences(preferences);
    FakeReply reply;
    // The first server has the largest 16-bit port and user count, the second port 0 and 9 users.
    reply.servers
        = { Server("192.168.1.20", 65535, 65535, name.toStdString(), description.toStdString()),
              Server("100.255.0.9", 0, 9, "plain", "x") };
    FakeTracker tracker(reply);

    RunQuery("127.0.0.1", tracker.Port());

    QCOMPARE(int(fApp->records.size()), 2);
    const BMessage& record = fApp->records[0];
    QCOMPARE(record.FindString("tracker"), "127.0.0.1");
    QCOMPARE(record.FindString("address"), "192.168.1.20");
    QCOMPARE(QByteArray(record.FindString("name")), postedName);
    QCOMPARE(QByteArray(record.FindString("desc")), postedDescription);
    // The unsigned values of the wire, bit for bit in signed fields.
    QCOMPARE(record.FindInt16("users"), int16(-1));
    QCOMPARE(record.FindInt16("port"), int16(-1));
    QCOMPARE(record.FindPointer("parent"), static_cast<void*>(fParent));
    QCOMPARE(fApp->records[1].FindString("address"), "100.255.0.9");
    QCOMPARE(fApp->records[1].FindInt16("port"), int16(0));
    QCOMPARE(fApp->records[1].FindInt16("users"), int16(9));
    // The names of the fields, in the order they first appear.
    const char* expected[] = { "tracker", "address", "name", "desc", "users", "port", "parent" };
    // Only the first seven fields are checked, by name and position.
    for (int32 index = 0; index < 7; index++) {
        char* field = nullptr;
        type_code type = 0;
        QVERIFY(record.GetInfo(B_ANY_TYPE, index, &field, &type) == B_OK);
        QCOMPARE(field, expected[index]);
    }
}

void HTrackerConnectionTest::printsTheServerCount()
{
    FakeReply reply;
    reply.servers = FakeTracker::Servers(3);
    FakeTracker tracker(reply);
    QTemporaryFile output;
    QVERIFY(output.open());
    // stdout is flushed before the swap so nothing buffered earlier lands in the file, and again
    // after the query so what it printed is in the file before stdout is restored.
    std::fflush(stdout);
    // dup keeps the real stdout, which dup2 puts back after the query.
    const int saved = dup(STDOUT_FILENO);
    dup2(output.handle(), STDOUT_FILENO);
    RunQuery("127.0.0.1", tracker.Port());
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The query wrote through a shared file offset.
    QVERIFY(output.seek(0));
    // Nothing else may be printed during the query.
    QCOMPARE(output.readAll(), QByteArray("\n 3 servers\n"));
}

void HTrackerConnectionTest::brokenRepliesEndSilently_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("posted");
    QTest::addColumn<bool>("headerRead");
    QTest::addColumn<int>("outcome");

    // headerRead false expects the 'Receiving servers' status to be missing and servers to be -1
    // at the end; true expects the count of the entries that came whole.
    QTest::newRow("closed in the header")
        << QByteArray("header") << 0 << false << int(kQueryClosedEarly);
    QTest::newRow("closed in the third entry")
        << QByteArray("entry") << 2 << true << int(kQueryClosedEarly);
    QTest::newRow("silent after two entries")
        << QByteArray("stall") << 2 << true << int(kQueryTimedOut);
    QTest::newRow("silent before the reply")
        << QByteArray("silent") << 0 << false << int(kQueryTimedOut);
    QTest::newRow("more batch headers than servers")
        << QByteArray("headers") << 0 << true << int(kQueryClosedEarly);
}

void HTrackerConnectionTest::brokenRepliesEndSilently()
{
    QFETCH(QByteArray, what);
    QFETCH(int, posted);
    QFETCH(bool, headerRead);
    QFETCH(int, outcome);
    // Set before the tracker and the query start, so the stalled rows end after 300 ms instead of
    // a minute.
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", kShortIdle);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(4);
    const std::string whole = FakeTracker::Build(reply);
    std::string entries;
    FakeTracker::AppendEntry(entries, reply.servers[0]);
    FakeTracker::AppendEntry(entries, reply.servers[1]);
    // The first 14 bytes of a reply come before its first entry (the 10 kept in the last case plus
    // the four added to them), so twoEntries is the offset just past the second entry.
    const long twoEntries = long(14 + entries.size());
    if (what == "header") {
        // 9 bytes stops the connection inside those first 14, so the header cannot be read.
        reply.closeAfter = 9;
    } else if (what == "entry") {
        // Closes seven bytes into the third entry, so two records are posted and the third is
        // lost.
        reply.closeAfter = twoEntries + 7;
    } else if (what == "stall") {
        // Two entries, then nothing more while the connection stays open.
        reply.raw = whole.substr(0, size_t(twoEntries));
    } else if (what == "silent") {
        // The tracker takes the request and sends nothing back.
        reply.stall = true;
    } else {
        // Announces 2 servers, then sends three batch headers.
        std::string bytes = whole.substr(0, 10) + std::string { 0, 2, 0, 2 };
        for (int index = 0; index < 3; index++)
            bytes += std::string { 0, 1, 0, 0, 0, 2, 0, 2 };
        reply.raw = bytes;
    }
    FakeTracker tracker(reply);

    RunQuery("127.0.0.1", tracker.Port());

    QCOMPARE(int(fApp->records.size()), posted);
    QList<QByteArray> statuses = kFullRun;
    // Removes 'Receiving servers from', which is posted only once the header has been read.
    if (!headerRead)
        statuses.removeAt(2);
    QCOMPARE(fApp->statuses, statuses);
    CheckEnd(outcome, headerRead ? posted : -1);
    // Broken replies end without any alert.
    QVERIFY(fAlerts->seen.isEmpty());
}

void HTrackerConnectionTest::directFailuresAlert_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("outcome");

    // A refused connection ends as kQueryRefused; an empty address or a name that does not resolve
    // ends as kQueryNotConnected, and each shows the address after the same text.
    QTest::newRow("refused") << QByteArray("127.0.0.1")
                             << QByteArray("Could not connect to tracker: 127.0.0.1")
                             << int(kQueryRefused);
    QTest::newRow("empty address") << QByteArray("") << QByteArray("Could not connect to tracker: ")
                                   << int(kQueryNotConnected);
    QTest::newRow("unknown name") << QByteArray("no-such-tracker.invalid")
                                  << QByteArray("Could not connect to tracker: "
                                                "no-such-tracker.invalid")
                                  << int(kQueryNotConnected);
}

void HTrackerConnectionTest::directFailuresAlert()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, text);
    QFETCH(int, outcome);

    RunQuery(address.constData(), peers::FreePort());
    CheckEnd(outcome, -1);

    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].title, QByteArray("Error"));
    QCOMPARE(fAlerts->seen[0].text, text);
    QCOMPARE(fAlerts->seen[0].type, int(B_INFO_ALERT));
    // Only the connecting status is posted before idle; the query never sends its request.
    QCOMPARE(fApp->statuses, (QList<QByteArray> { "Connecting to " + address, "idle" }));
    QVERIFY(fApp->records.empty());
}

void HTrackerConnectionTest::preferencesFileThatCannotBeReadAlertsOnce()
{
    {
        // The file is closed at the end of the block, before the query reads it.
        QFile file(PreferencesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a flattened message");
    }
    FakeReply reply;
    reply.servers = FakeTracker::Servers(1);
    FakeTracker tracker(reply);

    RunQuery("127.0.0.1", tracker.Port());

    // Once, when the query is made: its thread does not say it again; nothing is tried.
    QCOMPARE(fAlerts->seen.size(), 1);
    for (const SeenAlert& alert : fAlerts->seen) {
        QCOMPARE(alert.title, QByteArray());
        QCOMPARE(alert.text, QByteArray("Could not load Velloran setting file"));
        QCOMPARE(alert.type, int(B_INFO_ALERT));
    }
    // The unreadable file stops the query before it connects, yet the end still comes, as RunQuery
    // waited for it.
    QCOMPARE(tracker.Connections(), 0);
    QCOMPARE(fApp->statuses, QList<QByteArray> { "idle" });
}

void HTrackerConnectionTest::sendsTheHandshakeBytes_data()
{
    QTest::addColumn<QByteArray>("tracker");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<bool>("pieces");
    QTest::addColumn<int>("boundType");
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("authentication");
    QTest::addColumn<QByteArray>("address");

    // Address type 1 followed by the four bytes of 127.0.0.1. The greeting 05 01 00 is version 5,
    // one method, no authentication; 05 01 02 offers user name and password instead.
    const QByteArray ipv4("\x01\x7F\x00\x00\x01", 5);
    QTest::newRow("no authentication") << QByteArray("127.0.0.1") << false << false << 1
                                       << QByteArray("\x05\x01\x00", 3) << QByteArray() << ipv4;
    // Version 1, then the user 'ab' and the password 'secret', each after a byte giving its
    // length: 11 bytes in all.
    QTest::newRow("user name and password")
        << QByteArray("127.0.0.1") << true << false << 1 << QByteArray("\x05\x01\x02", 3)
        << QByteArray("\x01\x02"
                      "ab\x06secret",
               11)
        << ipv4;
    // A host name goes to the firewall as address type 3 with its length, 9 for 'localhost',
    // rather than being resolved by the query.
    QTest::newRow("host name as a domain name")
        << QByteArray("localhost") << false << false << 1 << QByteArray("\x05\x01\x00", 3)
        << QByteArray() << QByteArray("\x03\x09localhost", 11);
    QTest::newRow("replies a byte at a time")
        << QByteArray("127.0.0.1") << true << true << 1 << QByteArray("\x05\x01\x02", 3)
        << QByteArray("\x01\x02"
                      "ab\x06secret",
               11)
        << ipv4;
    // boundType sets the address type in the firewall's connect reply; with type 4 or 3 the query
    // must read past a longer bound address and still reach the tracker.
    QTest::newRow("bound to an IPv6 address")
        << QByteArray("127.0.0.1") << false << false << 4 << QByteArray("\x05\x01\x00", 3)
        << QByteArray() << ipv4;
    QTest::newRow("bound to a name") << QByteArray("127.0.0.1") << false << true << 3
                                     << QByteArray("\x05\x01\x00", 3) << QByteArray() << ipv4;
}

void HTrackerConnectionTest::sendsTheHandshakeBytes()
{
    QFETCH(QByteArray, tracker);
    QFETCH(bool, auth);
    QFETCH(bool, pieces);
    QFETCH(int, boundType);
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, authentication);
    QFETCH(QByteArray, address);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(3);
    FakeTracker trackerPeer(reply);
    FirewallScript script;
    // 0x02 chooses user name and password, 0x00 no authentication.
    script.method = auth ? 0x02 : 0x00;
    script.pieces = pieces;
    script.boundType = uint8_t(boundType);
    // The firewall relays to the fake tracker whatever address and port the query asks for.
    script.relayPort = trackerPeer.Port();
    FakeFirewall firewall(script);
    // Only the low 16 bits of the port count.
    Preferences preferences = ThroughFirewall(0x10000 | firewall.Port());
    preferences.auth = auth;
    preferences.user = "ab";
    preferences.password = "secret";
    WritePreferences(preferences);

    // 5498 appears only in the connect request; the script sends the connection on to the fake
    // tracker.
    RunQuery(tracker.constData(), 5498);

    QCOMPARE(Bytes(firewall.Greeting()), greeting);
    QCOMPARE(Bytes(firewall.Authentication()), authentication);
    // Version 5, command 1 (connect), a reserved 0, the address, then 5498 high byte first.
    QCOMPARE(Bytes(firewall.ConnectRequest()),
        QByteArray("\x05\x01\x00", 3) + address + PortBytes(5498));
    QCOMPARE(Bytes(trackerPeer.Request()), QByteArray("HTRK\x00\x01", 6));
    QCOMPARE(int(fApp->records.size()), 3);
    QCOMPARE(fApp->statuses.last(), QByteArray("idle"));
    QVERIFY(fAlerts->seen.isEmpty());
}

void HTrackerConnectionTest::firewallRefusalsAlert_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("authStatus");
    QTest::addColumn<int>("connectCode");
    QTest::addColumn<QByteArray>("closeAt");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");

    const QByteArray invalid("Firewall authentication method INVALID.");
    const QByteArray failed("Firewall authentication FAILED.");
    const QByteArray connect("Firewall connect FAILED.");
    // A method other than the one offered, or none acceptable (0xFF), gives the INVALID text; -1
    // marks a row with no firewall listening, which alerts as information rather than as a stop.
    QTest::newRow("no acceptable method")
        << 0xFF << 0 << 0 << QByteArray() << invalid << int(B_STOP_ALERT);
    QTest::newRow("another method")
        << 0x01 << 0 << 0 << QByteArray() << invalid << int(B_STOP_ALERT);
    QTest::newRow("closed before choosing")
        << 0x02 << 0 << 0 << QByteArray("greeting") << invalid << int(B_STOP_ALERT);
    QTest::newRow("password refused")
        << 0x02 << 1 << 0 << QByteArray() << failed << int(B_STOP_ALERT);
    QTest::newRow("closed before the authentication reply")
        << 0x02 << 0 << 0 << QByteArray("auth") << failed << int(B_STOP_ALERT);
    QTest::newRow("connection refused")
        << 0x02 << 0 << 5 << QByteArray() << connect << int(B_STOP_ALERT);
    QTest::newRow("closed before the connect reply")
        << 0x02 << 0 << 0 << QByteArray("connect") << connect << int(B_STOP_ALERT);
    // Silence is a failed read once the idle time runs out.
    QTest::newRow("silent after the greeting")
        << 0x02 << 0 << 0 << QByteArray("silent") << invalid << int(B_STOP_ALERT);
    QTest::newRow("nobody listens")
        << -1 << 0 << 0 << QByteArray() << QByteArray("Cannot connect to SOCKS5 server")
        << int(B_INFO_ALERT);
}

void HTrackerConnectionTest::firewallRefusalsAlert()
{
    QFETCH(int, method);
    QFETCH(int, authStatus);
    QFETCH(int, connectCode);
    QFETCH(QByteArray, closeAt);
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(1);
    FakeTracker tracker(reply);
    FirewallScript script;
    script.method = uint8_t(method);
    script.authStatus = uint8_t(authStatus);
    script.connectCode = uint8_t(connectCode);
    script.closeAt = closeAt.toStdString();
    // A silent firewall says nothing; with the short idle time set below, the query's read fails
    // after 300 ms.
    script.silent = closeAt == "silent";
    qputenv("QUILLMERE_IDLE_TIMEOUT_MS", kShortIdle);
    script.relayPort = tracker.Port();
    FakeFirewall firewall(script);
    // For -1 the script's method becomes 255, but the preferences then point at a free port, so
    // the firewall is never reached.
    Preferences preferences = ThroughFirewall(method < 0 ? peers::FreePort() : firewall.Port());
    preferences.auth = true;
    preferences.user = "ab";
    preferences.password = "secret";
    WritePreferences(preferences);

    RunQuery("127.0.0.1", 5498);

    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].title, QByteArray("SOCKS5 Error"));
    QCOMPARE(fAlerts->seen[0].text, text);
    QCOMPARE(fAlerts->seen[0].type, type);
    QCOMPARE(fApp->statuses, (QList<QByteArray> { "Connecting to 127.0.0.1", "idle" }));
    QVERIFY(fApp->records.empty());
    // No refusal lets a connection reach the tracker.
    QCOMPARE(tracker.Connections(), 0);
}

void HTrackerConnectionTest::overlongCredentialsAreNeverSent()
{
    FirewallScript script;
    script.method = 0x02;
    FakeFirewall firewall(script);
    // 256 bytes, one more than the single length byte of the user name and password request can
    // count.
    const std::string longPassword(256, 'p');
    Preferences preferences = ThroughFirewall(firewall.Port());
    preferences.auth = true;
    preferences.user = "ab";
    preferences.password = longPassword.c_str();
    WritePreferences(preferences);

    RunQuery("127.0.0.1", 5498);

    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].text, QByteArray("Firewall authentication FAILED."));
    // The firewall must receive no bytes at all, not even the greeting, so the credentials are
    // refused before any connection.
    QCOMPARE(Bytes(firewall.Received()), QByteArray());
}

void HTrackerConnectionTest::reachesTheTrackerThroughMicrosocks_data()
{
    QTest::addColumn<QByteArray>("tracker");
    QTest::addColumn<bool>("auth");

    QTest::newRow("open firewall") << QByteArray("127.0.0.1") << false;
    QTest::newRow("user name and password") << QByteArray("127.0.0.1") << true;
    QTest::newRow("tracker known by name") << QByteArray("localhost") << true;
}

void HTrackerConnectionTest::reachesTheTrackerThroughMicrosocks()
{
    QFETCH(QByteArray, tracker);
    QFETCH(bool, auth);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(40);
    // A batch break at 20 splits the 40 servers into two batches sent through a real firewall.
    reply.batchBreaks = { 20 };
    FakeTracker trackerPeer(reply);
    // In the open row microsocks asks for no credentials; the preferences still carry them, with
    // auth off.
    Microsocks firewall(auth ? "quill" : nullptr, "s3cret");
    QVERIFY(firewall.Ready());
    Preferences preferences = ThroughFirewall(firewall.Port());
    preferences.auth = auth;
    preferences.user = "quill";
    preferences.password = "s3cret";
    WritePreferences(preferences);

    RunQuery(tracker.constData(), trackerPeer.Port());

    QVERIFY(fAlerts->seen.isEmpty());
    QCOMPARE(int(fApp->records.size()), 40);
    QCOMPARE(fApp->records[39].FindString("name"), "Server 39");
    // The tracker field holds the address as the query was given it, so 'localhost' stays a name.
    QCOMPARE(fApp->records[0].FindString("tracker"), tracker.constData());
}

void HTrackerConnectionTest::microsocksRefusalsAlert_data()
{
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<uint16_t>("trackerPort");
    QTest::addColumn<QByteArray>("text");

    // No authentication offered to a microsocks that demands it, a wrong password, and a tracker
    // port with no listener; port 0 in the first two rows is never asked for, as the refusal comes
    // first.
    QTest::newRow("no authentication offered")
        << false << QByteArray("s3cret") << uint16_t(0)
        << QByteArray("Firewall authentication method INVALID.");
    QTest::newRow("wrong password") << true << QByteArray("guess") << uint16_t(0)
                                    << QByteArray("Firewall authentication FAILED.");
    QTest::newRow("tracker not listening") << true << QByteArray("s3cret") << peers::FreePort()
                                           << QByteArray("Firewall connect FAILED.");
}

void HTrackerConnectionTest::microsocksRefusalsAlert()
{
    QFETCH(bool, auth);
    QFETCH(QByteArray, password);
    QFETCH(uint16_t, trackerPort);
    QFETCH(QByteArray, text);
    // This firewall always demands the user 'quill' with the password 's3cret'.
    Microsocks firewall("quill", "s3cret");
    QVERIFY(firewall.Ready());
    Preferences preferences = ThroughFirewall(firewall.Port());
    preferences.auth = auth;
    preferences.user = "quill";
    preferences.password = password.constData();
    WritePreferences(preferences);

    RunQuery("127.0.0.1", trackerPort);

    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].title, QByteArray("SOCKS5 Error"));
    QCOMPARE(fAlerts->seen[0].text, text);
    // Every refusal still leaves the query idle at the end.
    QCOMPARE(fApp->statuses.last(), QByteArray("idle"));
}

void HTrackerConnectionTest::serversArePostedBeforeTheQueryWaits()
{
    // Two entries and a part of the third, then nothing while the connection stays open: the
    // two whole servers reach the application while the query waits for the rest.
    FakeReply reply;
    reply.servers = FakeTracker::Servers(3);
    const std::string whole = FakeTracker::Build(reply);
    std::string entries;
    FakeTracker::AppendEntry(entries, reply.servers[0]);
    FakeTracker::AppendEntry(entries, reply.servers[1]);
    // The 14 bytes before the entries, two whole entries, then 5 bytes of the third.
    reply.raw = whole.substr(0, 14 + entries.size() + 5);
    FakeTracker tracker(reply);

    auto query = std::make_unique<HTrackerConnection>("127.0.0.1", tracker.Port(), fParent);
    QCOMPARE(query->Start(), B_OK);
    // Two records must arrive while no end has been posted, that is while the query is still
    // waiting; the minute-long idle time from init keeps it waiting.
    QTRY_COMPARE_WITH_TIMEOUT(int(fApp->records.size()), 2, kWaitMs);
    QCOMPARE(fApp->ended, 0);
    QCOMPARE(fApp->records[1].FindString("name"), reply.servers[1].name.c_str());
    // Stop ends the wait; the end then reports the 2 servers already posted.
    query->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    CheckEnd(kQueryStopped, 2);
}

void HTrackerConnectionTest::stoppingABlockedQueryEndsIt_data()
{
    QTest::addColumn<bool>("throughFirewall");
    QTest::newRow("waiting for the tracker") << false;
    QTest::newRow("waiting for the firewall") << true;
}

void HTrackerConnectionTest::stoppingABlockedQueryEndsIt()
{
    QFETCH(bool, throughFirewall);
    FakeReply reply;
    reply.stall = true;
    FakeTracker tracker(reply);
    // A firewall that takes the connection and never answers the greeting.
    uint16_t silentPort = 0;
    // A listening socket that nothing accepts from at first; the test accepts by hand to see the
    // greeting arrive.
    const int silent = peers::Listen(&silentPort);
    if (throughFirewall)
        WritePreferences(ThroughFirewall(silentPort));

    auto query = std::make_unique<HTrackerConnection>("127.0.0.1", tracker.Port(), fParent);
    QCOMPARE(query->Start(), B_OK);
    const QByteArray blockedAt
        = throughFirewall ? "Connecting to 127.0.0.1" : "Sending command to 127.0.0.1";
    // Waits for the status the query posts just before it blocks.
    QTRY_VERIFY_WITH_TIMEOUT(fApp->statuses.contains(blockedAt), kWaitMs);
    // The query waits for an answer once its request (or its greeting to the firewall) is in.
    int greeted = -1;
    if (throughFirewall) {
        // The connection is pending, then accepted, then the greeting waits unread, so the query
        // is blocked on the firewall's answer.
        QTRY_VERIFY_WITH_TIMEOUT(Readable(silent), kWaitMs);
        greeted = accept(silent, nullptr, nullptr);
        QVERIFY(greeted >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(Readable(greeted), kWaitMs);
    } else {
        // The tracker has the request and, stalled, sends nothing back.
        QTRY_COMPARE_WITH_TIMEOUT(tracker.Requests(), 1, kWaitMs);
    }
    query->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    // A stopped query still ends idle.
    QCOMPARE(fApp->statuses.last(), QByteArray("idle"));
    // The failure the stop caused is nobody's news.
    QVERIFY(fAlerts->seen.isEmpty());
    CheckEnd(kQueryStopped, -1);
    // The query is destroyed before the sockets it was connected to are closed.
    query.reset();
    if (greeted >= 0)
        close(greeted);
    close(silent);
}

void HTrackerConnectionTest::destroyingABlockedQueryReturns_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("destroyed") << false;
    QTest::newRow("discarded") << true;
}

void HTrackerConnectionTest::destroyingABlockedQueryReturns()
{
    QFETCH(bool, discard);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(3);
    // Only the first 30 bytes of the reply are sent, from which no whole record is expected.
    reply.raw = FakeTracker::Build(reply).substr(0, 30);
    FakeTracker tracker(reply);

    auto* query = new HTrackerConnection("127.0.0.1", tracker.Port(), fParent);
    QCOMPARE(query->Start(), B_OK);
    // Three statuses mean the query has read the reply header.
    QTRY_VERIFY_WITH_TIMEOUT(fApp->statuses.size() == 3, kWaitMs);
    // The query waits for the rest of the list once the cut reply has gone.
    QTRY_COMPARE_WITH_TIMEOUT(tracker.Replies(), 1, kWaitMs);
    // The idle time-out is a minute: only the shut-down connection can end the wait.
    if (discard)
        HTrackerConnection::Discard(query);
    else
        delete query;
    // Either way of destroying the query still posts an end and the idle status.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
    QCOMPARE(fApp->statuses.last(), QByteArray("idle"));
    QVERIFY(fApp->records.empty());
}

void HTrackerConnectionTest::destroyingWhileItsAlertIsOpenDoesNotDeadlock()
{
    FirewallScript script;
    // 0xFF: the firewall accepts no method, so the query shows the INVALID alert.
    script.method = 0xFF;
    FakeFirewall firewall(script);
    WritePreferences(ThroughFirewall(firewall.Port()));
    // Held alerts stay open until they are released.
    fAlerts->Hold(true);

    auto* query = new HTrackerConnection("127.0.0.1", 5498, fParent);
    QCOMPARE(query->Start(), B_OK);
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 1, kWaitMs);
    // The destructor waits for the thread, which waits for the alert; the window's other
    // work, answering the alert included, goes on meanwhile.
    QTimer::singleShot(200, [this] { fAlerts->Hold(false); });
    // Returns only after the timer has released the alert, 200 ms later.
    delete query;
    // The alert was shown once, while the query was being destroyed.
    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].text, QByteArray("Firewall authentication method INVALID."));
    // The end reaches the application after the delete has returned.
    QTRY_COMPARE_WITH_TIMEOUT(fApp->ended, 1, kWaitMs);
}

void HTrackerConnectionTest::destroyingAnUnstartedQueryRunsNothing()
{
    FakeReply reply;
    reply.servers = FakeTracker::Servers(1);
    FakeTracker tracker(reply);
    // Made and deleted without Start.
    delete new HTrackerConnection("127.0.0.1", tracker.Port(), fParent);
    // 200 ms for any work the query might still do to show itself.
    QTest::qWait(200);
    // The tracker sees no connection, and no status or end is posted.
    QCOMPARE(tracker.Connections(), 0);
    QVERIFY(fApp->statuses.isEmpty());
    QCOMPARE(fApp->ended, 0);
}

// Creates no Qt application object; initTestCase makes the RecordingApp that the queries post to.
QTEST_APPLESS_MAIN(HTrackerConnectionTest)

#include "HTrackerConnectionTest.moc"
