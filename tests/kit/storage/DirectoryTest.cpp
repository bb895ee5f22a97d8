// BEntry, entry_ref and BDirectory: entries with and without following links, refs that
// turn back into paths, and walking a folder.
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Qt makes one object for all slots, so fTemp is shared. init runs before each test function and
// each data row, making a fresh caseN folder so one test's renames and removals never reach
// another.
class DirectoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void entryFollowsLinksOnlyWhenAsked();
    void refTurnsBackIntoThePath();
    void entryRenamesMovesAndRemoves();
    void walksEachEntryOnce_data();
    void walksEachEntryOnce();
    void createsAndFindsEntries();

private:
    // Joins a name below the current case folder; the name may contain slashes or "..".
    std::string Path(const char* name) const { return fBase + "/" + name; }

    QTemporaryDir fTemp;
    std::string fBase;
    int fCase = 0;
};

void DirectoryTest::init()
{
    QVERIFY(fTemp.isValid());
    // Resolves any links in the temporary path, so literal comparisons with paths the kit returns
    // are made against a link-free base. realpath allocates the result, freed two lines on.
    char* resolved = realpath(fTemp.path().toUtf8().constData(), nullptr);
    // Each call takes the next number, giving case0, case1 and so on below the one temporary
    // folder.
    fBase = std::string(resolved) + "/case" + std::to_string(fCase++);
    free(resolved);
    // A folder with a file, a sub-folder, a link to each and a dangling link.
    QVERIFY(mkdir(fBase.c_str(), 0755) == 0);
    // Creates an empty file A, closed when the BFile leaves the scope.
    BFile file(Path("A").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    QCOMPARE(file.InitCheck(), B_OK);
    QVERIFY(mkdir(Path("sub").c_str(), 0755) == 0);
    QVERIFY(symlink("A", Path("linkA").c_str()) == 0);
    QVERIFY(symlink("sub", Path("linkSub").c_str()) == 0);
    QVERIFY(symlink("missing", Path("broken").c_str()) == 0);
}

void DirectoryTest::entryFollowsLinksOnlyWhenAsked()
{
    BEntry link(Path("linkA").c_str());
    QCOMPARE(link.InitCheck(), B_OK);
    QVERIFY(link.IsSymLink());
    char name[B_FILE_NAME_LENGTH];
    QCOMPARE(link.GetName(name), B_OK);
    QCOMPARE(name, "linkA");

    // The second argument asks to follow the link, so the entry names A itself.
    BEntry target(Path("linkA").c_str(), true);
    QVERIFY(target.IsFile());
    QCOMPARE(target.GetName(name), B_OK);
    QCOMPARE(name, "A");

    BEntry broken(Path("broken").c_str(), true);
    // Following a dangling link fails at construction.
    QCOMPARE(broken.InitCheck(), B_ENTRY_NOT_FOUND);

    // An entry that does not exist is still a valid location; its folder must exist.
    BEntry missing(Path("nothing").c_str());
    QCOMPARE(missing.InitCheck(), B_OK);
    QVERIFY(!missing.Exists());
    // The missing parent folder is what fails here, unlike "nothing" above.
    BEntry orphan(Path("none/nothing").c_str());
    QCOMPARE(orphan.InitCheck(), B_ENTRY_NOT_FOUND);

    BEntry parent;
    QCOMPARE(link.GetParent(&parent), B_OK);
    BPath parentPath;
    QCOMPARE(parent.GetPath(&parentPath), B_OK);
    QCOMPARE(parentPath.Path(), fBase.c_str());
}

void DirectoryTest::refTurnsBackIntoThePath()
{
    entry_ref ref;
    // The ".." is resolved, so the ref names A in the base folder and the path comes back without
    // sub.
    QCOMPARE(get_ref_for_path(Path("sub/../A").c_str(), &ref), B_OK);
    QCOMPARE(ref.name, "A");
    BPath path(&ref);
    QCOMPARE(path.InitCheck(), B_OK);
    QCOMPARE(path.Path(), Path("A").c_str());

    // A copy is equal and survives the original.
    entry_ref* original = new entry_ref(ref);
    entry_ref copy(*original);
    delete original;
    QVERIFY(copy == ref);
    copy.set_name("B");
    QVERIFY(copy != ref);

    // Refs made from an entry name the entry, a link included, and open what they name.
    BEntry link(Path("linkA").c_str());
    entry_ref linkRef;
    QCOMPARE(link.GetRef(&linkRef), B_OK);
    // A ref from a link entry names the link, so the entry rebuilt from it equals the link entry.
    BEntry again(&linkRef);
    QVERIFY(again == link);
    // Opening a file from that ref succeeds, so BFile follows the link to A.
    BFile file(&linkRef, B_READ_ONLY);
    QCOMPARE(file.InitCheck(), B_OK);

    // A ref whose folder this process never saw is found by searching.
    struct stat info;
    QCOMPARE(stat(Path("sub").c_str(), &info), 0);
    // Built only from device and inode numbers plus a name that need not exist; the path is found
    // without any earlier lookup of sub.
    entry_ref unseen(static_cast<int32>(info.st_dev), static_cast<int64>(info.st_ino), "x");
    BPath found(&unseen);
    QCOMPARE(found.InitCheck(), B_OK);
    QCOMPARE(found.Path(), Path("sub/x").c_str());

    // A default ref has no name, which is refused with B_BAD_VALUE.
    entry_ref nameless;
    BPath none(&nameless);
    QCOMPARE(none.InitCheck(), B_BAD_VALUE);
}

void DirectoryTest::entryRenamesMovesAndRemoves()
{
    BEntry entry(Path("A").c_str());
    // A rename onto a taken name fails and leaves A in place.
    QCOMPARE(entry.Rename("linkA"), B_FILE_EXISTS);
    QCOMPARE(entry.Rename("B"), B_OK);
    QVERIFY(entry.Exists());
    BPath path;
    QCOMPARE(entry.GetPath(&path), B_OK);
    QCOMPARE(path.Path(), Path("B").c_str());

    BDirectory sub(Path("sub").c_str());
    // The move keeps the name B, and the same entry object follows the file.
    QCOMPARE(entry.MoveTo(&sub), B_OK);
    QCOMPARE(entry.GetPath(&path), B_OK);
    QCOMPARE(path.Path(), Path("sub/B").c_str());

    QCOMPARE(entry.Remove(), B_OK);
    QVERIFY(!entry.Exists());
    // After Remove the entry stays initialised; only the file is gone.
    QCOMPARE(entry.InitCheck(), B_OK);
}

void DirectoryTest::walksEachEntryOnce_data()
{
    QTest::addColumn<bool>("traverse");
    QTest::addColumn<QStringList>("expected");

    // Each entry as "name:kind"; following links turns them into their targets and passes
    // over the dangling one.
    QTest::newRow("links as links")
        << false
        << QStringList { "A:file", "sub:dir", "linkA:link", "linkSub:link", "broken:link" };
    // Only four rows: linkA and linkSub report their targets' names and kinds, and the dangling
    // link is passed over.
    QTest::newRow("links followed")
        << true << QStringList { "A:file", "sub:dir", "A:file", "sub:dir" };
}

void DirectoryTest::walksEachEntryOnce()
{
    QFETCH(bool, traverse);
    QFETCH(QStringList, expected);

    BDirectory directory(fBase.c_str());
    QCOMPARE(directory.InitCheck(), B_OK);
    // Five entries: the dangling link counts, and "." and ".." do not.
    QCOMPARE(directory.CountEntries(), int32(5));

    // The second round after Rewind must give the same list, so rewinding starts the walk over.
    for (int round = 0; round < 2; round++) {
        QStringList seen;
        BEntry entry;
        status_t status;
        // The guard stops an endless walk after 20 entries; status is then still B_OK and the
        // check after the loop fails.
        int guard = 0;
        while ((status = directory.GetNextEntry(&entry, traverse)) == B_OK && guard++ < 20) {
            char name[B_FILE_NAME_LENGTH];
            QCOMPARE(entry.GetName(name), B_OK);
            const char* kind = entry.IsSymLink() ? "link" : (entry.IsDirectory() ? "dir" : "file");
            seen << QString::fromUtf8(name) + ":" + QString::fromUtf8(kind);
        }
        // The end of the walk is reported as B_ENTRY_NOT_FOUND.
        QCOMPARE(status, B_ENTRY_NOT_FOUND);
        // Both lists are sorted, since a folder gives its entries in no fixed order.
        seen.sort();
        QStringList wanted = expected;
        wanted.sort();
        QCOMPARE(seen, wanted);
        QCOMPARE(directory.Rewind(), B_OK);
    }

    entry_ref ref;
    int refs = 0;
    // Runs after the last Rewind, so it walks from the start; refs do not follow links, so all
    // five entries, the dangling one included, are counted.
    while (directory.GetNextRef(&ref) == B_OK && refs < 20)
        refs++;
    QCOMPARE(refs, 5);
}

void DirectoryTest::createsAndFindsEntries()
{
    BDirectory directory(Path("linkSub").c_str());
    QCOMPARE(directory.InitCheck(), B_OK);
    BDirectory notFolder(Path("A").c_str());
    QCOMPARE(notFolder.InitCheck(), B_NOT_A_DIRECTORY);

    BFile file;
    QCOMPARE(directory.CreateFile("new", &file), B_OK);
    QVERIFY(file.IsWritable());
    // With the third argument true, an existing name is refused with B_FILE_EXISTS.
    QCOMPARE(directory.CreateFile("new", nullptr, true), B_FILE_EXISTS);
    BDirectory inner;
    QCOMPARE(directory.CreateDirectory("inner", &inner), B_OK);
    QCOMPARE(directory.CreateDirectory("inner", nullptr), B_FILE_EXISTS);

    // The node kind narrows the match: "new" is found as a file but not as a folder.
    QVERIFY(directory.Contains("new", B_FILE_NODE));
    QVERIFY(!directory.Contains("new", B_DIRECTORY_NODE));
    QVERIFY(directory.Contains("inner"));
    // Absolute paths are matched by location: sub/new lies inside, A lies beside sub and is not
    // contained.
    QVERIFY(directory.Contains(Path("sub/new").c_str()));
    QVERIFY(!directory.Contains(Path("A").c_str()));

    BEntry found;
    QCOMPARE(directory.FindEntry("new", &found), B_OK);
    QCOMPARE(directory.FindEntry("absent", &found), B_ENTRY_NOT_FOUND);

    BEntry self;
    // The directory opened through linkSub reports the real folder sub, not the link.
    QCOMPARE(directory.GetEntry(&self), B_OK);
    BPath path(&self);
    QCOMPARE(path.Path(), Path("sub").c_str());
}

QTEST_APPLESS_MAIN(DirectoryTest)
#include "DirectoryTest.moc"
