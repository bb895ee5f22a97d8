#include <LThread.h>

LThread::LThread(const char* name, int32 priority)
{
    fThread = spawn_thread(
        [](void* data) { return EntryPoint(static_cast<LThread*>(data)); }, name, priority, this);
}

LThread::~LThread()
{
    // A thread that was never started must not run now: its object is half destroyed and
    // Main is no longer the subclass's. Killing an unstarted thread keeps it from ever
    // running; a started one is left alone and waited for.
    kill_thread(fThread);
    Cancel();
    WaitForExit(nullptr);
}

status_t LThread::Start()
{
    return resume_thread(fThread);
}

void LThread::Cancel()
{
    if (!fLock.Lock())
        return;
    fCancel = true;
    fLock.Unlock();
}

status_t LThread::WaitForExit(int32* exitValue)
{
    status_t result = B_OK;
    const status_t status = wait_for_thread(fThread, &result);
    if (status == B_OK && exitValue != nullptr)
        *exitValue = result;
    return status;
}

int32 LThread::EntryPoint(LThread* object)
{
    return object->Main();
}
