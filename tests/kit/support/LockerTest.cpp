/*
 * Checks BLocker, a re-entrant lock that its holder may take again and must release once per lock.
 * Also checks BAutolock, which locks in its constructor and unlocks at scope end only if locking
 * succeeded. Cross-thread cases run the contender through OnOtherThread or a std::thread and wait
 * with bounded timeouts, so a lock that never yields fails the test instead of hanging it.
 * CountingLockable can stand in for any object with Lock and Unlock, and it lets the test count
 * what BAutolock calls.
 */
#include <Autolock.h>
#include <Locker.h>
#include <OS.h>

#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Runs the function on another thread and waits (bounded) for its result.
template <typename Function> auto OnOtherThread(Function function)
{
    // std::launch::async forces a new thread, so the locker sees a caller other than the test's
    // own thread.
    auto task = std::async(std::launch::async, function);
    // A stuck call ends the whole run through qFatal rather than blocking forever in get().
    if (task.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        qFatal("the other thread did not finish");
    return task.get();
}

// A stand-in for a looper: anything with bool Lock() and void Unlock() can be autolocked.
struct CountingLockable {
    // Holds granted locks minus unlocks. It would drop below zero if Unlock were called for a
    // refused lock.
    int locks = 0;
    bool grant = true;
    bool Lock()
    {
        if (grant)
            locks++;
        return grant;
    }
    void Unlock() { locks--; }
};

} // namespace

class LockerTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isReentrantForTheHolder()
    {
        BLocker locker("re-entrant");
        QVERIFY(!locker.IsLocked());
        // With no holder, LockingThread reports -1.
        QCOMPARE(locker.LockingThread(), thread_id(-1));
        QVERIFY(locker.Lock());
        QVERIFY(locker.Lock());
        // A zero timeout still succeeds for the holder and adds a third level. Three Unlock calls
        // are therefore needed before IsLocked turns false.
        QCOMPARE(locker.LockWithTimeout(0), status_t(B_OK));
        QCOMPARE(locker.CountLocks(), 3);
        QVERIFY(locker.IsLocked());
        QCOMPARE(locker.LockingThread(), find_thread(nullptr));
        locker.Unlock();
        locker.Unlock();
        QVERIFY(locker.IsLocked());
        locker.Unlock();
        QVERIFY(!locker.IsLocked());
        QCOMPARE(locker.CountLocks(), 0);
    }

    void keepsOtherThreadsOutUntilFullyUnlocked()
    {
        BLocker locker;
        QVERIFY(locker.Lock());
        QVERIFY(locker.Lock());

        // Runs on the other thread. A zero timeout must fail at once with B_WOULD_BLOCK, and a
        // nonzero one must wait and then time out. IsLocked reports false there because that
        // caller is not the holder.
        auto tryFromOther = [&locker] {
            status_t immediate = locker.LockWithTimeout(0);
            status_t waited = locker.LockWithTimeout(20000);
            bool sees = locker.IsLocked();
            // Unlocking a lock one does not hold must not release it.
            locker.Unlock();
            return std::tuple(immediate, waited, sees);
        };
        auto [immediate, waited, sees] = OnOtherThread(tryFromOther);
        QCOMPARE(immediate, status_t(B_WOULD_BLOCK));
        QCOMPARE(waited, status_t(B_TIMED_OUT));
        QVERIFY(!sees);
        // The stray Unlock from the other thread left both of the holder's levels in place.
        QCOMPARE(locker.CountLocks(), 2);

        // One level remains after this call, so the other thread is still refused.
        locker.Unlock();
        auto [stillBlocked, _, __] = OnOtherThread(tryFromOther);
        QCOMPARE(stillBlocked, status_t(B_WOULD_BLOCK));

        // With the count at zero, the other thread can take the lock and release it.
        locker.Unlock();
        bool acquired = OnOtherThread([&locker] {
            bool locked = locker.Lock();
            locker.Unlock();
            return locked;
        });
        QVERIFY(acquired);
    }

    void handsTheLockToAWaiter()
    {
        BLocker locker;
        QVERIFY(locker.Lock());
        std::atomic<bool> holding { false };
        std::atomic<bool> release { false };
        // The waiter keeps the lock until release is set, polling with snooze. This lets the
        // checks between the hand-off and the release see it as the holder.
        std::thread waiter([&] {
            if (!locker.Lock())
                return;
            holding = true;
            while (!release)
                snooze(1000);
            locker.Unlock();
        });
        // Two requests means the holder plus the waiter blocked inside Lock. The macro polls for
        // up to 10000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(locker.CountLockRequests(), 2, 10000);
        QVERIFY(!holding);
        // Releasing must pass ownership to the waiter. After that the holder is another thread, so
        // a zero-timeout attempt from here fails.
        locker.Unlock();
        QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 10000);
        QVERIFY(locker.LockingThread() != find_thread(nullptr));
        QCOMPARE(locker.LockWithTimeout(0), status_t(B_WOULD_BLOCK));
        // The waiter must be told to let go and must be joined before this thread can lock again.
        release = true;
        waiter.join();
        QVERIFY(locker.Lock());
        locker.Unlock();
    }

    void destructionFailsTheWaiters()
    {
        auto* locker = new BLocker("doomed");
        QVERIFY(locker->Lock());
        std::promise<bool> unbounded;
        std::promise<status_t> bounded;
        std::thread first([&] { unbounded.set_value(locker->Lock()); });
        std::thread second([&] { bounded.set_value(locker->LockWithTimeout(60'000'000)); });
        // Three requests means the holder plus both waiters: one blocked with no timeout and one
        // with a long timeout.
        QTRY_COMPARE_WITH_TIMEOUT(locker->CountLockRequests(), 3, 10000);
        // Deleting the held locker must wake both waiters with failure: Lock returns false and
        // LockWithTimeout returns B_BAD_SEM_ID. The futures are read with bounded waits, so a
        // waiter that stays blocked fails the check.
        delete locker;
        auto unboundedResult = unbounded.get_future();
        auto boundedResult = bounded.get_future();
        QVERIFY(unboundedResult.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        QVERIFY(boundedResult.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        first.join();
        second.join();
        QVERIFY(!unboundedResult.get());
        QCOMPARE(boundedResult.get(), status_t(B_BAD_SEM_ID));
    }

    void givesEachLockItsOwnSem()
    {
        BLocker a;
        BLocker b("named");
        // Each locker gets a positive semaphore id of its own, whether it is named or not.
        QVERIFY(a.Sem() > 0);
        QVERIFY(a.Sem() != b.Sem());
        QCOMPARE(a.InitCheck(), status_t(B_OK));
    }

    void autolockHoldsForItsScope()
    {
        BLocker locker;
        {
            // BAutolock accepts the locker by reference and by pointer. The nested one adds a
            // second level.
            BAutolock autolock(locker);
            QVERIFY(autolock.IsLocked());
            QVERIFY(locker.IsLocked());
            BAutolock nested(&locker);
            QCOMPARE(locker.CountLocks(), 2);
            // An early Unlock drops only the nested level, and the nested destructor must not
            // release it again. Leaving the scope then takes the count from 1 to 0.
            nested.Unlock();
            QCOMPARE(locker.CountLocks(), 1);
        }
        QVERIFY(!locker.IsLocked());

        // A null locker gives an autolock that reports not locked.
        BAutolock none(static_cast<BLocker*>(nullptr));
        QVERIFY(!none.IsLocked());

        CountingLockable lockable;
        {
            BAutolock autolock(&lockable);
            QVERIFY(autolock.IsLocked());
            QCOMPARE(lockable.locks, 1);
        }
        // The destructor called Unlock once, matching the single granted Lock.
        QCOMPARE(lockable.locks, 0);
        // A lock that was refused is not unlocked.
        lockable.grant = false;
        {
            BAutolock autolock(&lockable);
            QVERIFY(!autolock.IsLocked());
        }
        QCOMPARE(lockable.locks, 0);
    }
};

QTEST_APPLESS_MAIN(LockerTest)
#include "LockerTest.moc"
