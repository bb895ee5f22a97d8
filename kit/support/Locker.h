// BLocker: a mutual-exclusion lock that the thread holding it may take again (each Lock
// needs its Unlock). Destroying it while other threads wait makes their Lock fail instead
// of leaving them blocked on a lock that no longer exists.
#pragma once

#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>

class BLocker {
public:
    BLocker();
    BLocker(const char* name);
    // The benaphore style is a speed choice on the platform; here both styles behave alike.
    BLocker(bool benaphoreStyle);
    BLocker(const char* name, bool benaphoreStyle);
    virtual ~BLocker();

    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    status_t InitCheck() const { return B_OK; }

    // Blocks until the lock is held by the calling thread; false if the locker was
    // destroyed meanwhile.
    bool Lock();
    // B_OK once held; B_WOULD_BLOCK (timeout 0) or B_TIMED_OUT when the time ran out;
    // B_BAD_SEM_ID if the locker was destroyed meanwhile. A timeout of INT64_MAX waits forever.
    status_t LockWithTimeout(bigtime_t timeout);
    // Releases one level of the caller's hold; a thread that does not hold it changes nothing.
    void Unlock();

    // Kit thread id of the holder, or -1 when free.
    thread_id LockingThread() const;
    // True only when the calling thread holds the lock.
    bool IsLocked() const;
    // How many times the holder has locked it without unlocking.
    int32 CountLocks() const;
    // Threads that hold or wait for the lock.
    int32 CountLockRequests() const;
    // An identifier of this lock, unique in the process (there is no real semaphore).
    sem_id Sem() const { return fSem; }
    const char* Name() const { return fName; }

private:
    // Takes the lock for the calling thread, waiting at most `timeout` microseconds.
    status_t Acquire(bigtime_t timeout);

    mutable std::mutex fMutex;
    std::condition_variable fFree;
    std::condition_variable fDrained;
    char fName[32] = {};
    thread_id fOwner = -1;
    int32 fLockCount = 0;
    int32 fWaiters = 0;
    sem_id fSem = -1;
    bool fDestroyed = false;
};
