/*
 * Implements BLocker as a recursive lock: a std::mutex guards the owner, the depth and the waiter
 * count. Two condition variables support it. fFree wakes threads waiting for the lock, and
 * fDrained lets the destructor wait until every waiter has left. Lock and LockWithTimeout both
 * funnel into Acquire. It returns at once for the owner, for a free lock or for a zero timeout,
 * and otherwise sleeps on fFree until the lock is free, the time runs out or the locker is
 * destroyed.
 */
#include <Locker.h>

#include <OS.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// Waits longer than this (about 31 years) count as waiting forever, so that adding them to
// the clock cannot overflow.
constexpr bigtime_t kForever = 1'000'000'000'000'000;

sem_id NextSemId()
{
    static std::atomic<sem_id> sNext { 1 };
    // Relaxed ordering is enough because only the uniqueness of the numbers matters.
    return sNext.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

BLocker::BLocker()
    : BLocker(nullptr, true)
{
}

BLocker::BLocker(const char* name)
    : BLocker(name, true)
{
}

BLocker::BLocker(bool benaphoreStyle)
    : BLocker(nullptr, benaphoreStyle)
{
}

BLocker::BLocker(const char* name, bool /*benaphoreStyle*/)
    : fSem(NextSemId())
{
    // At most 31 characters are copied, and the zero-filled array keeps the last byte as the
    // terminator.
    strncpy(fName, name != nullptr ? name : "some BLocker", sizeof(fName) - 1);
}

BLocker::~BLocker()
{
    // Wake every waiter with a failure and wait until each has left this object's code;
    // only then may the members go away.
    std::unique_lock lock(fMutex);
    fDestroyed = true;
    fFree.notify_all();
    fDrained.wait(lock, [this] { return fWaiters == 0; });
}

bool BLocker::Lock()
{
    return Acquire(kForever) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    return Acquire(timeout);
}

status_t BLocker::Acquire(bigtime_t timeout)
{
    const thread_id self = find_thread(nullptr);
    std::unique_lock lock(fMutex);
    if (fDestroyed)
        return B_BAD_SEM_ID;
    // A repeated lock by the holder only deepens the count, and each level needs its own Unlock.
    if (fOwner == self) {
        fLockCount++;
        return B_OK;
    }
    if (fOwner < 0) {
        fOwner = self;
        fLockCount = 1;
        return B_OK;
    }
    if (timeout <= 0)
        return B_WOULD_BLOCK;

    fWaiters++;
    auto available = [this] { return fDestroyed || fOwner < 0; };
    if (timeout >= kForever) {
        fFree.wait(lock, available);
    } else {
        fFree.wait_until(
            lock, std::chrono::steady_clock::now() + std::chrono::microseconds(timeout), available);
    }
    // The count drops before the outcome is decided, so the destructor's predicate sees zero once
    // the last woken waiter gets here.
    fWaiters--;

    status_t result;
    if (fDestroyed) {
        // Each departing waiter notifies fDrained, and the destructor rechecks fWaiters after each
        // notify.
        fDrained.notify_all();
        result = B_BAD_SEM_ID;
    } else if (fOwner < 0) {
        fOwner = self;
        fLockCount = 1;
        result = B_OK;
    } else {
        result = B_TIMED_OUT;
    }
    return result;
}

void BLocker::Unlock()
{
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(fMutex);
    if (fOwner != self || fLockCount <= 0)
        return;
    if (--fLockCount == 0) {
        fOwner = -1;
        // Only one waiter is woken because only one can take the lock; the rest sleep until the
        // next release.
        fFree.notify_one();
    }
}

thread_id BLocker::LockingThread() const
{
    std::lock_guard lock(fMutex);
    return fOwner;
}

bool BLocker::IsLocked() const
{
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(fMutex);
    return fOwner >= 0 && fOwner == self;
}

int32 BLocker::CountLocks() const
{
    std::lock_guard lock(fMutex);
    return fLockCount;
}

int32 BLocker::CountLockRequests() const
{
    std::lock_guard lock(fMutex);
    return fWaiters + (fOwner >= 0 ? 1 : 0);
}
