// The machinery behind loopers: the queues, the registry of loopers and handlers, the kit
// lock and the dispatcher that drains the queues on the GUI thread.
//
// Threading: every looper's queue is drained on the GUI thread, one message at a time,
// each handled to completion. The GUI thread holds the kit lock while it handles a message
// or paints; a worker's BLooper::Lock takes the same lock, so it waits until the GUI thread
// is between messages. A nested wait (kit_wait_while) releases the lock and parks the
// looper whose message is being handled, so its later messages wait while the others run.
#pragma once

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
    // Owned by the GUI thread's dispatcher; the looper pointer is cleared when it dies.
    BLooper* looper = nullptr;
    int32 token = -1;
    bool running = false;
    bool quitPending = false;
    bool scheduled = false;
    int32 blocked = 0;
    int32 dispatching = 0;
    // Levels of the kit lock taken through this looper's Lock and not yet given back; a
    // looper that quits while locked gives them back as it goes.
    int32 lockCount = 0;
};

namespace kit_private {

// Registry of loopers and handlers by token. Lookups are safe from any thread; the
// pointers they return are only safe to use with the kit lock held.
int32 RegisterLooper(const std::shared_ptr<LooperQueue>& queue);
void UnregisterLooper(int32 token);
std::shared_ptr<LooperQueue> FindQueue(int32 token);
int32 RegisterHandler(BHandler* handler);
void UnregisterHandler(int32 token);
BHandler* FindHandler(int32 token);

// Queues message (owned from here) for the looper with that token and wakes the GUI
// thread. Fails with B_BAD_PORT_ID when the looper is gone.
status_t Enqueue(int32 looperToken, BMessage* message, int32 handlerToken, bool preferred);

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

// Runs work on the GUI thread at its next turn. With a lender (the id of a thread that
// holds the kit lock and waits for the work), the GUI thread runs it as the lock's owner, even
// while it waits for that lock itself, and sets returned once the lock is the lender's again;
// otherwise work takes the lock itself if it needs it.
void QueueGuiWork(std::function<void()> work, thread_id lender = -1,
    std::shared_ptr<std::atomic<bool>> returned = nullptr);

// True on a thread other than the GUI thread while a Qt application exists: Qt objects must
// then be reached through kit_run_on_gui_thread.
bool OffGuiThread();

// The id of the GUI thread (-1 before it is known).
thread_id GuiThread();

// Makes sure the dispatcher exists; true when a Qt application object exists.
bool EnsureDispatcher();

} // namespace kit_private
