// The registrar between real processes: launching by signature with a start message, the
// hand-over of a second copy of a program that launches once, messengers to other programs
// with their replies and time-outs, a peer that dies mid-wait, and the receiver's defences
// against other users, damaged or oversized messages, stalled peers and dead entries.

#include <Application.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Path.h>
#include <PeerRecord.h>
#include <Roster.h>

#include "LocalServices.h"
#include "Registrar.h"

#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kTimeout = 10000;
constexpr const char* kClientSignature = "application/x-vnd.quenvale-velloran";
constexpr const char* kExclusiveSignature = "application/x-vnd.kit-test-exclusive";

// Records every message it receives.
class RecordingLooper : public BLooper {
public:
    RecordingLooper()
        : BLooper("recorder")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard locker(fLock);
        fReceived.push_back(*message);
    }

    std::vector<BMessage> Received()
    {
        std::lock_guard locker(fLock);
        return fReceived;
    }

    bool HasReceived(uint32 what)
    {
        for (const BMessage& message : Received()) {
            if (message.what == what)
                return true;
        }
        return false;
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fReceived;
};

// A service looper that answers 'ASK?' with 'ANS!'.
class AnsweringService : public BLooper {
public:
    AnsweringService()
        : BLooper("service")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'ASK?')
            message->SendReply('ANS!');
        else
            BLooper::MessageReceived(message);
    }
};

BLooper* MakeAnsweringService()
{
    return new AnsweringService;
}

// The first message with that code the peer recorded; an empty message (code 0) if none.
BMessage Recorded(const std::string& path, uint32 what)
{
    std::vector<BMessage> found = peers::RecordedWith(path, what);
    return found.empty() ? BMessage() : found.front();
}

// A frame as the registrar writes it: magic, kind, looper token, handler token, then the
// message flattened (or any bytes given).
std::string Frame(uint32 kind, int32 looper, const std::string& body)
{
    uint32 header[4]
        = { 'KRG1', kind, static_cast<uint32>(looper), static_cast<uint32>(B_PREFERRED_TOKEN) };
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + body;
}

std::string Flattened(const BMessage& message)
{
    std::string data(static_cast<size_t>(message.FlattenedSize()), '\0');
    if (message.Flatten(data.data(), static_cast<ssize_t>(data.size())) != B_OK)
        return {};
    return data;
}

int ConnectTo(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t count = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

// True when the peer closes the connection within the time-out.
bool ClosedByPeer(int fd, int timeoutMs = kTimeout)
{
    pollfd entry { fd, POLLIN, 0 };
    if (poll(&entry, 1, timeoutMs) <= 0)
        return false;
    char byte;
    return recv(fd, &byte, 1, 0) <= 0;
}

std::string OwnSocket()
{
    return kit_private::RegistrarDirectory() + "/" + std::to_string(getpid()) + ".socket";
}

} // namespace

class RegistrarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.kit-registrar-test");
        fRecorder = new RecordingLooper;
        fRecorder->Run();
        fRecordPath = std::string(getenv("KIT_TEST_ROOT")) + "/record";
        setenv("KIT_PEER_RECORD", fRecordPath.c_str(), 1);
        QCOMPARE(kit_private::RecordExecutable(kExclusiveSignature, KIT_EXCLUSIVE_PEER), B_OK);
    }

    void cleanupTestCase()
    {
        fRecorder->Lock();
        fRecorder->Quit();
        delete fApp;
    }

    void init() { unlink(fRecordPath.c_str()); }

    // A peer left running by a failed test would hold the test's output open.
    void cleanup()
    {
        for (const char* signature : { kClientSignature, kExclusiveSignature }) {
            for (const auto& app : kit_private::FindRunningApps(signature))
                kill(app.team, SIGKILL);
        }
    }

    // The fake client is recorded by the command-line tool, launched with a start message,
    // handed a second message while it runs, and quits on request.
    void launchesBySignatureAndHandsMessagesToTheRunningCopy()
    {
        QVERIFY(!be_roster->IsRunning(kClientSignature));
        BMessage start(B_REFS_RECEIVED);
        start.AddString("address", "10.0.0.1");
        start.AddInt16("port", -25536);
        team_id team = -1;
        QCOMPARE(be_roster->Launch(kClientSignature, &start, &team), B_LAUNCH_FAILED_APP_NOT_FOUND);

        QProcess tool;
        tool.start(QStringLiteral(KIT_REGISTERAPP),
            { QString::fromUtf8(kClientSignature), QStringLiteral(KIT_CLIENT_PEER) });
        QVERIFY(tool.waitForFinished(kTimeout));
        QCOMPARE(tool.exitCode(), 0);
        entry_ref ref;
        QCOMPARE(be_roster->FindApp(kClientSignature, &ref), B_OK);
        QCOMPARE(BPath(&ref).Path(), KIT_CLIENT_PEER);
        QVERIFY(!be_roster->IsRunning(&ref));

        QCOMPARE(be_roster->Launch(kClientSignature, &start, &team), B_OK);
        QVERIFY(team > 0);
        QTRY_VERIFY_WITH_TIMEOUT(be_roster->IsRunning(kClientSignature), kTimeout);
        QCOMPARE(be_roster->TeamFor(kClientSignature), team);
        QVERIFY(be_roster->IsRunning(&ref));
        // The file counts by what it is, not by the path that names it.
        std::string link = std::string(getenv("KIT_TEST_ROOT")) + "/client-link";
        QCOMPARE(symlink(KIT_CLIENT_PEER, link.c_str()), 0);
        entry_ref linkRef;
        QCOMPARE(get_ref_for_path(link.c_str(), &linkRef), B_OK);
        QVERIFY(be_roster->IsRunning(&linkRef));
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(fRecordPath, B_REFS_RECEIVED).what != 0, kTimeout);
        BMessage received = Recorded(fRecordPath, B_REFS_RECEIVED);
        QCOMPARE(received.FindString("address"), "10.0.0.1");
        QCOMPARE(received.FindInt16("port"), int16(-25536));
        app_info info;
        QCOMPARE(be_roster->GetAppInfo(kClientSignature, &info), B_OK);
        QCOMPARE(info.team, team);
        QCOMPARE(info.flags & B_LAUNCH_MASK, uint32(B_SINGLE_LAUNCH));
        QCOMPARE(BPath(&info.ref).Path(), KIT_CLIENT_PEER);

        // Single launch: the running copy takes the next start message.
        BMessage second('CCRM');
        second.AddString("login", "guest");
        team_id again = -1;
        QCOMPARE(be_roster->Launch(kClientSignature, &second, &again), B_ALREADY_RUNNING);
        QCOMPARE(again, team);
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(fRecordPath, 'CCRM').what != 0, kTimeout);

        status_t status = B_ERROR;
        BMessenger client(kClientSignature, be_roster->TeamFor(kClientSignature), &status);
        QCOMPARE(status, B_OK);
        QVERIFY(client.IsValid());
        QCOMPARE(client.Team(), team);
        QCOMPARE(client.SendMessage(B_QUIT_REQUESTED), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(!be_roster->IsRunning(kClientSignature), kTimeout);
        QVERIFY(be_roster->TeamFor(kClientSignature) < 0);
        QVERIFY(!be_roster->IsRunning(&ref));
        QVERIFY(!be_roster->IsRunning(&linkRef));
        unlink(link.c_str());
        QVERIFY(!client.IsValid());
        QCOMPARE(client.SendMessage('LATE'), B_BAD_PORT_ID);
        QCOMPARE(be_roster->GetRunningAppInfo(team, &info), B_BAD_TEAM_ID);
    }

    // A second copy of an exclusive program gives its arguments and its start message to
    // the running one and ends with status 0.
    void secondCopyOfExclusiveProgramHandsOverAndEnds()
    {
        team_id team = -1;
        QCOMPARE(be_roster->Launch(kExclusiveSignature, nullptr, &team), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(be_roster->IsRunning(kExclusiveSignature), kTimeout);

        QProcess second;
        second.start(QStringLiteral(KIT_EXCLUSIVE_PEER),
            { QStringLiteral("first argument"), QStringLiteral("two") });
        QVERIFY(second.waitForFinished(kTimeout));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(fRecordPath, B_ARGV_RECEIVED).what != 0, kTimeout);
        BMessage argv = Recorded(fRecordPath, B_ARGV_RECEIVED);
        QCOMPARE(argv.FindInt32("argc"), 3);
        QCOMPARE(argv.FindString("argv", 1), "first argument");
        QCOMPARE(argv.FindString("argv", 2), "two");

        // A copy started with a start message hands that over too.
        BMessage start('STRT');
        start.AddString("text", "handed over");
        team_id copy = -1;
        QCOMPARE(kit_private::SpawnWithMessage(KIT_EXCLUSIVE_PEER, &start, &copy), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(fRecordPath, 'STRT').what != 0, kTimeout);
        QCOMPARE(Recorded(fRecordPath, 'STRT').FindString("text"), "handed over");
        QTRY_VERIFY_WITH_TIMEOUT(kill(copy, 0) != 0, kTimeout);
        QCOMPARE(be_roster->TeamFor(kExclusiveSignature), team);

        QCOMPARE(BMessenger(kExclusiveSignature).SendMessage(B_QUIT_REQUESTED), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(!be_roster->IsRunning(kExclusiveSignature), kTimeout);
    }

    // Replies across programs, waited for or sent back to a return address, both time-outs,
    // and a peer that dies while the sender waits.
    void messengersReachAnotherProgram()
    {
        team_id team = -1;
        QCOMPARE(be_roster->Launch(kExclusiveSignature, nullptr, &team), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(be_roster->IsRunning(kExclusiveSignature), kTimeout);
        BMessenger peer(kExclusiveSignature, team);
        QVERIFY(peer.IsValid());
        QVERIFY(!peer.IsTargetLocal());

        BMessage ask('ASK?');
        ask.AddInt32("value", 21);
        BMessage reply;
        QCOMPARE(peer.SendMessage(&ask, &reply), B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));
        QCOMPARE(reply.FindInt32("value"), 42);
        QVERIFY(reply.IsReply());

        // A reply that asks for an answer of its own hears B_NO_REPLY, not a wait without end.
        QCOMPARE(peer.SendMessage('ASK2', &reply), B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(fRecordPath, 'DONE').what != 0, kTimeout);
        QCOMPARE(Recorded(fRecordPath, 'DONE').FindInt32("answer"), int32(B_NO_REPLY));

        // Another program's looper cannot be locked from here, nor reached by pointer.
        QVERIFY(!peer.LockTarget());
        QCOMPARE(peer.LockTargetWithTimeout(100000), B_BAD_VALUE);
        BLooper* looper = fRecorder;
        QCOMPARE(peer.Target(&looper), nullptr);
        QCOMPARE(looper, nullptr);

        // Messengers carried in messages work in the other program, and back here.
        BMessage forward('FWRD');
        QCOMPARE(forward.AddMessenger("target", BMessenger(fRecorder)), B_OK);
        QCOMPARE(peer.SendMessage(&forward), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('FWDD'), kTimeout);
        BMessenger peerSelf;
        for (const BMessage& message : fRecorder->Received()) {
            if (message.what == 'FWDD')
                QCOMPARE(message.FindMessenger("self", &peerSelf), B_OK);
        }
        QVERIFY(!peerSelf.IsTargetLocal());
        QCOMPARE(peerSelf.Team(), team);
        QVERIFY(!peerSelf.LockTarget());
        QCOMPARE(peerSelf.SendMessage(&ask, &reply), B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));

        // The sender does not wait: the reply comes back to the handler it named.
        QCOMPARE(peer.SendMessage('PING', fRecorder), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('PONG'), kTimeout);

        BMessage silent('SLNT');
        bigtime_t started = system_time();
        QCOMPARE(peer.SendMessage(&silent, &reply, B_INFINITE_TIMEOUT, 200000), B_TIMED_OUT);
        QVERIFY(system_time() - started < 5000000);

        BMessage die('DIE!');
        QVERIFY(peer.SendMessage(&die, &reply) != B_OK);
        QCOMPARE(reply.what, uint32(B_NO_REPLY));
        QTRY_VERIFY_WITH_TIMEOUT(!peer.IsValid(), kTimeout);
        QVERIFY(!be_roster->IsRunning(kExclusiveSignature));
    }

    // A peer that takes connections but never reads: sending a large message gives up at
    // the delivery time-out, and a small one waiting for its reply at the reply time-out.
    void silentPeerTimesOut()
    {
        std::string folder = kit_private::RegistrarDirectory();
        const team_id fakeTeam = 4000001;
        std::string socketPath = folder + "/" + std::to_string(fakeTeam) + ".socket";
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(listen(listener, 8), 0);
        std::ofstream(folder + "/" + std::to_string(fakeTeam) + ".info")
            << "signature=application/x-vnd.kit-silent\nflags=1\nexecutable=/bin/false\n"
               "looper=0\n";

        BMessenger silent("application/x-vnd.kit-silent");
        QCOMPARE(silent.Team(), fakeTeam);
        BMessage large('BIG ');
        std::string block(8 << 20, 'x');
        large.AddData("block", B_RAW_TYPE, block.data(), static_cast<ssize_t>(block.size()));
        QCOMPARE(silent.SendMessage(&large, BMessenger(), 300000), B_TIMED_OUT);
        BMessage small('SML ');
        BMessage reply;
        QCOMPARE(silent.SendMessage(&small, &reply, 300000, 300000), B_TIMED_OUT);

        // Once its socket is gone, the entry counts as dead and is cleared away.
        close(listener);
        QVERIFY(!be_roster->IsRunning("application/x-vnd.kit-silent"));
        QVERIFY(access((folder + "/" + std::to_string(fakeTeam) + ".info").c_str(), F_OK) != 0);
        QVERIFY(access(socketPath.c_str(), F_OK) != 0);
    }

    void receiverRefusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        BMessage message('GOOD');
        std::string flat = Flattened(message);
        auto row = [](const char* name, const std::string& bytes) {
            QTest::newRow(name) << QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        };
        row("not a frame", std::string(64, 'z'));
        std::string notMessage = Frame(1, 0, std::string(32, 'q'));
        row("frame without a message", notMessage);
        std::string oversized = flat;
        uint32 size = (64u << 20) + 1;
        memcpy(oversized.data() + 8, &size, 4);
        row("message above 64 MiB", Frame(1, 0, oversized));
        std::string damaged = flat;
        damaged[4] = static_cast<char>(damaged[4] ^ 0x55);
        row("damaged checksum", Frame(1, 0, damaged));
        row("reply nobody asked for", Frame(3, 0, flat));
    }

    // Each is refused by closing the connection; the receiver goes on taking messages.
    void receiverRefusesBadInput()
    {
        QFETCH(QByteArray, bytes);
        int bad = ConnectTo(OwnSocket());
        QVERIFY(bad >= 0);
        QVERIFY(WriteAll(bad, std::string(bytes.constData(), static_cast<size_t>(bytes.size()))));
        QVERIFY(ClosedByPeer(bad));
        close(bad);

        BMessage good('OKAY');
        good.AddString("row", QTest::currentDataTag());
        int fd = ConnectTo(OwnSocket());
        QVERIFY(WriteAll(fd, Frame(1, BMessenger(fRecorder).LooperToken(), Flattened(good))));
        close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('OKAY'), kTimeout);
        QVERIFY(!fRecorder->HasReceived('GOOD'));
    }

    // A peer that sends half a message and stalls holds up nobody else.
    void stalledPeerBlocksNothing()
    {
        BMessage first('HALF');
        std::string frame = Frame(1, BMessenger(fRecorder).LooperToken(), Flattened(first));
        int stalled = ConnectTo(OwnSocket());
        QVERIFY(WriteAll(stalled, frame.substr(0, frame.size() / 2)));

        BMessage second('WHOL');
        int fd = ConnectTo(OwnSocket());
        QVERIFY(WriteAll(fd, Frame(1, BMessenger(fRecorder).LooperToken(), Flattened(second))));
        close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('WHOL'), kTimeout);
        QVERIFY(!fRecorder->HasReceived('HALF'));
        QVERIFY(WriteAll(stalled, frame.substr(frame.size() / 2)));
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('HALF'), kTimeout);
        close(stalled);
    }

    // A process of another user that reaches the socket (here through a link in an open
    // folder, with the socket opened up) is refused on its credentials.
    void peerOfAnotherUserIsRefused()
    {
        if (geteuid() != 0)
            QSKIP("needs root to act as a second user");
        // Beside the test's private folder, which the other user cannot pass through.
        std::string temporary
            = std::filesystem::path(getenv("KIT_TEST_ROOT")).parent_path().string()
            + "/kit-peer-XXXXXX";
        QVERIFY(mkdtemp(temporary.data()) != nullptr);
        chmod(temporary.c_str(), 0755);
        std::string link = temporary + "/socket";
        QCOMPARE(::link(OwnSocket().c_str(), link.c_str()), 0);
        chmod(OwnSocket().c_str(), 0666);

        BMessage evil('EVIL');
        std::string frame = Frame(1, BMessenger(fRecorder).LooperToken(), Flattened(evil));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, link.c_str(), sizeof(address.sun_path) - 1);
        pid_t child = fork();
        if (child == 0) {
            // Only async-signal-safe calls from here on.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(10);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                _exit(11);
            if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) { }
            pollfd entry { fd, POLLIN, 0 };
            if (poll(&entry, 1, kTimeout) <= 0)
                _exit(12);
            char byte;
            _exit(recv(fd, &byte, 1, 0) <= 0 ? 0 : 13);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        chmod(OwnSocket().c_str(), 0600);
        unlink(link.c_str());
        rmdir(temporary.c_str());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // The same frame from this user goes through, and the refused one never did.
        BMessage check('CHCK');
        int fd = ConnectTo(OwnSocket());
        QVERIFY(WriteAll(fd, Frame(1, BMessenger(fRecorder).LooperToken(), Flattened(check))));
        close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(fRecorder->HasReceived('CHCK'), kTimeout);
        QVERIFY(!fRecorder->HasReceived('EVIL'));
    }

    // The registrar folder must be the user's own and closed to others.
    void refusesFolderOpenToOthers()
    {
        std::string runtime = getenv("XDG_RUNTIME_DIR");
        QVERIFY(!kit_private::RegistrarDirectory().empty());
        chmod(runtime.c_str(), 0755);
        QVERIFY(kit_private::RegistrarDirectory().empty());
        chmod(runtime.c_str(), 0700);
        std::string folder = runtime + "/kit-registrar";
        chmod(folder.c_str(), 0770);
        QVERIFY(kit_private::RegistrarDirectory().empty());
        chmod(folder.c_str(), 0700);
        if (geteuid() == 0) {
            QCOMPARE(chown(folder.c_str(), 65534, 65534), 0);
            QVERIFY(kit_private::RegistrarDirectory().empty());
            QCOMPARE(chown(folder.c_str(), 0, 0), 0);
        }
        QVERIFY(!kit_private::RegistrarDirectory().empty());
    }

    // A service the kit runs inside the program answers for its signature.
    void localServiceAnswersForItsSignature()
    {
        const char* signature = "application/x-vnd.kit-test-service";
        QVERIFY(!be_roster->IsRunning(signature));
        kit_private::RegisterLocalService(signature, &MakeAnsweringService);
        QVERIFY(be_roster->IsRunning(signature));
        QCOMPARE(be_roster->TeamFor(signature), static_cast<team_id>(getpid()));
        entry_ref self;
        QCOMPARE(get_ref_for_path(QCoreApplication::applicationFilePath().toUtf8(), &self), B_OK);
        QVERIFY(be_roster->IsRunning(&self));
        QVERIFY(!be_roster->IsRunning(static_cast<const entry_ref*>(nullptr)));
        BMessenger service("application/X-VND.kit-test-service");
        QVERIFY(service.IsValid());
        QVERIFY(service.IsTargetLocal());
        BMessage reply;
        QCOMPARE(service.SendMessage('ASK?', &reply), B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));
        QCOMPARE(
            kit_private::FindLocalService(signature), kit_private::FindLocalService(signature));
    }

private:
    BApplication* fApp = nullptr;
    RecordingLooper* fRecorder = nullptr;
    std::string fRecordPath;
};

QTEST_MAIN(RegistrarTest)
#include "RegistrarTest.moc"
