/*
 * Exercises BList, a growable array of untyped pointers, only through its public calls. Each
 * stored item is a distinct address taken from gSlots, so tests compare identities and never
 * dereference them. Contents reads a list back through CountItems and ItemAt, so every check also
 * goes through those accessors. Items builds the expected sequence from slot indices. Each test
 * builds its own lists and shares no state with the others.
 */
#include <List.h>

#include <QtTest>

namespace {

// Distinct addresses to store; the list never looks through them.
int gSlots[64];

// Indices must stay within 0..63. Slot addresses rise with the index, and CompareSlotsDescending
// depends on that order.
void* Item(int index)
{
    return &gSlots[index];
}

QList<void*> Contents(const BList& list)
{
    QList<void*> contents;
    for (int32 i = 0; i < list.CountItems(); i++)
        contents.append(list.ItemAt(i));
    return contents;
}

QList<void*> Items(std::initializer_list<int> indices)
{
    QList<void*> items;
    for (int index : indices)
        items.append(Item(index));
    return items;
}

// Puts higher addresses first. Item(4) lies past Item(0) in gSlots, so comparing them returns -1
// and Item(4) sorts ahead, which gives 4, 3, 2, 1, 0.
int CompareSlotsDescending(const void* a, const void* b)
{
    // The comparison receives pointers to list entries, each holding an item pointer.
    const int* left = *static_cast<int* const*>(a);
    const int* right = *static_cast<int* const*>(b);
    return left < right ? 1 : (left > right ? -1 : 0);
}

} // namespace

class ListTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Block sizes of 1, 3 and 20 are all below the 50 items added, so every row forces the list to
    // grow several times.
    void growsAndShrinksPastItsBlockSize_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::newRow("block of 1") << 1;
        QTest::newRow("block of 3") << 3;
        QTest::newRow("default block") << 20;
    }

    void growsAndShrinksPastItsBlockSize()
    {
        QFETCH(int, blockSize);
        BList list(blockSize);
        QVERIFY(list.IsEmpty());
        QCOMPARE(list.FirstItem(), nullptr);
        QCOMPARE(list.LastItem(), nullptr);
        for (int i = 0; i < 50; i++)
            QVERIFY(list.AddItem(Item(i)));
        QCOMPARE(list.CountItems(), 50);
        for (int i = 0; i < 50; i++)
            QCOMPARE(list.ItemAt(i), Item(i));
        QCOMPARE(list.FirstItem(), Item(0));
        QCOMPARE(list.LastItem(), Item(49));
        // Items() exposes the backing array, so its last slot must hold the same pointer that
        // ItemAt returns.
        QCOMPARE(static_cast<void*>(list.Items()[49]), Item(49));

        // Remove from the front until a few remain; the rest must slide down intact.
        for (int i = 0; i < 45; i++)
            QCOMPARE(list.RemoveItem(int32(0)), Item(i));
        QCOMPARE(Contents(list), Items({ 45, 46, 47, 48, 49 }));
        // Emptying the list must leave it able to accept new items afterwards.
        list.MakeEmpty();
        QVERIFY(list.IsEmpty());
        QVERIFY(list.AddItem(Item(7)));
        QCOMPARE(Contents(list), Items({ 7 }));
    }

    // Trace: 1 goes into the empty list at 0, then 0 goes before it. Next, 3 is appended at index
    // 2, which equals the count, and 2 is slotted in between, giving 0,1,2,3. Index 5 lies past
    // the count of 4 and -1 is negative, so both calls are refused and change nothing.
    void addsAtEdgesAndRejectsBadIndices()
    {
        BList list(2);
        QVERIFY(list.AddItem(Item(1), 0));
        QVERIFY(list.AddItem(Item(0), 0));
        QVERIFY(list.AddItem(Item(3), 2));
        QVERIFY(list.AddItem(Item(2), 2));
        QVERIFY(!list.AddItem(Item(9), 5));
        QVERIFY(!list.AddItem(Item(9), -1));
        QCOMPARE(Contents(list), Items({ 0, 1, 2, 3 }));
        // Reading at the count or below zero yields null rather than failing.
        QCOMPARE(list.ItemAt(4), nullptr);
        QCOMPARE(list.ItemAt(-1), nullptr);
    }

    void removesByIndexItemAndRange()
    {
        BList list(3);
        for (int i = 0; i < 8; i++)
            list.AddItem(Item(i));
        // The int32 casts select the index overload of RemoveItem over the one taking an item
        // pointer. Once index 7 is removed the count is 7, so the second call at 7 is out of
        // range.
        QCOMPARE(list.RemoveItem(int32(7)), Item(7));
        QCOMPARE(list.RemoveItem(int32(7)), nullptr);
        QCOMPARE(list.RemoveItem(int32(-1)), nullptr);
        QVERIFY(list.RemoveItem(Item(3)));
        QVERIFY(!list.RemoveItem(Item(3)));
        QCOMPARE(Contents(list), Items({ 0, 1, 2, 4, 5, 6 }));
        // From 0,1,2,4,5,6, removing two items starting at index 1 leaves 0,4,5,6.
        QVERIFY(list.RemoveItems(1, 2));
        QCOMPARE(Contents(list), Items({ 0, 4, 5, 6 }));
        // A count past the end removes up to the end.
        QVERIFY(list.RemoveItems(2, 100));
        QCOMPARE(Contents(list), Items({ 0, 4 }));
        // Index 2 now equals the count of 2, so nothing can be removed there.
        QVERIFY(!list.RemoveItems(2, 1));
    }

    void findsAndReplacesItems()
    {
        BList list;
        list.AddItem(Item(0));
        list.AddItem(Item(1));
        list.AddItem(Item(0));
        // Item(0) appears at index 0 and index 2, and IndexOf reports the first.
        QCOMPARE(list.IndexOf(Item(0)), 0);
        QCOMPARE(list.IndexOf(Item(5)), -1);
        QVERIFY(list.HasItem(Item(1)));
        QVERIFY(!list.HasItem(Item(5)));
        QVERIFY(list.ReplaceItem(2, Item(2)));
        // Index 3 equals the count, so ReplaceItem refuses rather than appending.
        QVERIFY(!list.ReplaceItem(3, Item(3)));
        QCOMPARE(Contents(list), Items({ 0, 1, 2 }));
    }

    void addsListsIncludingItself()
    {
        BList list(2);
        BList other;
        list.AddItem(Item(0));
        list.AddItem(Item(3));
        other.AddItem(Item(1));
        other.AddItem(Item(2));
        // Inserting 1,2 at index 1 of 0,3 keeps their order and shifts 3 behind them.
        QVERIFY(list.AddList(&other, 1));
        QCOMPARE(Contents(list), Items({ 0, 1, 2, 3 }));
        // Appending a list to itself must add the four entries it held before the call, doubling
        // the count to 8. With a block size of 2 this also crosses several growth steps.
        QVERIFY(list.AddList(&list));
        QCOMPARE(Contents(list), Items({ 0, 1, 2, 3, 0, 1, 2, 3 }));
        // Index 20 lies past the count of 8, and a null list is refused.
        QVERIFY(!list.AddList(&other, 20));
        QVERIFY(!list.AddList(nullptr));
    }

    void movesSwapsAndSorts()
    {
        BList list;
        for (int i = 0; i < 5; i++)
            list.AddItem(Item(i));
        // MoveItem takes an item out and reinserts it at the target index. Moving index 0 to 4
        // turns 0,1,2,3,4 into 1,2,3,4,0, and moving 4 to 1 then gives 1,0,2,3,4.
        QVERIFY(list.MoveItem(0, 4));
        QCOMPARE(Contents(list), Items({ 1, 2, 3, 4, 0 }));
        QVERIFY(list.MoveItem(4, 1));
        QCOMPARE(Contents(list), Items({ 1, 0, 2, 3, 4 }));
        // Index 5 equals the count of 5, so it is out of range.
        QVERIFY(!list.MoveItem(0, 5));
        QVERIFY(list.SwapItems(0, 4));
        QCOMPARE(Contents(list), Items({ 4, 0, 2, 3, 1 }));
        QVERIFY(!list.SwapItems(-1, 0));
        list.SortItems(CompareSlotsDescending);
        QCOMPARE(Contents(list), Items({ 4, 3, 2, 1, 0 }));
    }

    void visitsItemsUntilTold()
    {
        BList list;
        for (int i = 0; i < 5; i++)
            list.AddItem(Item(i));
        QList<void*> seen;
        // The callback returns true to stop the walk. The item that returned true is still
        // recorded, so the walk ends right after 2. State travels through the argument pointer
        // rather than a capture.
        list.DoForEach(
            [](void* item, void* argument) {
                auto* visited = static_cast<QList<void*>*>(argument);
                visited->append(item);
                return item == Item(2);
            },
            &seen);
        QCOMPARE(seen, Items({ 0, 1, 2 }));
    }

    void copiesAreIndependent()
    {
        BList list(4);
        list.AddItem(Item(0));
        list.AddItem(Item(1));
        // The copy must own its own array, so adding to it and removing from the original leave
        // each other untouched. Assignment then replaces the copy's three items with the
        // original's single item.
        BList copy(list);
        copy.AddItem(Item(2));
        list.RemoveItem(int32(0));
        QCOMPARE(Contents(copy), Items({ 0, 1, 2 }));
        QCOMPARE(Contents(list), Items({ 1 }));
        copy = list;
        QCOMPARE(Contents(copy), Items({ 1 }));
    }
};

QTEST_APPLESS_MAIN(ListTest)
#include "ListTest.moc"
