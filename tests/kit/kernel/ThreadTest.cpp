/*
 * Tests the kernel-kit thread calls (spawn, resume, wait, kill, exit, suspend, rename, find,
 * snooze) as they run on POSIX threads. Each thread body records into a Probe what it saw from
 * inside (its id, nice value and system name) and returns a chosen result. The test then compares
 * these with what wait_for_thread and get_thread_info report. Two tests install the process-wide
 * blocking-wait hooks and clear them with set_blocking_wait_hooks({}) before asserting, so a
 * failed check cannot leave them installed for later tests.
 */
#include <OS.h>

#include <BlockingWait.h>

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Shared by one test and one spawned thread. The atomics may be read while the thread runs;
// systemName and result are plain because they are set before the thread starts or read only after
// wait_for_thread returns.
struct Probe {
    std::atomic<bool> ran { false };
    std::atomic<thread_id> seenId { 0 };
    std::atomic<int> nice { 0 };
    // 16 bytes: Linux thread names hold at most 15 characters plus the terminator.
    char systemName[16] = {};
    int32 result = 0;
};

// Returns probe->result, so the exit value that wait_for_thread reports can be matched against a
// value the test chose.
int32 RecordAndReturn(void* data)
{
    auto* probe = static_cast<Probe*>(data);
    probe->seenId = find_thread(nullptr);
    // getpriority can legitimately return -1, so errno is cleared first so that an error can be
    // told apart from a nice of -1.
    errno = 0;
    // On Linux, nice is per kernel thread, so PRIO_PROCESS with this thread's tid reads the value
    // set for this thread alone.
    probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    pthread_getname_np(pthread_self(), probe->systemName, sizeof(probe->systemName));
    probe->ran = true;
    return probe->result;
}

int32 SuspendSelf(void* data)
{
    // ran is set only after a second resume wakes the thread, and the 7 it returns shows the body
    // ran to its end.
    auto* probe = static_cast<Probe*>(data);
    suspend_thread(find_thread(nullptr));
    probe->ran = true;
    return 7;
}

int32 ExitEarly(void*)
{
    // The return below is never reached; an exit value of 99 rather than 1 shows exit_thread ended
    // the thread.
    exit_thread(99);
    return 1;
}

// These counters are never reset, so the exact count of 1 checked below relies on no other test
// installing a wait hook; the later hook test passes nullptr for it.
std::atomic<int> sHookWaits { 0 };
std::atomic<int> sHookWakes { 0 };

// Stands in for the application kit's nested event loop: polls until the wait is over.
bool PollingWait(bool (*isDone)(void*), void* context)
{
    ++sHookWaits;
    // Polls for at most 5000 rounds of 1 ms, about 5 s, and returns true either way.
    for (int round = 0; round < 5000 && !isDone(context); ++round)
        snooze(1000);
    return true;
}

void CountWake()
{
    ++sHookWakes;
}

std::atomic<int> sWakesBegun { 0 };
std::atomic<int> sWakesEnded { 0 };

// A wake that takes a while, as posting to a busy event loop may.
void SlowWake()
{
    // Begun and ended are counted apart so a test can tell whether a wake was still inside its 20
    // ms sleep when the wait returned.
    ++sWakesBegun;
    snooze(20000);
    ++sWakesEnded;
}

} // namespace

class ThreadTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spawnedThreadWaitsUntilResumed()
    {
        Probe probe;
        probe.result = 42;
        const thread_id thread = spawn_thread(RecordAndReturn, "probe", B_NORMAL_PRIORITY, &probe);
        QVERIFY(thread > 0);
        thread_info info;
        QCOMPARE(get_thread_info(thread, &info), status_t(B_OK));
        // spawn_thread leaves the new thread suspended, so the body has not run before
        // resume_thread.
        QCOMPARE(info.state, B_THREAD_SUSPENDED);
        QCOMPARE(QByteArray(info.name), QByteArray("probe"));
        QVERIFY(!probe.ran);

        QCOMPARE(resume_thread(thread), status_t(B_OK));
        status_t exitValue = 0;
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        QVERIFY(probe.ran);
        QCOMPARE(exitValue, status_t(42));
        QCOMPARE(probe.seenId.load(), thread);
    }

    void waitStartsAThreadNeverResumed()
    {
        Probe probe;
        probe.result = -3;
        const thread_id thread = spawn_thread(RecordAndReturn, "unstarted", B_LOW_PRIORITY, &probe);
        status_t exitValue = 0;
        // Waiting on a thread that was never resumed starts it; otherwise this wait would never
        // return. Its exit value of -3 shows that negative results pass through.
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        QCOMPARE(exitValue, status_t(-3));
    }

    void finishedThreadReportsAtOnceThenIsGone()
    {
        Probe probe;
        probe.result = 5;
        const thread_id thread
            = spawn_thread(RecordAndReturn, "finisher", B_NORMAL_PRIORITY, &probe);
        QCOMPARE(resume_thread(thread), status_t(B_OK));
        // An ended thread no longer reports information, but can still be waited for.
        thread_info info;
        // Polls until get_thread_info no longer knows the thread. wait_for_thread still gets its
        // exit value once, and a second wait is refused.
        QTRY_VERIFY_WITH_TIMEOUT(get_thread_info(thread, &info) == B_BAD_THREAD_ID, 5000);
        status_t exitValue = 0;
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        QCOMPARE(exitValue, status_t(5));
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_BAD_THREAD_ID));
    }

    void unknownIdsAreRefused()
    {
        status_t exitValue = 0;
        // 999999 is assumed to be an id no thread in this run holds.
        QCOMPARE(wait_for_thread(999999, &exitValue), status_t(B_BAD_THREAD_ID));
        QCOMPARE(resume_thread(999999), status_t(B_BAD_THREAD_ID));
        QCOMPARE(rename_thread(999999, "x"), status_t(B_BAD_THREAD_ID));
        QCOMPARE(
            spawn_thread(nullptr, "no body", B_NORMAL_PRIORITY, nullptr), thread_id(B_BAD_VALUE));
    }

    void selfSuspendedThreadWakesOnResume()
    {
        Probe probe;
        const thread_id thread = spawn_thread(SuspendSelf, "sleeper", B_NORMAL_PRIORITY, &probe);
        QCOMPARE(resume_thread(thread), status_t(B_OK));
        // The thread suspends itself; a second resume wakes it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                thread_info info;
                return get_thread_info(thread, &info) == B_OK && info.state == B_THREAD_SUSPENDED;
            }(),
            5000);
        QVERIFY(!probe.ran);
        QCOMPARE(resume_thread(thread), status_t(B_OK));
        status_t exitValue = 0;
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        QVERIFY(probe.ran);
        QCOMPARE(exitValue, status_t(7));
    }

    void exitThreadSetsTheExitValue()
    {
        const thread_id thread = spawn_thread(ExitEarly, "exiter", B_NORMAL_PRIORITY, nullptr);
        status_t exitValue = 0;
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        QCOMPARE(exitValue, status_t(99));
    }

    void killedUnstartedThreadNeverRuns()
    {
        Probe probe;
        const thread_id thread = spawn_thread(RecordAndReturn, "victim", B_NORMAL_PRIORITY, &probe);
        QCOMPARE(kill_thread(thread), status_t(B_OK));
        status_t exitValue = 0;
        QCOMPARE(wait_for_thread(thread, &exitValue), status_t(B_OK));
        // Killed before it was ever resumed, the thread ends with B_INTERRUPTED and its body never
        // runs.
        QCOMPARE(exitValue, status_t(B_INTERRUPTED));
        QVERIFY(!probe.ran);
    }

    void namesAreFoundAndCutForTheSystem()
    {
        Probe probe;
        const char* longName = "tracker.example.org:5498 query";
        const thread_id thread = spawn_thread(RecordAndReturn, longName, B_NORMAL_PRIORITY, &probe);
        QCOMPARE(find_thread(longName), thread);
        QCOMPARE(rename_thread(thread, "renamed worker thread"), status_t(B_OK));
        QCOMPARE(find_thread("renamed worker thread"), thread);
        QCOMPARE(find_thread(longName), thread_id(B_NAME_NOT_FOUND));
        // The wait starts the unresumed thread, so the body reads the name as it stands after the
        // rename.
        QCOMPARE(wait_for_thread(thread, nullptr), status_t(B_OK));
        // find_thread keeps the full name, while the system name is cut to 15 characters: "renamed
        // worker thread" becomes "renamed worker ", with its trailing space.
        QCOMPARE(QByteArray(probe.systemName), QByteArray("renamed worker ").left(15));
    }

    void callingThreadHasAStableId()
    {
        const thread_id self = find_thread(nullptr);
        QVERIFY(self > 0);
        QCOMPARE(find_thread(nullptr), self);
        thread_info info;
        QCOMPARE(get_thread_info(self, &info), status_t(B_OK));
        QCOMPARE(info.thread, self);
        // A thread waiting for itself is refused rather than left to deadlock.
        QCOMPARE(wait_for_thread(self, nullptr), status_t(B_BAD_THREAD_STATE));
    }

    void prioritiesCountFromTheProgramsNiceValue_data()
    {
        QTest::addColumn<int32>("priority");
        QTest::addColumn<int>("steps");
        QTest::newRow("normal") << int32(B_NORMAL_PRIORITY) << 0;
        QTest::newRow("low") << int32(B_LOW_PRIORITY) << 10;
        QTest::newRow("idle") << int32(B_IDLE_PRIORITY) << 19;
    }

    // A thread is as many steps nicer than the program itself, whatever nice the program was
    // started under (and whether or not it may lower nice values): a program started under
    // nice never gets a thread that runs ahead of its main one.
    void prioritiesCountFromTheProgramsNiceValue()
    {
        QFETCH(int32, priority);
        QFETCH(int, steps);
        errno = 0;
        const int base = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
        Probe probe;
        const thread_id thread = spawn_thread(RecordAndReturn, "niced", priority, &probe);
        QCOMPARE(resume_thread(thread), status_t(B_OK));
        QCOMPARE(wait_for_thread(thread, nullptr), status_t(B_OK));
        // The thread's nice is the program's nice plus the row's steps, clamped at 19. With a base
        // of 5, "low" gives min(19, 15) = 15 and "idle" gives min(19, 24) = 19.
        QCOMPARE(probe.nice.load(), std::min(19, base + steps));
    }

    void waitGoesThroughTheInstalledHook()
    {
        // The hooks are installed before the spawn, so this wait goes through PollingWait exactly
        // once, and the ending thread calls the wake hook at least once.
        set_blocking_wait_hooks({ PollingWait, CountWake });
        Probe probe;
        probe.result = 11;
        const thread_id thread = spawn_thread(RecordAndReturn, "hooked", B_NORMAL_PRIORITY, &probe);
        status_t exitValue = 0;
        const status_t status = wait_for_thread(thread, &exitValue);
        set_blocking_wait_hooks({});
        QCOMPARE(status, status_t(B_OK));
        QCOMPARE(exitValue, status_t(11));
        QCOMPARE(sHookWaits.load(), 1);
        QVERIFY(sHookWakes.load() >= 1);
    }

    void endingThreadIsDoneWithTheHooksWhenTheWaitReturns_data()
    {
        QTest::addColumn<bool>("exits");
        QTest::newRow("returning") << false;
        QTest::newRow("exit_thread") << true;
    }

    void endingThreadIsDoneWithTheHooksWhenTheWaitReturns()
    {
        // Once the wait returns, the program may end and take the hooks' state with it: the
        // ended thread must have finished its wake by then, and must not wake again.
        QFETCH(bool, exits);
        // The data rows run this test twice, so the counters start from zero for each row.
        sWakesBegun = 0;
        sWakesEnded = 0;
        // No wait hook is given, only the slow wake, so the test examines the ending thread's wake
        // alone.
        set_blocking_wait_hooks({ nullptr, SlowWake });
        Probe probe;
        const thread_id thread = exits
            ? spawn_thread(ExitEarly, "exiting", B_NORMAL_PRIORITY, nullptr)
            : spawn_thread(RecordAndReturn, "returning", B_NORMAL_PRIORITY, &probe);
        const status_t status = wait_for_thread(thread, nullptr);
        const int begun = sWakesBegun;
        const int ended = sWakesEnded;
        // 50 ms is more than SlowWake's 20 ms, so a wake that began after the wait returned would
        // show in begunLater.
        snooze(50000);
        const int begunLater = sWakesBegun;
        set_blocking_wait_hooks({});
        QCOMPARE(status, status_t(B_OK));
        QCOMPARE(begun, 1);
        QCOMPARE(ended, 1);
        QCOMPARE(begunLater, 1);
    }

    void snoozeSleepsAtLeastTheDuration()
    {
        const bigtime_t start = system_time();
        QCOMPARE(snooze(20000), status_t(B_OK));
        QVERIFY(system_time() - start >= 20000);
        const bigtime_t deadline = system_time() + 10000;
        QCOMPARE(snooze_until(deadline, B_SYSTEM_TIMEBASE), status_t(B_OK));
        QVERIFY(system_time() >= deadline);
        // A negative duration returns B_OK at once.
        QCOMPARE(snooze(-5), status_t(B_OK));
    }
};

QTEST_APPLESS_MAIN(ThreadTest)
#include "ThreadTest.moc"
