// The demo tracker: its list reads whole with the client's reply reader, its names are UTF-8
// in several scripts, its descriptions carry the protocol's line ends, and it ends cleanly.

#include <HTrackerReply.h>

#include "PeerSockets.h"

#include <QProcess>
#include <QStringList>
#include <QUtf8StringView>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Ten seconds, for starting the tracker, for its first line, for each exchange's end and for its
// exit.
constexpr int kTimeout = 10000;

// Sends request and returns everything the tracker sends until it closes.
std::string Exchange(uint16_t port, const std::string& request)
{
    // A failed connection returns a text that no tracker reply and no empty reply equals, so the
    // tests fail instead of mistaking it for an empty answer.
    const int socket = peers::ConnectLoopback(port);
    if (socket < 0)
        return "(no connection)";
    std::string reply;
    if (peers::WriteAll(socket, request.data(), request.size())) {
        char buffer[4096];
        ssize_t received;
        // Reads until recv returns 0, the tracker closing its side, or an error; either ends the
        // reply, which is then whatever came before.
        while ((received = recv(socket, buffer, sizeof(buffer), 0)) > 0)
            reply.append(buffer, static_cast<size_t>(received));
    }
    close(socket);
    return reply;
}

} // namespace

class DemoTrackerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Port 0 lets the tracker pick a free port itself, which it announces on its first line of
        // output; the test takes the port from that line.
        fTracker.setProgram(QStringLiteral(DEMO_TRACKER));
        fTracker.setArguments({ QStringLiteral("0") });
        fTracker.start();
        QVERIFY(fTracker.waitForStarted(kTimeout));
        QVERIFY(fTracker.waitForReadyRead(kTimeout));
        const QByteArray line = fTracker.readLine().trimmed();
        const QByteArray prefix = "demotracker: listening on 127.0.0.1:";
        QVERIFY2(line.startsWith(prefix), line.constData());
        bool ok = false;
        // Everything after the prefix must be the number; toUInt fails on any other text and 0 is
        // rejected as well, so a line ending in ':6789' gives 6789.
        fPort = static_cast<uint16_t>(line.mid(prefix.size()).toUInt(&ok));
        QVERIFY(ok && fPort != 0);
    }

    void cleanupTestCase()
    {
        // If the tracker never started, there is nothing to stop or check.
        if (fTracker.state() == QProcess::NotRunning)
            return;
        // On Unix terminate sends SIGTERM; a normal exit with code 0 means the tracker handles the
        // signal and ends on its own instead of being killed by it.
        fTracker.terminate();
        QVERIFY(fTracker.waitForFinished(kTimeout));
        QCOMPARE(fTracker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(fTracker.exitCode(), 0);
    }

    void listsSampleServersInSeveralScripts()
    {
        // The request is HTRK followed by the bytes 0 and 1; the length is given explicitly
        // because of the embedded zero byte.
        const std::string bytes = Exchange(fPort, std::string("HTRK\0\1", 6));
        HMemorySource source(bytes.data(), bytes.size());
        HTrackerReply reply(source);
        QVERIFY(reply.ReadHeader());
        // At least ten entries are announced; the loop then has to read exactly Count of them
        // before kEnd, which the checks after it compare.
        QVERIFY(reply.Count() >= 10);
        QStringList names;
        int crLf = 0;
        int loneCr = 0;
        HServerEntry entry;
        while (reply.Next(&entry) == HTrackerReply::kEntry) {
            QVERIFY2(QUtf8StringView(entry.name).isValidUtf8(), entry.name);
            QVERIFY2(QUtf8StringView(entry.description).isValidUtf8(), entry.description);
            QVERIFY(entry.address != 0);
            names << QString::fromUtf8(entry.name);
            const std::string description = entry.description;
            if (description.find("\r\n") != std::string::npos)
                crLf++;
            // Counts each carriage return not followed by a line feed, one at the very end
            // included; the test needs both kinds of line end somewhere in the list.
            for (size_t at = description.find('\r'); at != std::string::npos;
                 at = description.find('\r', at + 1)) {
                if (at + 1 >= description.size() || description[at + 1] != '\n')
                    loneCr++;
            }
        }
        QCOMPARE(qsizetype(reply.Count()), names.size());
        QCOMPARE(reply.Next(&entry), HTrackerReply::kEnd);
        QVERIFY(crLf > 0);
        QVERIFY(loneCr > 0);
        // Latin with accents, Cyrillic, Japanese, Arabic.
        for (const char* name :
            { "Café des Fichiers", "Русский уголок", "日本語サーバー", "مقهى الملفات" })
            QVERIFY2(names.contains(QString::fromUtf8(name)), name);
    }

    // Anything but a tracker request gets no list, and the tracker serves the next client.
    void otherRequestsGetNothing()
    {
        // A request that is not a tracker request gets nothing at all before the close; the next
        // HTRK request must still get more than the reply header.
        QCOMPARE(Exchange(fPort, "GET / "), std::string());
        QVERIFY(Exchange(fPort, std::string("HTRK\0\1", 6)).size() > HTrackerReply::kHeaderSize);
    }

    void refusesABadPort()
    {
        QProcess bad;
        // 70000 does not fit in 16 bits; the tracker must exit with code 2 rather than wrap it to
        // a smaller port.
        bad.start(QStringLiteral(DEMO_TRACKER), { QStringLiteral("70000") });
        QVERIFY(bad.waitForFinished(kTimeout));
        QCOMPARE(bad.exitCode(), 2);
    }

private:
    QProcess fTracker;
    uint16_t fPort = 0;
};

// No GUI: a core application suffices for QProcess and the sockets.
QTEST_GUILESS_MAIN(DemoTrackerTest)
#include "DemoTrackerTest.moc"
