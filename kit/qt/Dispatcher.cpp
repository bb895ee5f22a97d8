// The dispatcher: drains the loopers' queues on the GUI thread, and the kit lock and the
// nested waits that keep the threading model's promises.

#include "LooperPrivate.h"

#include <BlockingWait.h>
#include <Handler.h>
#include <KitWait.h>
#include <Looper.h>
#include <OS.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct LooperDispatcher {
    static void DispatchOne(const std::shared_ptr<LooperQueue>& queue);
};

namespace kit_private {

std::vector<LooperQueue*>& DispatchStack()
{
    thread_local std::vector<LooperQueue*> stack;
    return stack;
}

namespace {

    struct Registry {
        std::mutex lock;
        int32 nextToken = 1;
        std::map<int32, std::shared_ptr<LooperQueue>> loopers;
        std::map<int32, BHandler*> handlers;
    };

    Registry& TheRegistry()
    {
        static Registry* registry = new Registry;
        return *registry;
    }

    // The kit lock. A plain recursive mutex cannot be released wholesale and taken back, which
    // the nested waits need, so it is built on a condition variable.
    struct KitLock {
        std::mutex lock;
        std::condition_variable changed;
        thread_id owner = -1;
        int32 count = 0;
    };

    KitLock& TheKitLock()
    {
        static KitLock* kitLock = new KitLock;
        return *kitLock;
    }

    // Work handed to the GUI thread; it takes the kit lock itself when it needs it.
    struct GuiWork {
        std::function<void()> work;
    };

    // Queues that have messages to deliver, in the order they became ready, and the
    // dispatcher that drains them (set and cleared under lock, so a worker never posts to a
    // dispatcher being deleted).
    struct ReadyList {
        std::mutex lock;
        std::deque<std::shared_ptr<LooperQueue>> queues;
        std::deque<GuiWork> guiWork;
        bool wakePosted = false;
    };

    ReadyList& TheReadyList()
    {
        static ReadyList* list = new ReadyList;
        return *list;
    }

    std::atomic<QObject*> sDispatcher { nullptr };
    // Set once the application that drained the queues is gone, until a new one opens.
    std::atomic<bool> sClosed { false };

    // Wake-ups cost nothing unless someone waits: workers sleep on sWaitChanged, and nested
    // waits on the GUI thread need a Qt event to return from their event loop.
    std::atomic<uint32> sWakeCount { 0 };
    std::atomic<int32> sWorkerWaits { 0 };
    std::atomic<int32> sGuiWaits { 0 };
    // Never destroyed: threads may still wake waiters while the program exits.
    std::mutex& sWaitLock = *new std::mutex;
    std::condition_variable& sWaitChanged = *new std::condition_variable;

    // How long a change that came without a wake goes unseen.
    constexpr std::chrono::milliseconds kPollInterval(5);

    // Messages handled per turn before Qt gets to process its own events again.
    constexpr int kMessagesPerTurn = 64;

    void Drain();
    void RunGuiWork(GuiWork& item);

    // Posts a drain to the GUI thread unless one is on its way; with ready.lock held.
    void PostDrainLocked(ReadyList& ready)
    {
        QObject* dispatcher = sDispatcher.load();
        if (ready.wakePosted || dispatcher == nullptr)
            return;
        ready.wakePosted = true;
        QMetaObject::invokeMethod(dispatcher, &Drain, Qt::QueuedConnection);
    }

    void PostWake()
    {
        ReadyList& ready = TheReadyList();
        std::lock_guard locker(ready.lock);
        PostDrainLocked(ready);
    }

    // Posts a drain when work waits and none is on its way: a drain whose message entered a
    // nested wait leaves the rest of the ready list to the drains of the nested loop.
    void WakeIfReady()
    {
        ReadyList& ready = TheReadyList();
        std::lock_guard locker(ready.lock);
        if (!ready.queues.empty() || !ready.guiWork.empty())
            PostDrainLocked(ready);
    }

    void AddReady(const std::shared_ptr<LooperQueue>& queue)
    {
        EnsureDispatcher();
        ReadyList& ready = TheReadyList();
        std::lock_guard locker(ready.lock);
        ready.queues.push_back(queue);
        PostDrainLocked(ready);
    }

    // Sleeps a worker until kit_wake_waiters or the poll interval; seen is the wake count
    // read before the caller last looked at its condition (with sWorkerWaits raised).
    void WorkerSleep(uint32 seen)
    {
        std::unique_lock locker(sWaitLock);
        sWaitChanged.wait_for(locker, kPollInterval, [&] { return sWakeCount.load() != seen; });
    }

    // Waits on a worker until done() is true.
    template <typename Done> void WorkerWaitUntil(Done done)
    {
        sWorkerWaits++;
        for (;;) {
            uint32 seen = sWakeCount.load();
            if (done())
                break;
            WorkerSleep(seen);
        }
        sWorkerWaits--;
    }

    void Drain()
    {
        ReadyList& ready = TheReadyList();
        {
            std::lock_guard locker(ready.lock);
            ready.wakePosted = false;
        }
        // Each piece of work counts as a message: however much workers post, Qt gets its
        // turn (painting, input, timers) after a bounded number of them.
        for (int handled = 0; handled < kMessagesPerTurn; handled++) {
            std::optional<GuiWork> work;
            std::shared_ptr<LooperQueue> queue;
            {
                std::lock_guard locker(ready.lock);
                if (!ready.guiWork.empty()) {
                    work = std::move(ready.guiWork.front());
                    ready.guiWork.pop_front();
                } else if (!ready.queues.empty()) {
                    queue = ready.queues.front();
                    ready.queues.pop_front();
                }
            }
            if (work) {
                RunGuiWork(*work);
                continue;
            }
            if (!queue)
                break;
            LooperDispatcher::DispatchOne(queue);
        }
        bool more;
        {
            std::lock_guard locker(ready.lock);
            more = !ready.queues.empty() || !ready.guiWork.empty();
        }
        if (more)
            PostWake();
        kit_wake_waiters();
    }

    struct DispatcherObject final : QObject { };

    bool WaitHook(bool (*isDone)(void*), void* context)
    {
        if (!kit_is_gui_thread())
            return false;
        kit_wait_while([&] { return !isDone(context); });
        return true;
    }

    void WakeHook()
    {
        kit_wake_waiters();
    }

} // namespace

bool EnsureDispatcher()
{
    if (sDispatcher.load() != nullptr)
        return true;
    if (sClosed.load())
        return false;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    static std::mutex creation;
    std::lock_guard locker(creation);
    if (sDispatcher.load() == nullptr && !sClosed.load()) {
        auto* dispatcher = new DispatcherObject;
        if (dispatcher->thread() != application->thread())
            dispatcher->moveToThread(application->thread());
        // The dispatcher lives as long as the Qt application object, and goes with it (or
        // with the application that closes it first): a program that makes a second
        // application object gets a fresh one.
        QObject::connect(application, &QObject::destroyed, [] { CloseDispatcher(); });
        {
            std::lock_guard readyLocker(TheReadyList().lock);
            sDispatcher = dispatcher;
        }
        blocking_wait_hooks hooks;
        hooks.wait = &WaitHook;
        hooks.wake = &WakeHook;
        set_blocking_wait_hooks(hooks);
    }
    return sDispatcher.load() != nullptr;
}

bool OpenDispatcher()
{
    sClosed = false;
    return EnsureDispatcher();
}

void CloseDispatcher()
{
    ReadyList& ready = TheReadyList();
    std::deque<GuiWork> work;
    std::deque<std::shared_ptr<LooperQueue>> queues;
    QObject* dispatcher;
    {
        std::lock_guard locker(ready.lock);
        sClosed = true;
        dispatcher = sDispatcher.exchange(nullptr);
        work.swap(ready.guiWork);
        queues.swap(ready.queues);
        ready.wakePosted = false;
    }
    for (auto& queue : queues) {
        std::lock_guard locker(queue->lock);
        queue->scheduled = false;
    }
    // Workers waiting for the GUI thread are served one last time.
    for (auto& item : work)
        RunGuiWork(item);
    delete dispatcher;
    for (auto& queue : AllQueues())
        WakeSenders(*queue);
    kit_wake_waiters();
}

int32 RegisterLooper(const std::shared_ptr<LooperQueue>& queue)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    int32 token = registry.nextToken++;
    registry.loopers[token] = queue;
    return token;
}

void UnregisterLooper(int32 token)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    registry.loopers.erase(token);
}

std::shared_ptr<LooperQueue> FindQueue(int32 token)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto found = registry.loopers.find(token);
    return found == registry.loopers.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<LooperQueue>> AllQueues()
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    std::vector<std::shared_ptr<LooperQueue>> queues;
    queues.reserve(registry.loopers.size());
    for (auto& [token, queue] : registry.loopers)
        queues.push_back(queue);
    return queues;
}

int32 RegisterHandler(BHandler* handler)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    int32 token = registry.nextToken++;
    registry.handlers[token] = handler;
    return token;
}

void UnregisterHandler(int32 token)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    registry.handlers.erase(token);
}

BHandler* FindHandler(int32 token)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto found = registry.handlers.find(token);
    return found == registry.handlers.end() ? nullptr : found->second;
}

status_t Enqueue(
    int32 looperToken, BMessage* message, int32 handlerToken, bool preferred, bigtime_t timeout)
{
    std::shared_ptr<LooperQueue> queue = FindQueue(looperToken);
    if (!queue) {
        delete message;
        return B_BAD_PORT_ID;
    }
    return Enqueue(queue, message, handlerToken, preferred, timeout);
}

status_t Enqueue(const std::shared_ptr<LooperQueue>& queue, BMessage* message, int32 handlerToken,
    bool preferred, bigtime_t timeout)
{
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::microseconds(std::max<bigtime_t>(timeout, 0));
    // Known once the queue is found full: whether this caller may wait for room.
    std::optional<bool> mayWait;
    bool expired = false;
    status_t failure = B_OK;
    bool schedule = false;
    {
        std::unique_lock locker(queue->lock);
        for (;;) {
            if (queue->looper == nullptr || queue->quitPending) {
                failure = B_BAD_PORT_ID;
                break;
            }
            bool full = queue->items.size() >= static_cast<size_t>(queue->capacity)
                && queue->running && queue->parked == 0 && !sClosed.load();
            if (!full)
                break;
            if (!mayWait) {
                // The GUI thread drains the queues, and a worker holding the kit lock keeps
                // it from doing so: neither may wait.
                locker.unlock();
                mayWait = !kit_is_gui_thread() && !KitLockHeld();
                locker.lock();
                continue;
            }
            if (!*mayWait)
                break;
            if (timeout == 0) {
                failure = B_WOULD_BLOCK;
                break;
            }
            if (expired) {
                failure = B_TIMED_OUT;
                break;
            }
            // Bounded steps, so that no missed wake can hold a sender for ever.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            if (timeout > 0 && deadline <= until) {
                until = deadline;
                expired = true;
            }
            queue->waitingSenders++;
            queue->room.wait_until(locker, until);
            queue->waitingSenders--;
        }
        if (failure == B_OK) {
            queue->items.push_back({ message, handlerToken, preferred });
            if (!queue->scheduled && queue->running && queue->parked == 0) {
                queue->scheduled = true;
                schedule = true;
            }
        }
    }
    if (failure != B_OK) {
        delete message;
        return failure;
    }
    if (schedule)
        AddReady(queue);
    return B_OK;
}

void Schedule(const std::shared_ptr<LooperQueue>& queue)
{
    {
        std::lock_guard locker(queue->lock);
        if (queue->scheduled || !queue->running || queue->parked > 0 || queue->items.empty()
            || queue->looper == nullptr)
            return;
        queue->scheduled = true;
    }
    AddReady(queue);
}

void StopRunning(LooperQueue& queue)
{
    {
        std::lock_guard locker(queue.lock);
        queue.running = false;
    }
    WakeSenders(queue);
}

void WakeSenders(LooperQueue& queue)
{
    std::lock_guard locker(queue.lock);
    if (queue.waitingSenders > 0)
        queue.room.notify_all();
}

void DropQueued(LooperQueue& queue)
{
    std::deque<QueuedMessage> items;
    {
        std::lock_guard locker(queue.lock);
        items.swap(queue.items);
    }
    for (auto& item : items)
        delete item.message;
}

namespace {

    void RunGuiWork(GuiWork& item)
    {
        item.work();
        kit_wake_waiters();
    }

} // namespace

bool KitLockAcquire(bigtime_t timeout)
{
    KitLock& kitLock = TheKitLock();
    thread_id self = find_thread(nullptr);
    // No holder of the lock waits for the GUI thread, so the GUI thread may wait here.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    std::unique_lock locker(kitLock.lock);
    auto free = [&] { return kitLock.count == 0 || kitLock.owner == self; };
    while (!free()) {
        if (timeout < 0) {
            kitLock.changed.wait(locker);
        } else if (kitLock.changed.wait_until(locker, deadline) == std::cv_status::timeout
            && !free()) {
            return false;
        }
    }
    kitLock.owner = self;
    kitLock.count++;
    return true;
}

void KitLockRelease()
{
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    if (kitLock.count == 0 || kitLock.owner != find_thread(nullptr))
        return;
    if (--kitLock.count == 0) {
        kitLock.owner = -1;
        kitLock.changed.notify_all();
    }
}

bool KitLockHeld()
{
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    return kitLock.count > 0 && kitLock.owner == find_thread(nullptr);
}

int32 KitLockCount()
{
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    return kitLock.owner == find_thread(nullptr) ? kitLock.count : 0;
}

thread_id KitLockOwner()
{
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    return kitLock.count > 0 ? kitLock.owner : -1;
}

int32 KitLockReleaseAll()
{
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    if (kitLock.count == 0 || kitLock.owner != find_thread(nullptr))
        return 0;
    int32 count = kitLock.count;
    kitLock.count = 0;
    kitLock.owner = -1;
    kitLock.changed.notify_all();
    return count;
}

void KitLockReacquire(int32 count)
{
    if (count <= 0)
        return;
    KitLockAcquire();
    KitLock& kitLock = TheKitLock();
    std::lock_guard locker(kitLock.lock);
    kitLock.count += count - 1;
}

namespace {
    std::atomic<bool> sApplicationQuitting { false };
}

bool ApplicationQuitting()
{
    return sApplicationQuitting.load();
}

void SetApplicationQuitting(bool quitting)
{
    sApplicationQuitting = quitting;
}

thread_id GuiThread()
{
    static std::atomic<thread_id> guiThread { -1 };
    if (guiThread.load() < 0 && kit_is_gui_thread())
        guiThread = find_thread(nullptr);
    return guiThread.load();
}

LooperQueue* CurrentDispatch()
{
    return DispatchStack().empty() ? nullptr : DispatchStack().back();
}

bool QueueGuiWork(std::function<void()> work)
{
    EnsureDispatcher();
    ReadyList& ready = TheReadyList();
    {
        std::lock_guard locker(ready.lock);
        if (sDispatcher.load() == nullptr)
            return false;
        ready.guiWork.push_back({ std::move(work) });
    }
    PostWake();
    return true;
}

void PostGuiWork(std::function<void()> work)
{
    QueueGuiWork([work = std::move(work)] {
        KitLockAcquire();
        work();
        KitLockRelease();
    });
}

bool OffGuiThread()
{
    return !kit_is_gui_thread() && EnsureDispatcher();
}

} // namespace kit_private

using namespace kit_private;

void LooperDispatcher::DispatchOne(const std::shared_ptr<LooperQueue>& queue)
{
    using namespace kit_private;
    KitLockAcquire();
    QueuedMessage item {};
    BLooper* looper = nullptr;
    {
        std::lock_guard locker(queue->lock);
        queue->scheduled = false;
        if (queue->looper != nullptr && queue->running && queue->parked == 0 && !queue->quitPending
            && !queue->items.empty()) {
            item = queue->items.front();
            queue->items.pop_front();
            looper = queue->looper;
            queue->dispatching++;
            // Senders waiting for room are let go in a batch, not one message at a time.
            if (queue->waitingSenders > 0
                && queue->items.size() <= static_cast<size_t>(queue->capacity / 2))
                queue->room.notify_all();
        }
    }
    if (looper == nullptr) {
        KitLockRelease();
        return;
    }

    if (auto* ticket = static_cast<ReplyTicket*>(BLooper::ReplyChannelOf(item.message).get())) {
        bool cancelled;
        {
            std::lock_guard locker(ticket->state->lock);
            ticket->state->delivered = true;
            cancelled = ticket->state->cancelled;
        }
        // A sender that gave up waiting for delivery must never see it delivered late.
        if (cancelled) {
            delete item.message;
            item.message = nullptr;
        }
        kit_wake_waiters();
    }
    if (item.message != nullptr) {
        BHandler* handler = nullptr;
        if (item.preferred) {
            handler = looper->PreferredHandler();
            if (handler == nullptr)
                handler = looper;
        } else if (item.handlerToken == B_NULL_TOKEN) {
            handler = looper;
        } else {
            handler = FindHandler(item.handlerToken);
            if (handler != nullptr && handler->Looper() != looper)
                handler = nullptr;
        }
        BLooper::MarkDelivered(item.message);
        looper->fCurrentMessage = item.message;
        DispatchStack().push_back(queue.get());
        if (handler != nullptr)
            looper->DispatchMessage(item.message, handler);
        DispatchStack().pop_back();
    }
    bool alive;
    bool finish;
    bool reschedule = false;
    {
        std::lock_guard locker(queue->lock);
        queue->dispatching--;
        alive = queue->looper != nullptr;
        finish = alive && queue->quitPending && queue->MayDelete();
        if (alive && !queue->scheduled && queue->running && queue->parked == 0
            && !queue->items.empty()) {
            queue->scheduled = true;
            reschedule = true;
        }
    }
    if (alive) {
        delete looper->fCurrentMessage;
        looper->fCurrentMessage = nullptr;
        if (finish)
            delete looper;
    }
    KitLockRelease();
    if (reschedule)
        AddReady(queue);
}

bool kit_is_gui_thread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void kit_wake_waiters()
{
    sWakeCount++;
    if (sWorkerWaits.load() > 0) {
        {
            std::lock_guard locker(sWaitLock);
        }
        sWaitChanged.notify_all();
    }
    // A nested wait on the GUI thread looks at its condition again whenever its event loop
    // has handled an event; on the GUI thread itself that is bound to happen next.
    if (sGuiWaits.load() > 0 && !kit_is_gui_thread())
        PostWake();
}

namespace {

// A looper kept from receiving while the GUI thread waits, with the levels of its lock the
// waiting code held.
struct ParkedLooper {
    std::shared_ptr<LooperQueue> queue;
    int32 levels;
};

// Parks the looper whose message is being handled and every looper the waiting code holds
// locked (it would not let them handle messages either), setting their levels aside.
std::vector<ParkedLooper> ParkLoopers()
{
    std::vector<ParkedLooper> parked;
    if (LooperQueue* current = CurrentDispatch()) {
        if (std::shared_ptr<LooperQueue> queue = FindQueue(current->token))
            parked.push_back({ queue, 0 });
    }
    if (KitLockHeld()) {
        for (auto& queue : AllQueues()) {
            if (queue->lockCount <= 0)
                continue;
            int32 levels = std::exchange(queue->lockCount, 0);
            if (!parked.empty() && parked.front().queue == queue)
                parked.front().levels = levels;
            else
                parked.push_back({ queue, levels });
        }
    }
    for (auto& entry : parked) {
        std::lock_guard locker(entry.queue->lock);
        entry.queue->parked++;
        // A worker waiting for room there must not wait for this wait.
        if (entry.queue->waitingSenders > 0)
            entry.queue->room.notify_all();
    }
    return parked;
}

// Called with the kit lock taken back: gives the levels back, or lets them go with a looper
// deleted meanwhile, and lets the loopers receive again.
void UnparkLoopers(const std::vector<ParkedLooper>& parked)
{
    for (const auto& entry : parked) {
        bool alive;
        {
            std::lock_guard locker(entry.queue->lock);
            entry.queue->parked--;
            alive = entry.queue->looper != nullptr;
        }
        if (alive) {
            entry.queue->lockCount += entry.levels;
            Schedule(entry.queue);
        } else {
            for (int32 level = 0; level < entry.levels; level++)
                KitLockRelease();
        }
    }
}

} // namespace

status_t kit_wait_while(const std::function<bool()>& pending, bigtime_t timeout)
{
    bigtime_t deadline = timeout < 0 ? -1 : system_time() + timeout;
    auto expired = [&] { return deadline >= 0 && system_time() >= deadline; };

    if (!kit_is_gui_thread()) {
        // A worker may hold the kit lock; the GUI thread may need it to answer. The levels
        // taken through loopers go aside with it.
        std::vector<ParkedLooper> aside;
        if (KitLockHeld()) {
            for (auto& queue : AllQueues()) {
                if (queue->lockCount > 0)
                    aside.push_back({ queue, std::exchange(queue->lockCount, 0) });
            }
        }
        int32 held = KitLockReleaseAll();
        status_t status = B_OK;
        sWorkerWaits++;
        for (;;) {
            uint32 seen = sWakeCount.load();
            if (!pending())
                break;
            if (expired()) {
                status = B_TIMED_OUT;
                break;
            }
            WorkerSleep(seen);
        }
        sWorkerWaits--;
        KitLockReacquire(held);
        for (const auto& entry : aside) {
            bool alive;
            {
                std::lock_guard locker(entry.queue->lock);
                alive = entry.queue->looper != nullptr;
            }
            if (alive) {
                entry.queue->lockCount += entry.levels;
            } else {
                for (int32 level = 0; level < entry.levels; level++)
                    KitLockRelease();
            }
        }
        return status;
    }

    EnsureDispatcher();
    sGuiWaits++;
    std::vector<ParkedLooper> parked = ParkLoopers();
    int32 held = KitLockReleaseAll();

    // The timer only bounds how long a condition that changed without a wake goes unseen.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(static_cast<int>(kPollInterval.count()));
    poll.start();
    status_t status = B_OK;
    while (pending()) {
        if (expired()) {
            status = B_TIMED_OUT;
            break;
        }
        WakeIfReady();
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    poll.stop();

    KitLockReacquire(held);
    UnparkLoopers(parked);
    sGuiWaits--;
    return status;
}

void kit_run_on_gui_thread(const std::function<void()>& work)
{
    if (kit_is_gui_thread()) {
        work();
        return;
    }
    // Without a GUI thread to run it (no application, or it has gone), the work runs here,
    // under the kit lock as it would there.
    auto done = std::make_shared<std::atomic<bool>>(false);
    bool queued = QueueGuiWork([work, done] {
        KitLockAcquire();
        work();
        KitLockRelease();
        *done = true;
    });
    if (!queued) {
        KitLockAcquire();
        work();
        KitLockRelease();
        return;
    }
    // The wait gives back every level of the kit lock this thread holds, and takes them
    // again once the work has run: no thread waits for the GUI thread holding that lock.
    kit_wait_while([done] { return !done->load(); });
}

status_t kit_wait_for_thread(thread_id thread, status_t* exitValue)
{
    // wait_for_thread runs the nested loop itself through the blocking-wait hook.
    EnsureDispatcher();
    return wait_for_thread(thread, exitValue);
}
