// `cmake --install` into a private prefix: Quillmere's program folder with its trackers and
// an empty Bookmarks folder, the command that leads to it, the desktop entry naming the
// installed executable, the icons and the bookmark file type.

#include <Message.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// A minute, for both cmake --install and desktop-file-validate, which run as separate processes.
constexpr int kTimeout = 60000;

// A missing or unreadable file reads as empty, so the checks on its contents fail instead of the
// test stopping on an error.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The prefix has a space in its name, so the installed paths, and the Exec line of the
        // desktop entry that must quote them, are tested with one.
        fPrefix = qEnvironmentVariable("KIT_TEST_ROOT") + QStringLiteral("/prefix dir");
        QProcess install;
        // Installs the build tree named by KIT_BUILD_ROOT; on a non-zero exit the tool's error
        // output is shown as the failure message.
        install.start(QStringLiteral("cmake"),
            { QStringLiteral("--install"), QStringLiteral(KIT_BUILD_ROOT),
                QStringLiteral("--prefix"), fPrefix });
        QVERIFY(install.waitForFinished(kTimeout));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void programFolderKeepsItsLayout()
    {
        const QString folder = fPrefix + QStringLiteral("/lib/Quillmere");
        QVERIFY(QFileInfo(folder + QStringLiteral("/Quillmere")).isExecutable());
        const QDir bookmarks(folder + QStringLiteral("/Bookmarks"));
        QVERIFY(bookmarks.exists());
        // The Bookmarks folder must be installed even though nothing is put in it.
        QVERIFY(bookmarks.isEmpty());

        const QDir trackers(folder + QStringLiteral("/Trackers"));
        const QStringList names = trackers.entryList(QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            const QByteArray data = ReadAll(trackers.filePath(name));
            BMessage entry;
            // Each tracker file must unflatten as a message with code 0 and exactly one field, a
            // non-empty address string; the file's name is shown when the address check fails.
            QCOMPARE(entry.Unflatten(data.constData(), data.size()), B_OK);
            QCOMPARE(entry.what, uint32(0));
            QCOMPARE(entry.CountNames(B_ANY_TYPE), int32(1));
            const char* address = entry.FindString("address");
            QVERIFY2(address != nullptr && *address != '\0', qPrintable(name));
        }

        // The command is a link; the program finds its folder through the real file.
        const QFileInfo command(fPrefix + QStringLiteral("/bin/quillmere"));
        // canonicalFilePath follows the link, so the command and the program in its folder must
        // come down to the same file.
        QVERIFY(command.isSymLink());
        QCOMPARE(command.canonicalFilePath(),
            QFileInfo(folder + QStringLiteral("/Quillmere")).canonicalFilePath());
    }

    void desktopFindsTheProgramAndTheBookmarkType()
    {
        const QString entry = fPrefix + QStringLiteral("/share/applications/quillmere.desktop");
        const QByteArray text = ReadAll(entry);
        // The Exec line must quote the full installed path; the newlines on both sides make the
        // match a whole line, not part of a longer one.
        QVERIFY(text.contains("\nExec=\"" + fPrefix.toUtf8() + "/lib/Quillmere/Quillmere\"\n"));
        QVERIFY(text.contains("\nIcon=quillmere\n"));
        QProcess validate;
        // desktop-file-validate must accept the entry; its output is shown when it does not.
        validate.start(QStringLiteral("desktop-file-validate"), { entry });
        QVERIFY(validate.waitForFinished(kTimeout));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        for (const char* size : { "16x16", "32x32", "64x64", "128x128" }) {
            const QString png = fPrefix + QStringLiteral("/share/icons/hicolor/")
                + QString::fromLatin1(size) + QStringLiteral("/apps/quillmere.png");
            // Each size is checked only for the PNG signature at the start of the file.
            QVERIFY2(ReadAll(png).startsWith("\x89PNG"), qPrintable(png));
        }
        // Installed straight into the prefix, the type database there knows the type.
        QVERIFY(ReadAll(fPrefix + QStringLiteral("/share/mime/types"))
                    .contains("text/hotline-bookmarks\n"));
    }

private:
    // Set once in initTestCase, used by every test after it.
    QString fPrefix;
};

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
