// BAutolock: locks a BLocker, a looper or any other lockable object for the life of a
// scope and unlocks it on leaving, if the lock was obtained. It does not own the object.
#pragma once

#include <Locker.h>

#include <concepts>

class BAutolock {
public:
    BAutolock(BLocker* locker)
        : fTarget(locker)
        , fUnlock(&UnlockLocker)
        , fIsLocked(locker != nullptr && locker->Lock())
    {
    }

    BAutolock(BLocker& locker)
        : BAutolock(&locker)
    {
    }

    // Loopers and windows (and any object with bool Lock() and void Unlock()). A template,
    // so that this header need not know the application kit's classes.
    template <typename Lockable>
    requires requires(Lockable* object)
    {
        {
            object->Lock()
            } -> std::same_as<bool>;
        object->Unlock();
    }
    BAutolock(Lockable* object)
        : fTarget(object)
        , fUnlock([](void* target) { static_cast<Lockable*>(target)->Unlock(); })
        , fIsLocked(object != nullptr && object->Lock())
    {
    }

    ~BAutolock() { Unlock(); }

    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;

    bool IsLocked() const { return fIsLocked; }

    // Unlocks early; the destructor then leaves the object alone.
    void Unlock()
    {
        if (!fIsLocked)
            return;
        fIsLocked = false;
        fUnlock(fTarget);
    }

private:
    static void UnlockLocker(void* target) { static_cast<BLocker*>(target)->Unlock(); }

    void* fTarget;
    void (*fUnlock)(void*);
    bool fIsLocked;
};
