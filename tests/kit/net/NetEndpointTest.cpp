#include <NetEndpoint.h>

#include <QtTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

// A listening endpoint on a free loopback port.
std::unique_ptr<BNetEndpoint> ListenOnLoopback(unsigned short* port)
{
    auto listener = std::make_unique<BNetEndpoint>();
    if (listener->InitCheck() != B_OK || listener->Bind(BNetAddress("127.0.0.1", 0)) != B_OK
        || listener->Listen() != B_OK)
        return nullptr;
    listener->LocalAddr().GetAddr(nullptr, port);
    return listener;
}

// A connected client and the server side of its connection.
struct Connection {
    std::unique_ptr<BNetEndpoint> listener;
    std::unique_ptr<BNetEndpoint> client;
    std::unique_ptr<BNetEndpoint> server;
};

Connection Connect()
{
    Connection connection;
    unsigned short port = 0;
    connection.listener = ListenOnLoopback(&port);
    if (connection.listener == nullptr)
        return connection;
    connection.client = std::make_unique<BNetEndpoint>();
    if (connection.client->Connect("127.0.0.1", port) != B_OK)
        return connection;
    connection.server.reset(connection.listener->Accept(kWaitMs));
    return connection;
}

// Whether the system thread sleeps in a blocking call (state S in its stat line).
bool IsBlocked(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// Runs a blocking call on another thread, and lets the test wait for it to block and return.
class BlockingCall {
public:
    template <typename Function>
    explicit BlockingCall(Function function)
        : fThread([this, function] {
            fSystemId = static_cast<pid_t>(syscall(SYS_gettid));
            fResult = function();
            fDone = true;
        })
    {
    }
    ~BlockingCall()
    {
        // A call that never returned would hang the join; leave it to the test's time-out.
        if (fDone)
            fThread.join();
        else
            fThread.detach();
    }

    bool Blocked() const { return fSystemId.load() != 0 && !fDone && IsBlocked(fSystemId); }
    bool Done() const { return fDone; }
    int32 Result() const { return fResult; }

private:
    std::atomic<pid_t> fSystemId { 0 };
    std::atomic<bool> fDone { false };
    std::atomic<int32> fResult { 0 };
    std::thread fThread;
};

// Whether the condition came true within kWaitMs, looking every millisecond.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class NetEndpointTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendAndReceiveOverLoopback()
    {
        Connection connection = Connect();
        QVERIFY(connection.server != nullptr);
        QCOMPARE(connection.client->Send("HTRK\0\1", 6), int32(6));
        char buffer[16] = {};
        QTRY_VERIFY_WITH_TIMEOUT(connection.server->IsDataPending(0), kWaitMs);
        QCOMPARE(connection.server->Receive(buffer, sizeof(buffer)), int32(6));
        QCOMPARE(QByteArray(buffer, 6), QByteArray("HTRK\0\1", 6));

        char host[32] = {};
        unsigned short clientPort = 0;
        unsigned short seenPort = 0;
        connection.client->LocalAddr().GetAddr(host, &clientPort);
        connection.server->RemoteAddr().GetAddr(nullptr, &seenPort);
        QCOMPARE(QByteArray(host), QByteArray("127.0.0.1"));
        QCOMPARE(seenPort, clientPort);
    }

    void peerClosingEndsReceiveWithZero()
    {
        Connection connection = Connect();
        QVERIFY(connection.server != nullptr);
        connection.server->Close();
        char byte;
        QCOMPARE(connection.client->Receive(&byte, 1), int32(0));
        // Writing to a closed connection is an error, never a signal that ends the program.
        int32 result = 0;
        for (int attempt = 0; attempt < 100 && result >= 0; ++attempt)
            result = connection.client->Send("x", 1);
        QVERIFY(result < 0);
    }

    void closeFromAnotherThreadReleasesABlockedReceive()
    {
        Connection connection = Connect();
        QVERIFY(connection.server != nullptr);
        BNetEndpoint* client = connection.client.get();
        BlockingCall call([client] {
            char byte;
            return client->Receive(&byte, 1);
        });
        QTRY_VERIFY_WITH_TIMEOUT(call.Blocked(), kWaitMs);
        client->Close();
        QTRY_VERIFY_WITH_TIMEOUT(call.Done(), kWaitMs);
        QCOMPARE(call.Result(), int32(B_CANCELED));
        // Once closed, the endpoint refuses further calls instead of touching a stale socket.
        char byte;
        QVERIFY(client->Receive(&byte, 1) < 0);
        QVERIFY(client->Send("x", 1) < 0);
    }

    void closeFromAnotherThreadReleasesABlockedAccept()
    {
        unsigned short port = 0;
        std::unique_ptr<BNetEndpoint> listener = ListenOnLoopback(&port);
        QVERIFY(listener != nullptr);
        BNetEndpoint* endpoint = listener.get();
        BlockingCall call([endpoint] {
            std::unique_ptr<BNetEndpoint> accepted(endpoint->Accept());
            return accepted == nullptr ? int32(B_ERROR) : int32(B_OK);
        });
        QTRY_VERIFY_WITH_TIMEOUT(call.Blocked(), kWaitMs);
        listener->Close();
        QTRY_VERIFY_WITH_TIMEOUT(call.Done(), kWaitMs);
        QCOMPARE(call.Result(), int32(B_ERROR));
    }

    void closeFromAnotherThreadReleasesAConnectInProgress()
    {
        // A listener whose queue is full drops further connection requests, so the next
        // Connect waits for an answer that does not come.
        auto listener = std::make_unique<BNetEndpoint>();
        QCOMPARE(listener->Bind(BNetAddress("127.0.0.1", 0)), status_t(B_OK));
        QCOMPARE(listener->Listen(0), status_t(B_OK));
        unsigned short port = 0;
        listener->LocalAddr().GetAddr(nullptr, &port);
        BNetEndpoint queued;
        QCOMPARE(queued.Connect("127.0.0.1", port), status_t(B_OK));
        BNetEndpoint waiting;
        BlockingCall call([&waiting, port] { return waiting.Connect("127.0.0.1", port); });
        QTRY_VERIFY_WITH_TIMEOUT(call.Blocked(), kWaitMs);
        waiting.Close();
        QTRY_VERIFY_WITH_TIMEOUT(call.Done(), kWaitMs);
        QCOMPARE(call.Result(), int32(B_CANCELED));
    }

    void deletingReleasesBlockedCallsAndIsNotTouchedAfter_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("callers");
        QTest::newRow("Receive") << QStringLiteral("Receive") << 3;
        QTest::newRow("Accept") << QStringLiteral("Accept") << 3;
        // A second Connect on the same socket fails at once instead of waiting.
        QTest::newRow("Connect") << QStringLiteral("Connect") << 1;
    }

    void deletingReleasesBlockedCallsAndIsNotTouchedAfter()
    {
        // Another thread deletes the endpoint while calls wait in it: they return at once,
        // the destructor returns once they have, and nothing touches the freed endpoint after
        // (the sanitizer presets catch any late access; several rounds and callers give a
        // late access every chance to come after the free).
        QFETCH(QString, call);
        QFETCH(int, callers);
        for (int round = 0; round < 20; round++) {
            unsigned short port = 0;
            std::unique_ptr<BNetEndpoint> listener = ListenOnLoopback(&port);
            QVERIFY(listener != nullptr);
            std::unique_ptr<BNetEndpoint> queued;
            BNetEndpoint* endpoint = nullptr;
            std::function<int32()> function;
            if (call == QLatin1String("Receive")) {
                endpoint = new BNetEndpoint;
                QCOMPARE(endpoint->Connect("127.0.0.1", port), status_t(B_OK));
                function = [endpoint] {
                    char byte;
                    return endpoint->Receive(&byte, 1);
                };
            } else if (call == QLatin1String("Accept")) {
                endpoint = listener.release();
                function = [endpoint] {
                    std::unique_ptr<BNetEndpoint> accepted(endpoint->Accept());
                    return accepted == nullptr ? int32(B_CANCELED) : int32(B_OK);
                };
            } else {
                // With the listen queue full, the next Connect waits for an answer.
                listener = std::make_unique<BNetEndpoint>();
                QCOMPARE(listener->Bind(BNetAddress("127.0.0.1", 0)), status_t(B_OK));
                QCOMPARE(listener->Listen(0), status_t(B_OK));
                listener->LocalAddr().GetAddr(nullptr, &port);
                queued = std::make_unique<BNetEndpoint>();
                QCOMPARE(queued->Connect("127.0.0.1", port), status_t(B_OK));
                endpoint = new BNetEndpoint;
                function = [endpoint, port] { return endpoint->Connect("127.0.0.1", port); };
            }
            std::vector<std::unique_ptr<BlockingCall>> blocked;
            for (int caller = 0; caller < callers; caller++) {
                blocked.push_back(std::make_unique<BlockingCall>(function));
                QVERIFY(Eventually([&] { return blocked.back()->Blocked(); }));
            }
            BlockingCall deletion([endpoint] {
                delete endpoint;
                return int32(B_OK);
            });
            QVERIFY(Eventually([&] { return deletion.Done(); }));
            for (const auto& caller : blocked) {
                QVERIFY(Eventually([&] { return caller->Done(); }));
                QCOMPARE(caller->Result(), int32(B_CANCELED));
            }
        }
    }

    void receiveTimeOutReturnsZero()
    {
        Connection connection = Connect();
        QVERIFY(connection.server != nullptr);
        connection.client->SetTimeout(1000);
        char byte;
        QCOMPARE(connection.client->Receive(&byte, 1), int32(0));
        QCOMPARE(connection.client->Error(), ETIMEDOUT);
        QVERIFY(!connection.client->IsDataPending(1000));
    }

    void connectFailuresAreReported()
    {
        // A port that was just free: nothing listens there.
        unsigned short port = 0;
        {
            std::unique_ptr<BNetEndpoint> listener = ListenOnLoopback(&port);
            QVERIFY(listener != nullptr);
        }
        BNetEndpoint refused;
        QVERIFY(refused.Connect("127.0.0.1", port) < B_OK);
        QCOMPARE(refused.Error(), ECONNREFUSED);
        QVERIFY(refused.ErrorStr() != nullptr);

        BNetEndpoint unresolved;
        QVERIFY(unresolved.Connect("", port) < B_OK);

        BNetEndpoint closed;
        closed.Close();
        QVERIFY(closed.Connect("127.0.0.1", port) < B_OK);
    }

    void acceptTimesOutWithoutAClient()
    {
        unsigned short port = 0;
        std::unique_ptr<BNetEndpoint> listener = ListenOnLoopback(&port);
        QVERIFY(listener != nullptr);
        QVERIFY(listener->Accept(10) == nullptr);
        QCOMPARE(listener->Error(), ETIMEDOUT);
    }
};

QTEST_APPLESS_MAIN(NetEndpointTest)
#include "NetEndpointTest.moc"
