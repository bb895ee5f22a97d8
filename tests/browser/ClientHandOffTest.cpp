// The hand-off of a server to the Hotline client: to the fake client recorded for the
// client's signature, running or not, with the fields in the order the caller added them;
// with no client recorded, to the desktop's "hotline:" application, without the password;
// with neither, nowhere, at once.

#include <ClientHandOff.h>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <PeerRecord.h>
#include <Roster.h>
#include <SchemeHandler.h>

#include <WindowProbe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kTimeout = 10000;

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

std::vector<BMessage> HandOffsReceived(const std::string& path)
{
    return peers::RecordedWith(path, B_REFS_RECEIVED);
}

using peers::FieldNames;

// As the application builds it from a connect request.
BMessage ApplicationHandOff(
    const char* address, int16 port, const char* login, const char* password)
{
    BMessage handOff(B_REFS_RECEIVED);
    handOff.AddString("address", address);
    handOff.AddInt16("port", port);
    handOff.AddString("password", password);
    handOff.AddString("login", login);
    return handOff;
}

// As the main window builds it for a server row.
BMessage WindowHandOff(const char* address, int16 port)
{
    BMessage handOff(B_REFS_RECEIVED);
    handOff.AddString("login", "");
    handOff.AddString("password", "");
    handOff.AddString("address", address);
    handOff.AddInt16("port", port);
    return handOff;
}

} // namespace

class ClientHandOffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.quenvale-quillmere");
        const QString root = qEnvironmentVariable("KIT_TEST_ROOT");
        QVERIFY(!root.isEmpty());
        fRecordPath = root.toStdString() + "/record";
        setenv("KIT_PEER_RECORD", fRecordPath.c_str(), 1);
        fApplications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(fApplications));
        fLaunched = root + QStringLiteral("/launched.txt");
    }

    void cleanupTestCase() { delete fApp; }

    void init()
    {
        unlink(fRecordPath.c_str());
        QFile::remove(fLaunched);
    }

    // A client left running by a failed test would hold the test's output open.
    void cleanup()
    {
        for (team_id team : test_support::RunningTeams(kClientSignature))
            kill(team, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!be_roster->IsRunning(kClientSignature), kTimeout);
    }

    void addressForTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no login") << QByteArray("10.0.0.1") << 5500 << QByteArray()
                                  << QByteArray("hotline://10.0.0.1:5500");
        QTest::newRow("login, high port")
            << QByteArray("hl.example.org") << -25536 << QByteArray("guest")
            << QByteArray("hotline://guest@hl.example.org:40000");
        // A login or address cannot end its part of the address or add a part.
        QTest::newRow("login with separators")
            << QByteArray("example.org") << 5500 << QByteArray("a@b:c/d e")
            << QByteArray("hotline://a%40b%3Ac%2Fd%20e@example.org:5500");
        QTest::newRow("address with separators")
            << QByteArray("evil.org/x?y#z@h") << 5500 << QByteArray()
            << QByteArray("hotline://evil.org%2Fx%3Fy%23z%40h:5500");
        QTest::newRow("UTF-8 login") << QByteArray("example.org") << 1 << QByteArray("J\xc3\xa9")
                                     << QByteArray("hotline://J%C3%A9@example.org:1");
        QTest::newRow("IPv6") << QByteArray("fe80::1") << 5500 << QByteArray()
                              << QByteArray("hotline://[fe80::1]:5500");
        QTest::newRow("no address") << QByteArray() << 5500 << QByteArray("guest") << QByteArray();
    }

    void addressForTheDesktop()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, port);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, expected);
        const BMessage handOff = ApplicationHandOff(
            address.constData(), static_cast<int16>(port), login.constData(), "secret");
        QCOMPARE(QByteArray(ClientAddress(handOff).String()), expected);
    }

    // No client and no desktop application: the request is dropped at once.
    void nothingToHandToDropsTheRequest()
    {
        entry_ref ref;
        QVERIFY(be_roster->FindApp(kClientSignature, &ref) != B_OK);
        BMessage fromApp = ApplicationHandOff("10.0.0.1", 5500, "guest", "secret");
        BMessage fromWindow = WindowHandOff("10.0.0.1", 5500);
        QElapsedTimer timer;
        timer.start();
        LaunchHandOff(&fromApp);
        RunningClientHandOff(&fromWindow);
        QVERIFY(timer.elapsed() < kTimeout);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(fLaunched));
        QVERIFY(!QFile::exists(QString::fromStdString(fRecordPath)));
        QVERIFY(!be_roster->IsRunning(kClientSignature));
    }

    // The desktop's application gets the address and login on its command line; the
    // password stays behind.
    void desktopApplicationGetsTheAddressWithoutThePassword()
    {
        InstallHotlineHandler();
        BMessage fromApp = ApplicationHandOff("hl.example.org", -25536, "guest", "s3cret-pw");
        LaunchHandOff(&fromApp);
        QCOMPARE(Launched(), QByteArray("hotline://guest@hl.example.org:40000\n"));

        QFile::remove(fLaunched);
        BMessage fromWindow = WindowHandOff("10.0.0.1", 5500);
        RunningClientHandOff(&fromWindow);
        QCOMPARE(Launched(), QByteArray("hotline://10.0.0.1:5500\n"));
    }

    // A recorded client wins over the desktop's application: launched with the message as
    // its first one, then handed the next while it runs, each with its fields as added.
    void recordedClientTakesTheHandOffs()
    {
        QCOMPARE(test_support::RecordExecutable(kClientSignature, KIT_CLIENT_PEER), B_OK);
        QVERIFY(!be_roster->IsRunning(kClientSignature));

        BMessage fromApp = ApplicationHandOff("10.0.0.1", -25536, "guest", "pw");
        LaunchHandOff(&fromApp);
        QTRY_VERIFY_WITH_TIMEOUT(HandOffsReceived(fRecordPath).size() == 1, kTimeout);
        const team_id team = be_roster->TeamFor(kClientSignature);
        QVERIFY(team > 0);
        BMessage received = HandOffsReceived(fRecordPath)[0];
        QCOMPARE(FieldNames(received),
            QStringList({ QStringLiteral("address"), QStringLiteral("port"),
                QStringLiteral("password"), QStringLiteral("login") }));
        QCOMPARE(received.FindString("address"), "10.0.0.1");
        QCOMPARE(received.FindInt16("port"), int16(-25536));
        QCOMPARE(received.FindString("password"), "pw");
        QCOMPARE(received.FindString("login"), "guest");

        BMessage fromWindow = WindowHandOff("10.0.0.2", 5500);
        RunningClientHandOff(&fromWindow);
        QTRY_VERIFY_WITH_TIMEOUT(HandOffsReceived(fRecordPath).size() == 2, kTimeout);
        received = HandOffsReceived(fRecordPath)[1];
        QCOMPARE(FieldNames(received),
            QStringList({ QStringLiteral("login"), QStringLiteral("password"),
                QStringLiteral("address"), QStringLiteral("port") }));
        QCOMPARE(received.FindString("address"), "10.0.0.2");
        QCOMPARE(received.FindInt16("port"), int16(5500));

        // A launch hand-off while the client runs goes to the running copy too.
        BMessage again = ApplicationHandOff("10.0.0.3", 5501, "", "");
        LaunchHandOff(&again);
        QTRY_VERIFY_WITH_TIMEOUT(HandOffsReceived(fRecordPath).size() == 3, kTimeout);
        QCOMPARE(HandOffsReceived(fRecordPath)[2].FindString("address"), "10.0.0.3");
        QCOMPARE(be_roster->TeamFor(kClientSignature), team);
        QVERIFY(!QFile::exists(fLaunched));
    }

    // Started by the window's hand-off when it does not run yet.
    void runningClientHandOffStartsTheClient()
    {
        QVERIFY(!be_roster->IsRunning(kClientSignature));
        BMessage fromWindow = WindowHandOff("10.0.0.4", 5500);
        RunningClientHandOff(&fromWindow);
        QTRY_VERIFY_WITH_TIMEOUT(HandOffsReceived(fRecordPath).size() == 1, kTimeout);
        const BMessage received = HandOffsReceived(fRecordPath)[0];
        QCOMPARE(received.FindString("address"), "10.0.0.4");
        QCOMPARE(FieldNames(received).first(), QStringLiteral("login"));
        QVERIFY(!QFile::exists(fLaunched));
    }

private:
    void InstallHotlineHandler()
    {
        const QString script
            = QFileInfo(fLaunched).dir().filePath(QStringLiteral("hotline-client.sh"));
        QVERIFY(WriteFile(script,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + fLaunched.toUtf8() + ".part\"\nmv \""
                + fLaunched.toUtf8() + ".part\" \"" + fLaunched.toUtf8() + "\"\n"));
        QVERIFY(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(WriteFile(fApplications + QStringLiteral("/test-hotline-client.desktop"),
            "[Desktop Entry]\nType=Application\nName=Test Hotline Client\nExec=" + script.toUtf8()
                + " %u\nMimeType=x-scheme-handler/hotline;\nNoDisplay=true\n"));
        QProcess update;
        update.start(QStringLiteral("update-desktop-database"), { fApplications });
        QVERIFY(update.waitForFinished(kTimeout));
        QCOMPARE(update.exitCode(), 0);
        // The desktop's list of applications notices the new entry through a file monitor
        // of its own, a moment after the database is written.
        QTRY_VERIFY_WITH_TIMEOUT(has_scheme_handler("hotline"), kTimeout);
    }

    // What the desktop's application was started with, one argument a line.
    QByteArray Launched()
    {
        if (!QTest::qWaitFor([this] { return QFile::exists(fLaunched); }, kTimeout))
            return QByteArray("(not started)");
        QFile launched(fLaunched);
        return launched.open(QIODevice::ReadOnly) ? launched.readAll() : QByteArray();
    }

    BApplication* fApp = nullptr;
    std::string fRecordPath;
    QString fApplications;
    QString fLaunched;
};

QTEST_GUILESS_MAIN(ClientHandOffTest)
#include "ClientHandOffTest.moc"
