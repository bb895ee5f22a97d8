// A worker thread object: a subclass supplies the body as Main. The object owns one kernel
// thread, created suspended when the object is built and started by Start. Stopping is
// co-operative: Cancel sets a flag that the body polls.
//
// The base destructor cancels and waits, but only after the subclass's members are gone: a
// subclass whose Main uses its own members must call Cancel and WaitForExit in its own
// destructor (after releasing whatever the body may be blocked on, such as closing its
// network endpoint).
#pragma once

#include <Locker.h>
#include <OS.h>
#include <SupportDefs.h>

#include <atomic>

class LThread {
public:
    LThread(const char* name, int32 priority);
    virtual ~LThread();

    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;

    // The thread body; its result is the thread's exit value. It should test fCancel
    // between its blocking steps and return once it is set.
    virtual int32 Main() = 0;

    // Starts the thread; the kernel's status as is (an error for a thread that could not
    // be created or was started before).
    status_t Start();
    // Asks the body to stop. It does not interrupt the thread; calling it again changes
    // nothing.
    void Cancel();
    // Waits until Main has returned and stores its result; the kernel's status as is.
    status_t WaitForExit(int32* exitValue);

    // What the thread runs: the object's Main.
    static int32 EntryPoint(LThread* object);

protected:
    // Set once by Cancel, under fLock; the body reads it without the lock. Atomic, so that
    // the unlocked read is well-defined.
    std::atomic<bool> fCancel { false };
    // The thread, or the kernel's error code when it could not be created.
    thread_id fThread = -1;
    BLocker fLock;
};
