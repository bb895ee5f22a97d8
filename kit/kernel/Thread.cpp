// Kernel threads on pthreads. A registry numbers the threads and keeps, for each, what the
// pthread API cannot tell: whether it has been started, its name, its priority and its exit
// value once it has returned.

#include <OS.h>

#include <BlockingWait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Linux keeps 15 bytes of a thread's name (16 with the terminator).
constexpr size_t kSystemNameLength = 15;

struct ThreadRecord {
    thread_id id = 0;
    pthread_t handle {};
    pid_t systemId = 0;
    thread_func func = nullptr;
    void* data = nullptr;
    char name[B_OS_NAME_LENGTH] = {};
    int32 priority = B_NORMAL_PRIORITY;
    // Guarded by the registry's mutex.
    bool ready = false; // the thread has recorded its system id
    bool started = false;
    bool suspended = false; // suspended itself, waiting for resume_thread
    bool killed = false;
    bool finished = false;
    bool adopted = false; // not created by spawn_thread (the main thread, Qt's threads)
    status_t exitValue = B_OK;
};

// All threads the kit knows. Never destroyed: threads may still run while statics are torn
// down at exit.
struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    thread_id nextId = 1;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<bool (*)(bool (*)(void*), void*)> sWaitHook { nullptr };
std::atomic<void (*)()> sWakeHook { nullptr };

void WakeWaiters()
{
    if (auto wake = sWakeHook.load())
        wake();
}

thread_local thread_id tCurrentId = 0;
thread_local std::shared_ptr<ThreadRecord> tCurrentRecord;

void CopyName(char (&target)[B_OS_NAME_LENGTH], const char* name)
{
    std::memset(target, 0, sizeof(target));
    if (name != nullptr)
        std::strncpy(target, name, sizeof(target) - 1);
}

void SetSystemName(pthread_t handle, const char* name)
{
    // The system keeps at most kSystemNameLength bytes of a thread's name.
    char shortName[kSystemNameLength + 1] = {};
    std::memcpy(shortName, name, strnlen(name, kSystemNameLength));
    pthread_setname_np(handle, shortName);
}

// Maps a priority to a nice value relative to the program's own: normal is 0, each step
// below normal two nice steps down to 19 for idle; above normal, display priorities reach
// -10 and real-time ones -20.
// Real-time scheduling classes are not used: an unprivileged process may not, and a
// runaway real-time thread could freeze the desktop.
int NiceForPriority(int32 priority)
{
    if (priority <= B_IDLE_PRIORITY)
        return 19;
    if (priority <= B_NORMAL_PRIORITY)
        return std::min(19, 2 * (B_NORMAL_PRIORITY - priority));
    if (priority < B_REAL_TIME_DISPLAY_PRIORITY)
        return -std::min(10, priority - B_NORMAL_PRIORITY);
    return -std::min(20, 15 + (priority - B_REAL_TIME_DISPLAY_PRIORITY) / 4);
}

// The nice value the program was started with: normal priority keeps it, and the others
// count from it, so a program started under nice keeps every thread in the same relation to
// its main one (a low-priority thread never runs ahead of it).
const int sStartingNice = [] {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}();

// Applies the nice value to one system thread. Without the privilege to lower a nice
// value, the thread keeps the closest one it is allowed (its current one).
void ApplyPriority(pid_t systemId, int32 priority)
{
    if (systemId <= 0)
        return;
    const int wanted = std::clamp(sStartingNice + NiceForPriority(priority), -20, 19);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), wanted) == 0)
        return;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(systemId));
    if (errno == 0 && wanted > current)
        setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), wanted);
}

pid_t CurrentSystemId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Unregisters an adopted thread when it ends.
struct AdoptedThreadGuard {
    ~AdoptedThreadGuard()
    {
        if (tCurrentId <= 0)
            return;
        Registry& registry = TheRegistry();
        std::lock_guard locker(registry.lock);
        registry.threads.erase(tCurrentId);
    }
};

std::shared_ptr<ThreadRecord> Find(Registry& registry, thread_id id)
{
    auto found = registry.threads.find(id);
    if (found == registry.threads.end())
        return nullptr;
    return found->second;
}

// Records the end of a thread once, and wakes the waiters. The wake comes before a wait can
// see the thread finished: once it does, the waiter may return and the program end, so the
// ending thread must be done with the hooks (and whatever they reach) by then.
void MarkFinished(ThreadRecord& record, status_t exitValue)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    if (record.finished)
        return;
    record.finished = true;
    record.exitValue = exitValue;
    registry.changed.notify_all();
    WakeWaiters();
}

// Records the end of a thread, however it ends (return, exit_thread or cancellation).
struct FinishGuard {
    std::shared_ptr<ThreadRecord> record;
    status_t exitValue = B_INTERRUPTED;

    ~FinishGuard() { MarkFinished(*record, exitValue); }
};

void* Trampoline(void* argument)
{
    std::shared_ptr<ThreadRecord> record
        = std::move(*static_cast<std::shared_ptr<ThreadRecord>*>(argument));
    delete static_cast<std::shared_ptr<ThreadRecord>*>(argument);
    tCurrentId = record->id;
    tCurrentRecord = record;

    Registry& registry = TheRegistry();
    FinishGuard guard { record };
    {
        std::unique_lock locker(registry.lock);
        record->systemId = CurrentSystemId();
        ApplyPriority(record->systemId, record->priority);
        record->ready = true;
        registry.changed.notify_all();
        // Wait on a condition, not a cancellation point of our own making: a killed thread
        // that never started leaves here without running its function.
        registry.changed.wait(locker, [&] { return record->started || record->killed; });
        if (record->killed)
            return nullptr;
    }
    guard.exitValue = record->func(record->data);
    return nullptr;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
    if (func == nullptr)
        return B_BAD_VALUE;

    auto record = std::make_shared<ThreadRecord>();
    record->func = func;
    record->data = data;
    record->priority = priority;
    CopyName(record->name, name != nullptr ? name : "unnamed thread");

    Registry& registry = TheRegistry();
    {
        std::lock_guard locker(registry.lock);
        record->id = registry.nextId++;
        if (registry.nextId <= 0)
            registry.nextId = 1;
        registry.threads[record->id] = record;
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* argument = new std::shared_ptr<ThreadRecord>(record);
    const int error = pthread_create(&record->handle, &attributes, Trampoline, argument);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete argument;
        std::lock_guard locker(registry.lock);
        registry.threads.erase(record->id);
        return B_NO_MORE_THREADS;
    }
    SetSystemName(record->handle, record->name);

    // Hand out the id only once the thread can be named, prioritised and resumed.
    std::unique_lock locker(registry.lock);
    registry.changed.wait(locker, [&] { return record->ready; });
    return record->id;
}

status_t resume_thread(thread_id thread)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->finished)
        return B_BAD_THREAD_ID;
    if (!record->started && !record->adopted) {
        record->started = true;
    } else if (record->suspended) {
        record->suspended = false;
    } else {
        return B_BAD_THREAD_STATE;
    }
    registry.changed.notify_all();
    return B_OK;
}

status_t suspend_thread(thread_id thread)
{
    const thread_id self = find_thread(nullptr);
    if (thread != self) {
        Registry& registry = TheRegistry();
        std::lock_guard locker(registry.lock);
        return Find(registry, thread) == nullptr ? B_BAD_THREAD_ID : B_NOT_ALLOWED;
    }
    Registry& registry = TheRegistry();
    std::unique_lock locker(registry.lock);
    auto record = Find(registry, self);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    record->suspended = true;
    registry.changed.wait(locker, [&] { return !record->suspended; });
    return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
    if (thread == find_thread(nullptr))
        return B_BAD_THREAD_STATE;

    Registry& registry = TheRegistry();
    std::unique_lock locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->adopted)
        return B_BAD_THREAD_ID;
    if (!record->started) {
        record->started = true;
        registry.changed.notify_all();
    }
    if (auto wait = sWaitHook.load(); wait != nullptr && !record->finished) {
        // On the GUI thread the application kit runs its events until the thread has ended.
        locker.unlock();
        wait(
            [](void* context) {
                Registry& registry = TheRegistry();
                std::lock_guard locker(registry.lock);
                return static_cast<ThreadRecord*>(context)->finished;
            },
            record.get());
        locker.lock();
    }
    registry.changed.wait(locker, [&] { return record->finished; });
    registry.threads.erase(thread);
    if (exitValue != nullptr)
        *exitValue = record->exitValue;
    return B_OK;
}

void exit_thread(status_t exitValue)
{
    if (tCurrentRecord != nullptr)
        MarkFinished(*tCurrentRecord, exitValue);
    pthread_exit(nullptr);
}

void set_blocking_wait_hooks(const blocking_wait_hooks& hooks)
{
    sWaitHook = hooks.wait;
    sWakeHook = hooks.wake;
}

status_t kill_thread(thread_id thread)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->finished)
        return B_BAD_THREAD_ID;
    if (record->adopted)
        return B_NOT_ALLOWED;
    if (!record->started) {
        record->killed = true;
        registry.changed.notify_all();
        return B_OK;
    }
    // Cancelling a running pthread unwinds through code that was never written for it (a
    // lock held, a noexcept wait), so a running thread must be asked to stop instead.
    return B_NOT_ALLOWED;
}

thread_id find_thread(const char* name)
{
    if (name == nullptr) {
        if (tCurrentId > 0)
            return tCurrentId;
        // A thread the kit did not create: give it an id and a record on first use, and drop
        // the record when the thread ends.
        static thread_local AdoptedThreadGuard guard;
        auto record = std::make_shared<ThreadRecord>();
        record->adopted = true;
        record->started = true;
        record->handle = pthread_self();
        record->systemId = CurrentSystemId();
        char systemName[kSystemNameLength + 1] = {};
        pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
        CopyName(record->name, systemName);
        Registry& registry = TheRegistry();
        std::lock_guard locker(registry.lock);
        record->id = registry.nextId++;
        registry.threads[record->id] = record;
        tCurrentId = record->id;
        tCurrentRecord = record;
        (void)guard;
        return tCurrentId;
    }

    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    thread_id best = B_NAME_NOT_FOUND;
    for (const auto& [id, record] : registry.threads) {
        if (!record->finished && std::strncmp(record->name, name, B_OS_NAME_LENGTH - 1) == 0
            && (best < 0 || id < best))
            best = id;
    }
    return best;
}

status_t rename_thread(thread_id thread, const char* newName)
{
    if (newName == nullptr)
        return B_BAD_VALUE;
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->finished)
        return B_BAD_THREAD_ID;
    CopyName(record->name, newName);
    SetSystemName(record->handle, record->name);
    return B_OK;
}

status_t set_thread_priority(thread_id thread, int32 newPriority)
{
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->finished)
        return B_BAD_THREAD_ID;
    const int32 previous = record->priority;
    record->priority = newPriority;
    ApplyPriority(record->systemId, newPriority);
    return previous;
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
    if (info == nullptr)
        return B_BAD_VALUE;
    Registry& registry = TheRegistry();
    std::lock_guard locker(registry.lock);
    auto record = Find(registry, thread);
    if (record == nullptr || record->finished)
        return B_BAD_THREAD_ID;
    std::memset(info, 0, sizeof(*info));
    info->thread = record->id;
    info->team = static_cast<team_id>(getpid());
    std::memcpy(info->name, record->name, sizeof(info->name));
    info->priority = record->priority;
    info->state = (!record->started || record->suspended) ? B_THREAD_SUSPENDED : B_THREAD_RUNNING;
    return B_OK;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds <= 0)
        return B_OK;
    return snooze_until(system_time() + microseconds, B_SYSTEM_TIMEBASE);
}

status_t snooze_until(bigtime_t time, int timeBase)
{
    if (timeBase != B_SYSTEM_TIMEBASE)
        return B_BAD_VALUE;
    timespec until {};
    until.tv_sec = static_cast<time_t>(time / 1000000);
    until.tv_nsec = static_cast<long>((time % 1000000) * 1000);
    if (time <= 0)
        return B_OK;
    int error;
    do
        error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    while (error == EINTR);
    return error == 0 ? B_OK : kit_status_from_errno(error);
}

bigtime_t system_time()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
