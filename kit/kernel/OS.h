// Threads and time of the kernel kit: numbered threads that start suspended, waits that
// return the thread's exit value, sleeping and a monotonic clock in microseconds.
#pragma once

#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32

// Thread priorities. Linux has no such scale: each thread gets a nice value instead (see
// spawn_thread), as far as an unprivileged process is allowed to go.
enum {
    B_IDLE_PRIORITY = 0,
    B_LOWEST_ACTIVE_PRIORITY = 1,
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120
};

// Time bases of snooze_until; the system time base is system_time()'s clock.
enum {
    B_SYSTEM_TIMEBASE = 0
};

enum thread_state {
    B_THREAD_RUNNING = 1,
    B_THREAD_READY,
    B_THREAD_RECEIVING,
    B_THREAD_ASLEEP,
    B_THREAD_SUSPENDED,
    B_THREAD_WAITING
};

struct thread_info {
    thread_id thread;
    team_id team;
    char name[B_OS_NAME_LENGTH];
    thread_state state;
    int32 priority;
    sem_id sem;
    bigtime_t user_time;
    bigtime_t kernel_time;
    void* stack_base;
    void* stack_end;
};

using thread_func = int32 (*)(void*);

// Creates a thread that runs func(data) once resume_thread (or wait_for_thread) starts it.
// Returns its id (a small positive number) or a negative error code. The name (at most 31
// bytes are kept) is also given to the system thread, cut to the 15 bytes Linux allows, so
// that tools such as `top -H` show it.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);

// Starts a thread created by spawn_thread, or wakes one that suspended itself.
status_t resume_thread(thread_id thread);

// Suspends the calling thread until another thread resumes it. Linux cannot stop another
// thread safely at an arbitrary point, so suspending any other thread fails with B_NOT_ALLOWED.
status_t suspend_thread(thread_id thread);

// Waits until the thread has returned and stores its exit value. A thread that was never
// started is started first. A thread that has already ended reports at once; once one wait
// has collected it, its id is unknown (B_BAD_THREAD_ID).
status_t wait_for_thread(thread_id thread, status_t* exitValue);

// Ends the calling thread with the given exit value, unwinding its stack.
void exit_thread(status_t exitValue);

// Stops a thread that has not been started yet: it never runs, and its exit value is
// B_INTERRUPTED. Linux cannot stop a running thread safely from outside, so for a running
// thread this fails with B_NOT_ALLOWED; such a thread must be asked to return.
status_t kill_thread(thread_id thread);

// The id of the running thread with this name, or of the calling thread for a null name.
// The calling thread's id is cached per thread, so find_thread(nullptr) is cheap.
thread_id find_thread(const char* name);

status_t rename_thread(thread_id thread, const char* newName);

// Returns the previous priority, or a negative error code.
status_t set_thread_priority(thread_id thread, int32 newPriority);

status_t get_thread_info(thread_id thread, thread_info* info);

// Sleeps for at least the given number of microseconds.
status_t snooze(bigtime_t microseconds);

// Sleeps until system_time() reaches the given time.
status_t snooze_until(bigtime_t time, int timeBase);

// Microseconds since an arbitrary fixed point (boot); never goes backwards.
bigtime_t system_time();
