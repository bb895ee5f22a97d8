/*
 * Tests LockingList as a list of pointers. It checks count and insertion order after 45 additions,
 * that two threads adding under the list's lock lose nothing, and that destroying the list leaves
 * the pointed-to items alone.
 */
#include <LockingList.h>

#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

class LockingListTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void growsPastOneBlockWithoutLoss()
    {
        // The list stores the addresses of these 45 ints, and ItemAt must give them back in the
        // order they were added.
        std::vector<int> items(45);
        LockingList list;
        QVERIFY(list.Lock());
        for (int& item : items)
            QVERIFY(list.AddItem(&item));
        QCOMPARE(list.CountItems(), int32(45));
        for (int32 index = 0; index < 45; ++index)
            QCOMPARE(list.ItemAt(index), static_cast<void*>(&items[size_t(index)]));
        list.Unlock();
    }

    void threadsThatLockTheListLoseNothing()
    {
        constexpr int kPerThread = 2000;
        std::vector<int> items(2 * kPerThread);
        LockingList list;
        // Each call adds its own range of 2000 addresses, so HasItem on every element shows that
        // no addition was lost or overwritten.
        auto add = [&](int first) {
            for (int i = first; i < first + kPerThread; ++i) {
                list.Lock();
                list.AddItem(&items[size_t(i)]);
                list.Unlock();
            }
        };
        std::thread other(add, kPerThread);
        add(0);
        other.join();
        // Lock returns true once the list is held; the counts are read under it.
        QVERIFY(list.Lock());
        QCOMPARE(list.CountItems(), int32(2 * kPerThread));
        for (int& item : items)
            QVERIFY(list.HasItem(&item));
        list.Unlock();
    }

    void destroyingTheListLeavesItsItems()
    {
        auto* item = new int(17);
        {
            LockingList list;
            list.AddItem(item);
        }
        // The owner still deletes the item; a list that had freed it would fail here under
        // the address sanitizer.
        QCOMPARE(*item, 17);
        delete item;
    }
};

QTEST_APPLESS_MAIN(LockingListTest)
#include "LockingListTest.moc"
