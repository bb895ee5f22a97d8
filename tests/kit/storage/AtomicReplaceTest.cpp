// atomic_replace: whole new contents through a temporary file beside the target, links
// followed to the file they name, permissions kept, and nothing left behind on failure.
#include <AtomicReplace.h>
#include <Errors.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::atomic_replace;
using BPrivate::is_temporary_name;
using BPrivate::replace_options;
using BPrivate::replacement_target;

namespace {

// Gives an empty array both when the file is empty and when it cannot be opened, so the tests
// check existence separately where the two cases must be told apart.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first and succeeds only when every byte was written, so a short write counts as
// failure.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Lists hidden entries, so a dot-named temporary left behind would appear. System lists the
// dangling links of the loop test, which the expected lists there rely on. Sorting lets results be
// compared with literal lists whatever order the folder gives. Folders are not listed.
QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// stat follows links, so this reports the mode of the file a link names. The 07777 mask drops the
// file-type bits so the result compares directly with values like 0640; a failed stat gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat status;
    return stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The mode only matters when the target is created: an existing file keeps its own, as the first
// test shows with 0640 kept against the default 0600.
status_t Replace(const QString& path, const QByteArray& bytes, mode_t mode = 0600)
{
    return atomic_replace(path.toStdString(), bytes.constData(), size_t(bytes.size()), mode);
}

} // namespace

// QTest runs each private slot in declaration order, and each slot makes its own temporary folder,
// so no state passes between them.
class AtomicReplaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesTheWholeFileAndKeepsItsPermissions();
    void linksKeepPointingAtTheReplacedFile_data();
    void linksKeepPointingAtTheReplacedFile();
    void loopOfLinksIsRefused();
    void failureLeavesTheTargetAndNoTemporaryFile();
    void longNamesFitTheTemporaryName();
    void optionsKeepNamesLinksAndAttributes();
};

void AtomicReplaceTest::replacesTheWholeFileAndKeepsItsPermissions()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings"));
    // The old content is longer than the new, so a write in place without truncation would leave
    // trailing bytes and the exact "new" read back would fail.
    QVERIFY(WriteAll(path, "a longer old content"));
    QCOMPARE(chmod(path.toLocal8Bit().constData(), 0640), 0);

    QCOMPARE(Replace(path, "new"), status_t(B_OK));
    QCOMPARE(ReadAll(path), QByteArray("new"));
    QCOMPARE(ModeOf(path), mode_t(0640));
    // Only the target name is left, so the temporary was renamed over it and not left beside it.
    QCOMPARE(FilesIn(folder.path()), QStringList { "settings" });

    // A file that did not exist gets the mode asked for.
    const QString fresh = folder.filePath(QStringLiteral("fresh"));
    // Empty content still has to create the file; ReadAll would also give an empty array for a
    // missing file, hence the existence check before it.
    QCOMPARE(Replace(fresh, QByteArray(), 0604), status_t(B_OK));
    QVERIFY(QFileInfo::exists(fresh));
    QCOMPARE(ReadAll(fresh), QByteArray());
    QCOMPARE(ModeOf(fresh), mode_t(0604));
}

void AtomicReplaceTest::linksKeepPointingAtTheReplacedFile_data()
{
    // The links made, each as "name>content", from the path written to the file it names.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("targetExists");

    // "%T" is swapped for the temporary root below, giving an absolute link text; names and
    // relative texts resolve from the root, so "../store/file" from home reaches root/store/file.
    QTest::newRow("relative link") << QStringList { "home/file>../store/file" } << true;
    QTest::newRow("absolute link") << QStringList { "home/file>%T/store/file" } << true;
    // Two hops: home/file leads to root/hop, which leads to root/store/file.
    QTest::newRow("chain of links") << QStringList { "home/file>../hop", "hop>store/file" } << true;
    // A dangling link: the replace must create the file the link names rather than swap out the
    // link.
    QTest::newRow("link to a file not made yet")
        << QStringList { "home/file>../store/file" } << false;
}

void AtomicReplaceTest::linksKeepPointingAtTheReplacedFile()
{
    QFETCH(QStringList, links);
    QFETCH(bool, targetExists);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home"))
        && QDir(root.path()).mkpath(QStringLiteral("store")));
    const QString target = root.filePath(QStringLiteral("store/file"));
    if (targetExists)
        QVERIFY(WriteAll(target, "old"));
    for (const QString& link : links) {
        // "name>content": the first part is the link's name below the root, the second its text.
        const QStringList parts = link.split(QLatin1Char('>'));
        QString content = parts[1];
        content.replace(QStringLiteral("%T"), root.path());
        QCOMPARE(symlink(content.toLocal8Bit().constData(),
                     root.filePath(parts[0]).toLocal8Bit().constData()),
            0);
    }
    const QString path = root.filePath(QStringLiteral("home/file"));

    std::string found;
    // The resolved target is found even when it does not exist yet, as in the last data row.
    QCOMPARE(replacement_target(path.toStdString(), &found), status_t(B_OK));
    // Both sides are made absolute before comparing, so a relative or absolute form of the same
    // path still matches.
    QCOMPARE(QFileInfo(QString::fromStdString(found)).absoluteFilePath(),
        QFileInfo(target).absoluteFilePath());
    QCOMPARE(Replace(path, "new"), status_t(B_OK));

    // The link survives, so the rename went to the folder of the file it names and not over the
    // link.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(ReadAll(target), QByteArray("new"));
    QCOMPARE(ReadAll(path), QByteArray("new"));
    // The temporary was made beside the target in store, and neither folder keeps one afterwards.
    QCOMPARE(FilesIn(root.filePath(QStringLiteral("store"))), QStringList { "file" });
    QCOMPARE(FilesIn(root.filePath(QStringLiteral("home"))), QStringList { "file" });
}

void AtomicReplaceTest::loopOfLinksIsRefused()
{
    QTemporaryDir folder;
    const QString a = folder.filePath(QStringLiteral("a"));
    // a leads to b and b back to a, so following never ends in a file.
    QCOMPARE(symlink("b", a.toLocal8Bit().constData()), 0);
    QCOMPARE(symlink("a", folder.filePath(QStringLiteral("b")).toLocal8Bit().constData()), 0);
    QCOMPARE(Replace(a, "x"), status_t(B_LINK_LIMIT));
    // The refused call creates nothing and leaves both links in place.
    QCOMPARE(FilesIn(folder.path()), (QStringList { "a", "b" }));
    QVERIFY(QFileInfo(a).isSymLink());
}

void AtomicReplaceTest::failureLeavesTheTargetAndNoTemporaryFile()
{
    // A folder stands where the file should be: the rename over it fails.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("taken"));
    // mkpath makes both the folder "taken" and a child inside it, so a rename of a file onto that
    // name cannot succeed.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    QVERIFY(Replace(path, "x") != B_OK);
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    // FilesIn lists only files, so the folder "taken" is not counted; an empty list means no
    // temporary file was left.
    QCOMPARE(FilesIn(folder.path()), QStringList());
}

void AtomicReplaceTest::longNamesFitTheTemporaryName()
{
    QTemporaryDir folder;
    // A leaf of the longest allowed length, so any prefix or suffix added for the temporary name
    // has to be shortened to fit.
    const QString path = folder.filePath(QString(NAME_MAX, QLatin1Char('n')));
    QCOMPARE(Replace(path, "long"), status_t(B_OK));
    QCOMPARE(ReadAll(path), QByteArray("long"));
    QCOMPARE(FilesIn(folder.path()).size(), 1);
    // The prefix built from such a name leaves room for six more characters within NAME_MAX.
    QVERIFY(BPrivate::temporary_name_prefix(std::string(NAME_MAX, 'n')).size() + 6 <= NAME_MAX);
}

// Writing without replacing, replacing a link instead of writing through it, the umask,
// and the step before the rename.
void AtomicReplaceTest::optionsKeepNamesLinksAndAttributes()
{
    QTemporaryDir folder;
    const QString taken = folder.filePath(QStringLiteral("taken"));
    const QString link = folder.filePath(QStringLiteral("link"));
    const QString outside = folder.filePath(QStringLiteral("outside"));
    QVERIFY(WriteAll(taken, "old"));
    // The link names a file that does not exist, so writing through it would create "outside".
    QCOMPARE(symlink("outside", link.toLocal8Bit().constData()), 0);
    auto write = [](const QString& path, const replace_options& options) {
        return atomic_replace(path.toStdString(), "new", 3, options);
    };

    // With replace off an existing name is refused with B_FILE_EXISTS and only a new name is
    // written.
    replace_options keep;
    keep.replace = false;
    // A file, and a link even to nothing, keep their name.
    QCOMPARE(write(taken, keep), status_t(B_FILE_EXISTS));
    // A dangling link counts as taken, and the check below shows nothing was created through it.
    QCOMPARE(write(link, keep), status_t(B_FILE_EXISTS));
    QCOMPARE(ReadAll(taken), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(outside));
    const QString fresh = folder.filePath(QStringLiteral("fresh"));
    QCOMPARE(write(fresh, keep), status_t(B_OK));
    QCOMPARE(ReadAll(fresh), QByteArray("new"));

    // Not following: the link itself gives way to the file.
    replace_options own;
    // With followLinks off the link itself is replaced by a plain file.
    own.followLinks = false;
    own.mode = 0666;
    const mode_t mask = umask(027);
    QCOMPARE(write(link, own), status_t(B_OK));
    umask(mask);
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(link), QByteArray("new"));
    QCOMPARE(ModeOf(link), mode_t(0640));
    QVERIFY(!QFileInfo::exists(outside));

    // The step before the rename sees the written file under its temporary name; its
    // failure leaves the target alone and no temporary behind.
    replace_options checked;
    std::string seen;
    // prepare gets the temporary path and an open descriptor before the rename. pread at offset 0
    // reads without moving the descriptor's position. It returns B_ERROR exactly when the three
    // written bytes are already there, so the failure also shows the data was written first. The
    // zeroed fourth byte ends the string.
    checked.prepare = [&](const std::string& temporary, int descriptor) {
        seen = temporary;
        char bytes[4] = {};
        return pread(descriptor, bytes, 3, 0) == 3 && std::string(bytes) == "new" ? B_ERROR : B_OK;
    };
    // The error from prepare is returned as is, and the rename does not happen.
    QCOMPARE(write(taken, checked), status_t(B_ERROR));
    QCOMPARE(ReadAll(taken), QByteArray("old"));
    // Takes the name after the last slash; with no slash, npos + 1 wraps to 0 and the whole string
    // is kept.
    const std::string leaf = seen.substr(seen.rfind('/') + 1);
    QVERIFY(is_temporary_name(leaf));
    QVERIFY(!is_temporary_name("taken"));
    QVERIFY(!is_temporary_name(".taken.tmp-"));
    // Exactly the three names made above remain: no temporary, and no "outside".
    QCOMPARE(FilesIn(folder.path()), (QStringList { "fresh", "link", "taken" }));
}

QTEST_APPLESS_MAIN(AtomicReplaceTest)
#include "AtomicReplaceTest.moc"
