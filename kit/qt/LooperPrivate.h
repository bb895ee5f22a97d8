// The machinery behind loopers: the queues, the registry of loopers and handlers, the kit
// lock and the dispatcher that drains the queues on the GUI thread.
//
// Threading: every looper's queue is drained on the GUI thread, one message at a time,
// each handled to completion. The GUI thread holds the kit lock while it handles a message,
// runs posted work or handles a window widget's event; a worker's BLooper::Lock takes the
// same lock, so it waits until the GUI thread is between messages. No thread waits for the
// GUI thread while it holds the kit lock: calls that return nothing change the kit's own
// objects under the lock and post the Qt side (PostGuiWork); calls that wait by nature give
// every level of the lock back while they wait (kit_wait_while). A nested wait on the GUI
// thread releases the lock and parks the looper whose message is being handled, and every
// looper the waiting code holds locked, so their later messages wait while the others run.
// A parked looper is not deleted under the code that waits: its quit takes effect once that
// code is done with it. DESIGN.md at the project's root has the whole model and lock order.
//
// A queue holds at most its capacity of messages posted by workers: a worker that posts
// faster than the GUI thread drains waits for room. The GUI thread itself never waits (its
// posts may go past the capacity), nor does a worker that holds the kit lock, nor one that
// posts to a parked looper or to one that is not running: nothing would drain it meanwhile.
#pragma once

#include <AppDefs.h>
#include <Message.h>
#include <OS.h>
#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BHandler;
class BLooper;

// What a waiting sender shares with the message it sent: filled in once, by the reply or,
// when every copy of the message dies unanswered, by B_NO_REPLY.
struct ReplyState {
    std::mutex lock;
    bool delivered = false;
    bool answered = false;
    bool cancelled = false;
    std::unique_ptr<BMessage> reply;
};

// Held by the message (and its copies) in fReplyChannel; its end answers B_NO_REPLY.
struct ReplyTicket {
    explicit ReplyTicket(std::shared_ptr<ReplyState> state)
        : state(std::move(state))
    {
    }
    ~ReplyTicket();
    std::shared_ptr<ReplyState> state;
};

struct QueuedMessage {
    BMessage* message;
    int32 handlerToken;
    bool preferred;
};

struct LooperQueue {
    std::mutex lock;
    std::deque<QueuedMessage> items;
    // Workers waiting for room wait here; woken when the queue has drained to half its
    // capacity, and when the looper parks, stops running or goes.
    std::condition_variable room;
    int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY;
    int32 waitingSenders = 0;
    // Owned by the GUI thread's dispatcher; the looper pointer is cleared when it dies.
    BLooper* looper = nullptr;
    int32 token = -1;
    bool running = false;
    bool quitPending = false;
    bool scheduled = false;
    // Nested waits on the GUI thread that keep this looper's messages waiting.
    int32 parked = 0;
    int32 dispatching = 0;
    // Levels of the kit lock its holder took through this looper's Lock (or its messengers'
    // LockTarget) and has not given back; only the holder reads or changes it. A nested wait
    // sets the waiting code's levels aside and gives them back when it ends. Quit gives the
    // caller's levels back.
    int32 lockCount = 0;

    // A looper that has quit is deleted once nothing on the GUI thread's stack still uses
    // it: no handler of its own running and no wait parking it (and, when the quit came
    // while it was parked, once the parked code unlocks it or quits it in turn). Called with
    // lock held.
    bool MayDelete() const { return dispatching == 0 && parked == 0; }
};

namespace kit_private {

// Registry of loopers and handlers by token. Lookups are safe from any thread; the
// pointers they return are only safe to use with the kit lock held.
int32 RegisterLooper(const std::shared_ptr<LooperQueue>& queue);
void UnregisterLooper(int32 token);
std::shared_ptr<LooperQueue> FindQueue(int32 token);
std::vector<std::shared_ptr<LooperQueue>> AllQueues();
int32 RegisterHandler(BHandler* handler);
void UnregisterHandler(int32 token);
BHandler* FindHandler(int32 token);

// Queues message (owned from here) for the looper with that token and wakes the GUI
// thread. Fails with B_BAD_PORT_ID when the looper is gone. A worker waits while the queue
// is full (see above), for at most timeout microseconds (negative: no limit); then it fails
// with B_WOULD_BLOCK (a zero timeout) or B_TIMED_OUT.
status_t Enqueue(int32 looperToken, BMessage* message, int32 handlerToken, bool preferred,
    bigtime_t timeout = -1);
status_t Enqueue(const std::shared_ptr<LooperQueue>& queue, BMessage* message, int32 handlerToken,
    bool preferred, bigtime_t timeout = -1);

// Stops delivering a looper's messages (its Run has ended); they stay queued.
void StopRunning(LooperQueue& queue);

// Wakes the workers waiting for room in queue (after it parked, stopped or quit).
void WakeSenders(LooperQueue& queue);

// Makes the dispatcher look at this queue again (after Run or the end of a wait).
void Schedule(const std::shared_ptr<LooperQueue>& queue);

// Drops queued messages of a looper that is going away.
void DropQueued(LooperQueue& queue);

// The kit lock: recursive, held by the GUI thread while it handles a message or paints.
bool KitLockAcquire(bigtime_t timeout = -1);
void KitLockRelease();
bool KitLockHeld();
int32 KitLockCount();
thread_id KitLockOwner();
// Releases every level the calling thread holds; returns how many to take back later.
int32 KitLockReleaseAll();
void KitLockReacquire(int32 count);

// The looper whose message the GUI thread is handling now (innermost), or null.
LooperQueue* CurrentDispatch();
std::vector<LooperQueue*>& DispatchStack();

// Runs work on the GUI thread at its next turn; work takes the kit lock itself if it needs
// it. Returns false (and queues nothing) once the dispatcher is closed.
bool QueueGuiWork(std::function<void()> work);

// Runs work later on the GUI thread, under the kit lock, and returns at once, from any
// thread (from the GUI thread too: it runs at the next turn). Dropped once the GUI thread
// has gone. This is how calls that return nothing reach Qt from a worker: they change the
// kit's own state under the kit lock, then post the work that brings the Qt side up to date.
void PostGuiWork(std::function<void()> work);

// Holds the kit lock for a scope (re-entrant). A worker that takes it waits only until the
// GUI thread is between messages: nobody holding it ever waits for the GUI thread.
struct KitLockScope {
    explicit KitLockScope(bool take = true)
        : fTaken(take)
    {
        if (fTaken)
            KitLockAcquire();
    }
    ~KitLockScope()
    {
        if (fTaken)
            KitLockRelease();
    }
    KitLockScope(const KitLockScope&) = delete;
    KitLockScope& operator=(const KitLockScope&) = delete;

private:
    bool fTaken;
};

// True on a thread other than the GUI thread while a Qt application exists: Qt objects must
// then be reached through kit_run_on_gui_thread.
bool OffGuiThread();

// Set while the application is quitting (from its Quit until it runs again): alerts are
// then answered at once with their escape button.
bool ApplicationQuitting();
void SetApplicationQuitting(bool quitting);

// The id of the GUI thread (-1 before it is known).
thread_id GuiThread();

// Makes sure the dispatcher exists; true when a Qt application object exists and the
// dispatcher has not been closed.
bool EnsureDispatcher();

// Ends the dispatcher before the Qt application object goes: on the GUI thread, with the
// kit lock held. Work still queued for the GUI thread runs now; later work from workers runs
// on the worker, under the kit lock, and posts no longer wait for room. A new application
// opens it again (OpenDispatcher).
void CloseDispatcher();
bool OpenDispatcher();

} // namespace kit_private
