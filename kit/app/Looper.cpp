// BLooper: a queue of messages drained on the GUI thread.

#include <Looper.h>

#include <KitWait.h>
#include <Message.h>
#include <Messenger.h>

#include "LooperPrivate.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

using namespace kit_private;

BLooper::BLooper(const char* name, int32 /*priority*/, int32 portCapacity)
    : BHandler(name)
    , fQueue(std::make_shared<LooperQueue>())
{
    fQueue->looper = this;
    if (portCapacity > 0)
        fQueue->capacity = portCapacity;
    fQueue->token = RegisterLooper(fQueue);
    EnsureDispatcher();
    AddHandler(this);
}

BLooper::~BLooper()
{
    {
        std::lock_guard locker(fQueue->lock);
        fQueue->looper = nullptr;
    }
    UnregisterLooper(fQueue->token);
    WakeSenders(*fQueue);
    DropQueued(*fQueue);
    if (KitLockHeld()) {
        for (int32 count = fQueue->lockCount; count > 0; count--)
            KitLockRelease();
    }
    for (BHandler* handler : fHandlers)
        handler->fLooper = nullptr;
    fHandlers.clear();
    delete fCurrentMessage;
    fCurrentMessage = nullptr;
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

bool BLooper::QuitRequested()
{
    return true;
}

void BLooper::Quit()
{
    if (OffGuiThread()) {
        // From a worker the looper stops taking messages at once and goes on the GUI
        // thread, soon; this thread waits for nothing. The caller's levels of its lock go now.
        {
            std::lock_guard locker(fQueue->lock);
            fQueue->quitPending = true;
        }
        WakeSenders(*fQueue);
        // Once the lock is given back, a thread that waited for it may unlock the looper and
        // so delete it: nothing here touches the looper after that.
        std::shared_ptr<LooperQueue> queue = fQueue;
        if (KitLockHeld()) {
            for (int32 levels = std::exchange(queue->lockCount, 0); levels > 0; levels--)
                KitLockRelease();
        }
        PostGuiWork([queue] {
            BLooper* looper;
            {
                std::lock_guard locker(queue->lock);
                looper = queue->looper;
            }
            if (looper != nullptr)
                looper->FinishQuit();
        });
        return;
    }
    FinishQuit();
}

void BLooper::FinishQuit()
{
    bool deleteNow;
    {
        std::lock_guard locker(fQueue->lock);
        fQueue->quitPending = true;
        deleteNow = fQueue->MayDelete();
    }
    WakeSenders(*fQueue);
    DropQueued(*fQueue);
    if (deleteNow) {
        // The destructor gives back the levels of the lock the caller held.
        delete this;
        return;
    }
    // Still in use lower on the GUI thread's stack (its own handler, or code that waits
    // holding it locked): deleted when that is done with it. The caller's levels of its lock
    // go now, as they would with the looper.
    int32 levels = KitLockHeld() ? std::exchange(fQueue->lockCount, 0) : 0;
    for (; levels > 0; levels--)
        KitLockRelease();
}

thread_id BLooper::Run()
{
    {
        std::lock_guard locker(fQueue->lock);
        fQueue->running = true;
    }
    fRunning = true;
    Schedule(fQueue);
    return GuiThread();
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostCopy(message, nullptr, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return PostCopy(*message, nullptr, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
    BMessage message(command);
    return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (replyTo == nullptr)
        return PostCopy(*message, handler, nullptr);
    BMessenger replyMessenger(replyTo);
    return PostCopy(*message, handler, &replyMessenger);
}

status_t BLooper::PostCopy(const BMessage& message, BHandler* handler, const BMessenger* replyTo)
{
    if (handler != nullptr && handler->Looper() != this)
        return B_MISMATCHED_VALUES;
    auto* copy = new BMessage(message);
    if (replyTo != nullptr)
        SetReplyAddress(copy, *replyTo);
    if (handler == nullptr)
        return Enqueue(fQueue, copy, B_PREFERRED_TOKEN, true);
    return Enqueue(fQueue, copy, handler->Token(), false);
}

BMessage* BLooper::CurrentMessage() const
{
    return fCurrentMessage;
}

BMessage* BLooper::DetachCurrentMessage()
{
    BMessage* message = fCurrentMessage;
    fCurrentMessage = nullptr;
    return message;
}

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->fLooper != nullptr)
        return;
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler->fLooper != this || handler == this)
        return false;
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    if (found == fHandlers.end())
        return false;
    fHandlers.erase(found);
    handler->fLooper = nullptr;
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const
{
    return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || index >= CountHandlers())
        return nullptr;
    return fHandlers[static_cast<size_t>(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    return found == fHandlers.end() ? -1 : static_cast<int32>(found - fHandlers.begin());
}

BHandler* BLooper::PreferredHandler() const
{
    return fPreferred;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    fPreferred = (handler != nullptr && handler->Looper() == this) ? handler : nullptr;
}

bool BLooper::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
    if (!KitLockHeld())
        return;
    if (fQueue->lockCount > 0 && --fQueue->lockCount == 0) {
        // A quit that came while the code holding this lock waited takes effect now.
        bool finish;
        {
            std::lock_guard locker(fQueue->lock);
            finish = fQueue->quitPending && fQueue->MayDelete();
        }
        if (finish)
            delete this;
    }
    KitLockRelease();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    if (timeout == B_INFINITE_TIMEOUT)
        timeout = -1;
    if (!KitLockAcquire(timeout))
        return B_TIMED_OUT;
    fQueue->lockCount++;
    return B_OK;
}

bool BLooper::IsLocked() const
{
    return KitLockHeld();
}

thread_id BLooper::LockingThread() const
{
    return KitLockOwner();
}

int32 BLooper::CountLocks() const
{
    return KitLockCount();
}

thread_id BLooper::Thread() const
{
    return fRunning ? GuiThread() : -1;
}

team_id BLooper::Team() const
{
    return static_cast<team_id>(getpid());
}

bool BLooper::IsMessageWaiting() const
{
    std::lock_guard locker(fQueue->lock);
    return !fQueue->items.empty();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    // Every looper runs on the GUI thread; the one handling a message stands for it.
    if (thread != GuiThread())
        return nullptr;
    LooperQueue* queue = CurrentDispatch();
    return queue != nullptr ? queue->looper : nullptr;
}

std::shared_ptr<void>& BLooper::ReplyChannelOf(BMessage* message)
{
    return message->fReplyChannel;
}

void BLooper::MarkDelivered(BMessage* message)
{
    message->fWasDelivered = true;
}

void BLooper::SetReplyAddress(BMessage* message, const BMessenger& replyTo)
{
    message->fReplyPort = replyTo.LooperToken();
    message->fReplyTarget = replyTo.HandlerToken();
    message->fReplyPreferred = replyTo.HandlerToken() == B_PREFERRED_TOKEN;
    message->fReplyTeam = static_cast<team_id>(getpid());
}

void BLooper::MarkDropped(BMessage* message)
{
    message->fWasDropped = true;
}
