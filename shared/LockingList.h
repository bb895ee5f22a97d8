// A pointer list that is its own lock, for lists shared between threads. No operation locks
// by itself: users bracket each access with Lock and Unlock. The list never owns its items.
#pragma once

#include <List.h>
#include <Locker.h>

class LockingList : public BList, public BLocker {
public:
    // Storage grows 20 entries at a time.
    LockingList();
    ~LockingList() override;
};
