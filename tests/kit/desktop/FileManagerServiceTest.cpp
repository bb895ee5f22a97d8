// The file manager's delete request: the file goes to the desktop's trash with a record
// that the desktop's file manager can restore it from, and the sender gets its reply.

#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The request a program sends to have the file manager delete the entry at path.
BMessage DeleteRequest(const QString& path)
{
    // Specifiers are added innermost first, and the last one added is resolved first, so the
    // service meets Window 1, then Poses, then the entry. The lookup's status is ignored, so a
    // request is built even for a path that was never created; the "missing file" row below relies
    // on this.
    entry_ref ref;
    get_ref_for_path(path.toUtf8().constData(), &ref);
    BMessage request(B_DELETE_PROPERTY);
    BMessage entry('sref');
    entry.AddRef("refs", &ref);
    entry.AddString("property", "Entry");
    request.AddSpecifier(&entry);
    request.AddSpecifier("Poses");
    request.AddSpecifier("Window", 1);
    return request;
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // True only if the file opened and every byte was written; WriteOnly truncates an existing
    // file, so rewriting a path replaces its content.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so comparing it with expected content
    // fails instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record's lines by key, after checking its group header.
QMap<QString, QString> ReadRecord(const QString& path)
{
    QMap<QString, QString> keys;
    // Empty lines are skipped, so a trailing newline adds no entry.
    const QStringList lines = QString::fromUtf8(ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
    // Without the header the map stays empty, so every value() lookup gives an empty string and
    // the callers' comparisons fail.
    if (lines.isEmpty() || lines.first() != QStringLiteral("[Trash Info]"))
        return keys;
    for (const QString& line : lines.mid(1))
        keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return keys;
}

QString Escaped(const QString& path)
{
    // Slashes stay literal and other reserved characters are percent-encoded, so "Retro Den #1 %ü"
    // becomes "Retro%20Den%20%231%20%25%C3%BC", with ü as its two UTF-8 bytes.
    return QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
}

} // namespace

class FileManagerServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.kit-file-manager-test");
        // Every kit program finds the service under the file manager's signature.
        QVERIFY(Messenger().IsValid());
        // The checks look in this folder: files/ holds the content and info/ holds one .trashinfo
        // record per trashed entry.
        fTrash = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash"));
    }

    void deleteMovesTheFileToTheHomeTrash()
    {
        // Made under the home folder, unlike the /dev/shm case, so the file is expected in the
        // home trash at fTrash.
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("Trackers-XXXXXX")));
        // A space, '#', '%' and a non-ASCII letter make the record's Path differ from the plain
        // path unless it is encoded.
        const QString name = QStringLiteral("Retro Den #1 %ü");
        const QString path = folder.filePath(name);
        QVERIFY(WriteFile(path, "tracker"));

        BMessage request = DeleteRequest(path);
        BMessage reply;
        // Set one second early because DeletionDate has whole seconds only; with the upper bound
        // below, a truncated stamp still falls inside the window.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // Both timeouts are in microseconds: five seconds to deliver and five seconds to wait for
        // the reply.
        QCOMPARE(Messenger().SendMessage(&request, &reply, 5000000, 5000000), B_OK);
        QCOMPARE(reply.what, uint32(B_REPLY));
        QCOMPARE(reply.FindInt32("error"), B_OK);

        QVERIFY(!QFile::exists(path));
        // The trashed copy is expected under the original name and with the original content.
        QCOMPARE(ReadFile(fTrash + QStringLiteral("/files/") + name), QByteArray("tracker"));
        const auto record
            = ReadRecord(fTrash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        QCOMPARE(record.value(QStringLiteral("Path")), Escaped(QFileInfo(path).absoluteFilePath()));
        // The format carries no time zone, so the stamp is read as local time and compared with
        // local times.
        const QDateTime deleted = QDateTime::fromString(
            record.value(QStringLiteral("DeletionDate")), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        QVERIFY(deleted.isValid());
        QVERIFY(deleted >= before);
        QVERIFY(deleted <= QDateTime::currentDateTime().addSecs(1));
    }

    // Two files with one name cannot both keep that name in the trash's files folder.
    void sameNameTwiceGetsAUniqueName()
    {
        QTemporaryDir first(QDir::home().filePath(QStringLiteral("first-XXXXXX")));
        QTemporaryDir second(QDir::home().filePath(QStringLiteral("second-XXXXXX")));
        const QString name = QStringLiteral("Hotline.trk");
        QVERIFY(WriteFile(first.filePath(name), "one"));
        QVERIFY(WriteFile(second.filePath(name), "two"));

        for (const QString& path : { first.filePath(name), second.filePath(name) }) {
            BMessage request = DeleteRequest(path);
            BMessage reply;
            QCOMPARE(Messenger().SendMessage(&request, &reply), B_OK);
            QCOMPARE(reply.FindInt32("error"), B_OK);
            QVERIFY(!QFile::exists(path));
        }

        // Each trashed file keeps its content beside a record naming where it came from.
        QMap<QByteArray, QString> origins;
        // The pattern matches the kept name and any altered form that begins with it. The exact
        // count needs a trash with no earlier Hotline entries.
        const QStringList trashed = QDir(fTrash + QStringLiteral("/files"))
                                        .entryList({ QStringLiteral("Hotline*") }, QDir::Files);
        QCOMPARE(trashed.size(), 2);
        for (const QString& entry : trashed) {
            const auto record = ReadRecord(
                fTrash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo"));
            // Keyed by content, so the check does not depend on which copy kept the plain name.
            origins.insert(ReadFile(fTrash + QStringLiteral("/files/") + entry),
                record.value(QStringLiteral("Path")));
        }
        QCOMPARE(origins.value("one"), Escaped(QFileInfo(first.filePath(name)).absoluteFilePath()));
        QCOMPARE(
            origins.value("two"), Escaped(QFileInfo(second.filePath(name)).absoluteFilePath()));
    }

    // A 255-character name leaves no room for the ".trashinfo" suffix, and a second deletion needs
    // a unique name as well.
    void longestNamesStillFitTheirRecord()
    {
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("long-XXXXXX")));
        const QString name = QString(255, u'n');
        for (const QByteArray& content : { QByteArray("one"), QByteArray("two") }) {
            // The path can be reused because the first deletion moved the file away.
            QVERIFY(WriteFile(folder.filePath(name), content));
            BMessage request = DeleteRequest(folder.filePath(name));
            BMessage reply;
            QCOMPARE(Messenger().SendMessage(&request, &reply), B_OK);
            QCOMPARE(reply.FindInt32("error"), B_OK);
            QVERIFY(!QFile::exists(folder.filePath(name)));
        }
        const QStringList records = QDir(fTrash + QStringLiteral("/info"))
                                        .entryList({ QStringLiteral("nnn*") }, QDir::Files);
        QCOMPARE(records.size(), 2);
        for (const QString& record : records) {
            // Each record name, suffix included, must stay within 255 characters, while its Path
            // still holds the full original name.
            QVERIFY(record.size() <= 255);
            QCOMPARE(ReadRecord(fTrash + QStringLiteral("/info/") + record)
                         .value(QStringLiteral("Path")),
                Escaped(QFileInfo(folder.filePath(name)).absoluteFilePath()));
        }
    }

    void otherVolumesUseTheirOwnTrash()
    {
        // A file on another device than the home trash goes to its volume's trash, with a
        // path relative to the volume's top folder.
        struct stat shared { };
        struct stat home { };
        // Skipped when /dev/shm is missing, not writable, or on the same device as XDG_DATA_HOME,
        // since the volume trash would not be used then.
        if (stat("/dev/shm", &shared) != 0 || access("/dev/shm", W_OK) != 0
            || stat(qgetenv("XDG_DATA_HOME").constData(), &home) != 0
            || shared.st_dev == home.st_dev) {
            QSKIP("needs /dev/shm on a device of its own");
        }
        QTemporaryDir folder(QStringLiteral("/dev/shm/kit-trash-XXXXXX"));
        const QString name = QStringLiteral("Tracker");
        QVERIFY(WriteFile(folder.filePath(name), "shm"));
        BMessage request = DeleteRequest(folder.filePath(name));
        BMessage reply;
        QCOMPARE(Messenger().SendMessage(&request, &reply), B_OK);
        // The volume trash is expected at the top of /dev/shm with the user id in its name. Its
        // records give paths relative to that top, for example "kit-trash-XXXXXX/Tracker" with the
        // temporary folder's real suffix.
        const QString trash = QStringLiteral("/dev/shm/.Trash-%1").arg(getuid());
        const QString folderName = QFileInfo(folder.path()).fileName();
        // Whatever the reply, leave the shared folder as it was found.
        QString trashedName;
        // The trashed name is not known in advance, so every record is read and matched by its
        // Path.
        const QStringList records = QDir(trash + QStringLiteral("/info")).entryList(QDir::Files);
        for (const QString& record : records) {
            const QString recordPath = trash + QStringLiteral("/info/") + record;
            if (ReadRecord(recordPath).value(QStringLiteral("Path"))
                == folderName + QStringLiteral("/") + name) {
                // Dropping the suffix from the record's name gives the name of the content file
                // beside it.
                trashedName = record.chopped(int(strlen(".trashinfo")));
                QCOMPARE(
                    ReadFile(trash + QStringLiteral("/files/") + trashedName), QByteArray("shm"));
                QFile::remove(recordPath);
                QFile::remove(trash + QStringLiteral("/files/") + trashedName);
            }
        }
        // rmdir removes only empty folders, so entries that other programs left in the shared
        // trash remain.
        QDir().rmdir(trash + QStringLiteral("/files"));
        QDir().rmdir(trash + QStringLiteral("/info"));
        QDir().rmdir(trash);
        // These checks come after the cleanup because a failed check returns from the test at
        // once.
        QCOMPARE(reply.FindInt32("error"), B_OK);
        QVERIFY(!trashedName.isEmpty());
        QVERIFY(!QFile::exists(folder.filePath(name)));
    }

    // form picks the request: 0 has no specifiers, 1 has the entry and Poses but no Window, and 2
    // is a full request for a file that was never made.
    void refusedRequestsLeaveTheFile_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<uint32>("answer");
        QTest::addColumn<int>("error");
        QTest::newRow("no specifiers")
            << 0 << uint32(B_MESSAGE_NOT_UNDERSTOOD) << int(B_BAD_SCRIPT_SYNTAX);
        QTest::newRow("no window")
            << 1 << uint32(B_MESSAGE_NOT_UNDERSTOOD) << int(B_BAD_SCRIPT_SYNTAX);
        QTest::newRow("missing file") << 2 << uint32(B_REPLY) << int(B_ENTRY_NOT_FOUND);
    }

    void refusedRequestsLeaveTheFile()
    {
        QFETCH(int, form);
        QFETCH(uint32, answer);
        QFETCH(int, error);
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("keep-XXXXXX")));
        const QString path = folder.filePath(QStringLiteral("Tracker"));
        QVERIFY(WriteFile(path, "stays"));

        // Form 0 sends this bare request unchanged.
        BMessage request(B_DELETE_PROPERTY);
        if (form == 1) {
            entry_ref ref;
            get_ref_for_path(path.toUtf8().constData(), &ref);
            BMessage entry('sref');
            entry.AddRef("refs", &ref);
            request.AddSpecifier(&entry);
            request.AddSpecifier("Poses");
        } else if (form == 2) {
            // The kept file sits beside the missing one, so the check below shows the refusal
            // touched nothing else.
            request = DeleteRequest(folder.filePath(QStringLiteral("Gone")));
        }
        BMessage reply;
        QCOMPARE(Messenger().SendMessage(&request, &reply), B_OK);
        QCOMPARE(reply.what, answer);
        QCOMPARE(reply.FindInt32("error"), error);
        // In every row the existing file must still hold its content.
        QCOMPARE(ReadFile(path), QByteArray("stays"));
    }

private:
    // Built anew on each call from the file manager's signature, so nothing is cached between
    // requests.
    static BMessenger Messenger() { return BMessenger("application/x-vnd.Be-TRAK"); }

    BApplication* fApp = nullptr;
    QString fTrash;
};

QTEST_MAIN(FileManagerServiceTest)
#include "FileManagerServiceTest.moc"
