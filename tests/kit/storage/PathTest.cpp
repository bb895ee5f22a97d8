// BPath: building, folding and resolving paths; leaf and parent.
#include <Path.h>

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Each slot builds its own paths; only the normalising slots touch the file system.
class PathTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldsPathsAsText_data();
    void foldsPathsAsText();
    void rejectsUnusablePaths_data();
    void rejectsUnusablePaths();
    void givesLeafAndParent();
    void appendsRelativePaths();
    void normalizeResolvesLinksInTheFolderPart();
    void normalizeNeedsAnExistingFolder();
};

// These rows fold paths as text alone, so none of the folders need exist.
void PathTest::foldsPathsAsText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "/a/b" << QString() << "/a/b";
    QTest::newRow("trailing slash") << "/a/b/" << QString() << "/a/b";
    QTest::newRow("double slashes") << "//a///b" << QString() << "/a/b";
    QTest::newRow("dot") << "/a/./b/." << QString() << "/a/b";
    QTest::newRow("dot dot") << "/a/b/../c" << QString() << "/a/c";
    // A ".." at the root stays at the root instead of failing.
    QTest::newRow("dot dot above root") << "/../a" << QString() << "/a";
    QTest::newRow("root") << "/" << QString() << "/";
    // A leaf may hold several components and is joined with a single slash.
    QTest::newRow("leaf") << "/a"
                          << "b/c"
                          << "/a/b/c";
    // An empty leaf, unlike a null one, is still appended but adds nothing.
    QTest::newRow("empty leaf") << "/a"
                                << ""
                                << "/a";
    QTest::newRow("leaf with dot dot") << "/a/b"
                                       << "../c"
                                       << "/a/c";
}

void PathTest::foldsPathsAsText()
{
    QFETCH(QString, path);
    QFETCH(QString, leaf);
    QFETCH(QString, expected);

    QByteArray pathBytes = path.toUtf8();
    QByteArray leafBytes = leaf.toUtf8();
    // A null QString becomes a null leaf, while the "" row passes an empty string, so both
    // constructor paths are covered.
    BPath result(pathBytes.constData(), leaf.isNull() ? nullptr : leafBytes.constData());
    QCOMPARE(result.InitCheck(), B_OK);
    QCOMPARE(QString::fromUtf8(result.Path()), expected);
}

void PathTest::rejectsUnusablePaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("leaf");
    QTest::addColumn<int>("status");

    QTest::newRow("empty") << QByteArray("") << QByteArray() << int(B_BAD_VALUE);
    QTest::newRow("absolute leaf") << QByteArray("/a") << QByteArray("/b") << int(B_BAD_VALUE);
    // A single name of B_FILE_NAME_LENGTH bytes is already too long.
    QTest::newRow("component too long") << QByteArray("/a/" + QByteArray(B_FILE_NAME_LENGTH, 'x'))
                                        << QByteArray() << int(B_NAME_TOO_LONG);
    // Every component is a short "abc", so only the total length can trip the limit.
    QTest::newRow("path too long") << QByteArray(B_PATH_NAME_LENGTH / 4, 'x').replace("x", "/abc")
                                   << QByteArray() << int(B_NAME_TOO_LONG);
}

void PathTest::rejectsUnusablePaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, leaf);
    QFETCH(int, status);

    BPath result(path.constData(), leaf.isNull() ? nullptr : leaf.constData());
    QCOMPARE(result.InitCheck(), status);
    // A path that failed to initialise returns null from both Path and Leaf.
    QVERIFY(result.Path() == nullptr);
    QVERIFY(result.Leaf() == nullptr);

    // The cast selects the const char* constructor for the null argument.
    BPath none(static_cast<const char*>(nullptr));
    QCOMPARE(none.InitCheck(), B_BAD_VALUE);
}

void PathTest::givesLeafAndParent()
{
    BPath path("/boot/home/Trackers");
    QCOMPARE(path.Leaf(), "Trackers");

    BPath parent;
    QCOMPARE(path.GetParent(&parent), B_OK);
    QCOMPARE(parent.Path(), "/boot/home");
    QCOMPARE(parent.Leaf(), "home");

    BPath root("/");
    // The root's leaf is an empty string, not null, and the root has no parent.
    QCOMPARE(root.Leaf(), "");
    QCOMPARE(root.GetParent(&parent), B_ENTRY_NOT_FOUND);

    BPath top("/boot");
    // The parent of a top-level folder is "/", not an empty path.
    QCOMPARE(top.GetParent(&parent), B_OK);
    QCOMPARE(parent.Path(), "/");

    BPath empty;
    // A default-constructed BPath reports B_NO_INIT from GetParent.
    QCOMPARE(empty.GetParent(&parent), B_NO_INIT);
}

void PathTest::appendsRelativePaths()
{
    BPath path("/opt/app");
    QCOMPARE(path.Append("Trackers"), B_OK);
    QCOMPARE(path.Path(), "/opt/app/Trackers");
    QVERIFY(path == "/opt/app/Trackers");
    QVERIFY(path == BPath("/opt/app", "Trackers"));

    // A failed Append puts the path itself into the error state.
    QCOMPARE(path.Append("/etc"), B_BAD_VALUE);
    QCOMPARE(path.InitCheck(), B_BAD_VALUE);

    BPath unset;
    QCOMPARE(unset.Append("x"), B_NO_INIT);
}

void PathTest::normalizeResolvesLinksInTheFolderPart()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    std::string base = temp.path().toStdString();
    std::string real = base + "/real";
    QVERIFY(mkdir(real.c_str(), 0755) == 0);
    QVERIFY(symlink(real.c_str(), (base + "/link").c_str()) == 0);
    // The leaf link points nowhere; since normalising keeps the leaf, that does not matter.
    QVERIFY(symlink("elsewhere", (real + "/leaflink").c_str()) == 0);

    // The temporary folder may itself lie behind a link, so expected results are built from its
    // resolved form; realpath allocates the result, hence the free.
    char* resolvedBase = realpath(base.c_str(), nullptr);
    std::string canonicalBase(resolvedBase);
    free(resolvedBase);
    std::string canonical = canonicalBase + "/real";

    // Without asking the file system, links stay as written.
    BPath text((base + "/link/leaflink").c_str());
    QCOMPARE(text.Path(), (base + "/link/leaflink").c_str());

    BPath resolved((base + "/link/leaflink").c_str(), nullptr, true);
    QCOMPARE(resolved.InitCheck(), B_OK);
    // The folder's link is resolved; the leaf, itself a link, is kept.
    QCOMPARE(resolved.Path(), (canonical + "/leaflink").c_str());

    // The link is resolved before ".." is applied, so the result is the resolved base folder.
    BPath parent((base + "/link/..").c_str(), nullptr, true);
    QCOMPARE(parent.InitCheck(), B_OK);
    QCOMPARE(parent.Path(), canonicalBase.c_str());
}

void PathTest::normalizeNeedsAnExistingFolder()
{
    // Normalising asks the file system, so a missing folder fails with B_ENTRY_NOT_FOUND.
    BPath path("/no/such/folder/file", nullptr, true);
    QCOMPARE(path.InitCheck(), B_ENTRY_NOT_FOUND);

    // Without normalising, the path need not exist.
    BPath plain("/no/such/folder/file");
    QCOMPARE(plain.InitCheck(), B_OK);
}

QTEST_APPLESS_MAIN(PathTest)
#include "PathTest.moc"
