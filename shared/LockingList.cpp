/*
 * Builds a pointer list that grows 20 entries at a time and is its own lock.
 */
#include <LockingList.h>

LockingList::LockingList()
    : BList(20)
    , BLocker()
{
}

LockingList::~LockingList() = default;
