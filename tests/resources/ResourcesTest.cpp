// BResources: sets filled at run time, looked up by type with id or name.
#include <Resources.h>

#include <QTest>

#include <cstring>

class ResourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addedDataIsCopiedAndFound();
    void lookupsNeedTheRightType();
    void indexWalksByType();
    void duplicatesAndRemoval();
};

void ResourcesTest::addedDataIsCopiedAndFound()
{
    BResources resources;
    char text[] = "pixels";
    // sizeof text is 7, since the stored size includes the terminating zero.
    QCOMPARE(resources.AddResource('DATA', 3, text, sizeof text, "first"), B_OK);
    // Overwriting the caller's buffer after the add shows that the set kept its own copy.
    std::memcpy(text, "XXXXXX", 6);

    size_t size = 0;
    const void* byName = resources.LoadResource('DATA', "first", &size);
    QVERIFY(byName != nullptr);
    QCOMPARE(size, sizeof text);
    QCOMPARE(QByteArray(static_cast<const char*>(byName)), QByteArray("pixels"));
    // The id and the name lead to the same stored bytes, not to a second copy.
    QCOMPARE(resources.LoadResource('DATA', 3, nullptr), byName);

    // Adding more leaves earlier data where it was.
    for (int32 id = 10; id < 100; id++)
        QCOMPARE(resources.AddResource('DATA', id, text, 1), B_OK);
    // The same pointer after 90 more adds means stored data never moves when the set grows.
    QCOMPARE(resources.LoadResource('DATA', "first", nullptr), byName);
}

void ResourcesTest::lookupsNeedTheRightType()
{
    BResources resources;
    QCOMPARE(resources.AddResource('DATA', 1, "a", 1, "name"), B_OK);
    QCOMPARE(resources.AddResource('NONM', 2, "b", 1), B_OK);
    // Preset to 99 to show that a failed lookup writes 0 into size.
    size_t size = 99;
    QCOMPARE(resources.LoadResource('OTHR', "name", &size), nullptr);
    QCOMPARE(size, size_t(0));
    QCOMPARE(resources.LoadResource('OTHR', 1, nullptr), nullptr);
    QVERIFY(!resources.HasResource('DATA', "missing"));
    // A null name is treated as a lookup that finds nothing.
    QVERIFY(!resources.HasResource('DATA', static_cast<const char*>(nullptr)));
    QVERIFY(resources.HasResource('NONM', 2));
    // A resource without a name is found by id only.
    const char* name = "unset";
    QVERIFY(resources.GetResourceInfo('NONM', 2, &name, nullptr));
    QCOMPARE(name, nullptr);
}

void ResourcesTest::indexWalksByType()
{
    BResources resources;
    QCOMPARE(resources.AddResource('AAAA', 1, "x", 1, "one"), B_OK);
    QCOMPARE(resources.AddResource('BBBB', 1, "yy", 2, "two"), B_OK);
    QCOMPARE(resources.AddResource('AAAA', 5, "zzz", 3, "three"), B_OK);

    int32 id = 0;
    const char* name = nullptr;
    size_t length = 0;
    // Index 1 counts only 'AAAA' resources in the order they were added, so it gives the second
    // one: id 5, "three", 3 bytes.
    QVERIFY(resources.GetResourceInfo('AAAA', 1, &id, &name, &length));
    QCOMPARE(id, 5);
    QCOMPARE(QByteArray(name), QByteArray("three"));
    QCOMPARE(length, size_t(3));
    // Only two 'AAAA' resources exist, so index 2 is past the end.
    QVERIFY(!resources.GetResourceInfo('AAAA', 2, &id, &name, &length));

    type_code type = 0;
    // Overall index 1 is the second resource added, whatever its type.
    QVERIFY(resources.GetResourceInfo(1, &type, &id, &name, &length));
    QCOMPARE(type, type_code('BBBB'));
    // Three resources give valid indexes 0 to 2; 3 and -1 both fail.
    QVERIFY(!resources.GetResourceInfo(3, &type, &id, &name, &length));
    QVERIFY(!resources.GetResourceInfo(-1, &type, &id, &name, &length));
    QVERIFY(resources.GetResourceInfo('BBBB', "two", &id, &length));
    QCOMPARE(length, size_t(2));
}

void ResourcesTest::duplicatesAndRemoval()
{
    BResources resources;
    QCOMPARE(resources.AddResource('DATA', 1, "a", 1, "a"), B_OK);
    // The same type and id is rejected even though the name differs.
    QCOMPARE(resources.AddResource('DATA', 1, "b", 1, "b"), B_NAME_IN_USE);
    // Null data with a nonzero size is rejected before anything is stored.
    QCOMPARE(resources.AddResource('DATA', 2, nullptr, 4), B_BAD_VALUE);
    QCOMPARE(resources.RemoveResource('DATA', 1), B_OK);
    QVERIFY(!resources.HasResource('DATA', 1));
    // A second removal of the same id finds nothing.
    QCOMPARE(resources.RemoveResource('DATA', 1), B_ENTRY_NOT_FOUND);
    // After removal, both the id and the name can be used again.
    QCOMPARE(resources.AddResource('DATA', 1, "b", 1, "b"), B_OK);
}

QTEST_GUILESS_MAIN(ResourcesTest)
#include "ResourcesTest.moc"
