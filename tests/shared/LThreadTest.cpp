/*
 * Tests LThread's lifetime rules with a PollingThread whose Main loops until either the base
 * class's cancel flag or the test's release flag is set, and reports back through a shared Probe
 * of atomics. Each test starts the thread and then releases, cancels or destroys it. It then
 * checks what Main saw and what WaitForExit returned. The last test checks the kernel thread
 * before Start is ever called.
 */
#include <LThread.h>

#include <QtTest>
#include <atomic>

namespace {

constexpr int kWaitMs = 5000;

// Flags written by the worker and read by the test thread; being atomic, each side sees the
// other's writes without a lock. Setting release lets the test end Main without cancelling it.
struct Probe {
    std::atomic<bool> running { false };
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> returned { false };
    std::atomic<bool> release { false };
};

// Polls the cancel flag; touches no member of its own after starting, so the base
// destructor alone may cancel and wait for it.
class PollingThread final : public LThread {
public:
    PollingThread(Probe* probe, int32 result)
        : LThread("polling worker", B_LOW_PRIORITY)
        , fProbe(probe)
        , fResult(result)
    {
    }

    int32 Main() override
    {
        Probe* probe = fProbe;
        const int32 result = fResult;
        probe->running = true;
        // snooze takes microseconds, so the loop notices a cancel or a release within about a
        // millisecond.
        while (!fCancel && !probe->release)
            snooze(1000);
        // Records whether the loop ended by cancel rather than release; tests that only set
        // release expect false here.
        probe->sawCancel = fCancel.load();
        probe->returned = true;
        return result;
    }

    thread_id Thread() const { return fThread; }

private:
    Probe* fProbe;
    int32 fResult;
};

} // namespace

class LThreadTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destroyingReturnsOnlyAfterMainSawTheCancel()
    {
        Probe probe;
        auto* thread = new PollingThread(&probe, 0);
        QCOMPARE(thread->Start(), status_t(B_OK));
        // Waits until Main is inside its loop, so the delete below cancels a running body rather
        // than one still suspended.
        QTRY_VERIFY_WITH_TIMEOUT(probe.running, kWaitMs);
        // The delete must not return before Main has; otherwise the two checks below would race
        // with the worker.
        delete thread;
        QVERIFY(probe.returned);
        QVERIFY(probe.sawCancel);
    }

    void waitForExitGivesMainsResult()
    {
        Probe probe;
        PollingThread thread(&probe, 42);
        QCOMPARE(thread.Start(), status_t(B_OK));
        // A second Start on a started thread is refused.
        QCOMPARE(thread.Start(), status_t(B_BAD_THREAD_STATE));
        probe.release = true;
        int32 exitValue = 0;
        // WaitForExit passes back Main's return value, 42 here.
        QCOMPARE(thread.WaitForExit(&exitValue), status_t(B_OK));
        QCOMPARE(exitValue, int32(42));
        QVERIFY(!probe.sawCancel);
    }

    void waitAfterTheEndReturnsAtOnce()
    {
        Probe probe;
        PollingThread thread(&probe, -7);
        QCOMPARE(thread.Start(), status_t(B_OK));
        probe.release = true;
        thread_info info;
        // Polls until the kernel no longer knows the thread id, so Main has surely ended before
        // cancel and wait are tried.
        QTRY_VERIFY_WITH_TIMEOUT(
            get_thread_info(thread.Thread(), &info) == B_BAD_THREAD_ID, kWaitMs);
        // Cancelling an ended thread, once or twice, changes nothing.
        thread.Cancel();
        thread.Cancel();
        int32 exitValue = 0;
        QCOMPARE(thread.WaitForExit(&exitValue), status_t(B_OK));
        QCOMPARE(exitValue, int32(-7));
        QVERIFY(!probe.sawCancel);
    }

    void cancelTwiceStopsTheBodyOnce()
    {
        Probe probe;
        PollingThread thread(&probe, 5);
        QCOMPARE(thread.Start(), status_t(B_OK));
        QTRY_VERIFY_WITH_TIMEOUT(probe.running, kWaitMs);
        thread.Cancel();
        thread.Cancel();
        int32 exitValue = 0;
        QCOMPARE(thread.WaitForExit(&exitValue), status_t(B_OK));
        QCOMPARE(exitValue, int32(5));
        QVERIFY(probe.sawCancel);
    }

    void threadIsNamedAndWaitsForStart()
    {
        Probe probe;
        auto* thread = new PollingThread(&probe, 0);
        // The kernel thread exists right after construction, suspended until Start, with the name
        // and priority given to the LThread constructor.
        QCOMPARE(find_thread("polling worker"), thread->Thread());
        thread_info info;
        QCOMPARE(get_thread_info(thread->Thread(), &info), status_t(B_OK));
        QCOMPARE(info.state, B_THREAD_SUSPENDED);
        QCOMPARE(info.priority, int32(B_LOW_PRIORITY));
        // Destroying a thread that was never started does not run its body.
        delete thread;
        QVERIFY(!probe.running);
    }
};

QTEST_APPLESS_MAIN(LThreadTest)
#include "LThreadTest.moc"
