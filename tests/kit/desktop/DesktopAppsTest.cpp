// The desktop's applications: "Open With" candidates for a type from the .desktop files in
// the user's data folder, finding an application's file by its signature, and launching it
// with files.

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <MimeType.h>
#include <Path.h>
#include <Roster.h>

#include "DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>

namespace {

// Milliseconds that the launch test waits for the script to leave its output file.
constexpr int kTimeout = 5000;

// A short write counts as a failure, so a true result means the whole content is on disk; opening
// write-only also empties any file already at that path.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Signatures are collected in message order until the first index that FindString can't find, and
// the order matters because callers split the list by the "be:sub" count; a message without the
// field gives an empty list.
QStringList Applications(const BMessage& apps)
{
    QStringList signatures;
    const char* signature = nullptr;
    for (int32 i = 0; apps.FindString("applications", i, &signature) == B_OK; i++)
        signatures << QString::fromUtf8(signature);
    return signatures;
}

} // namespace

class DesktopAppsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The applications live in the private data folder; the desktop reads them from
        // there before anything asks it about applications.
        const QString root = qEnvironmentVariable("KIT_TEST_ROOT");
        QVERIFY(!root.isEmpty());
        // mkpath also succeeds when the folder already exists, so a rerun in the same data folder
        // passes this step.
        fApplications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(fApplications));
        fLaunched = root + QStringLiteral("/launched.txt");
        fScript = root + QStringLiteral("/player.sh");
        // The script writes each argument on its own line to a ".part" file and then renames it,
        // so the launch test's wait on fLaunched only sees the file once it is complete.
        QVERIFY(WriteFile(fScript,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + fLaunched.toUtf8() + ".part\"\nmv \""
                + fLaunched.toUtf8() + ".part\" \"" + fLaunched.toUtf8() + "\"\n"));
        // The owner-execute bit is needed because the player's Exec line runs the script directly.
        QVERIFY(
            QFile::setPermissions(fScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // With %F the launch passes local file paths, and the Icon key is what DesktopAppIcons
        // later returns for this file.
        QVERIFY(WriteFile(fApplications + QStringLiteral("/kit-test-player.desktop"),
            "[Desktop Entry]\nType=Application\nName=Kit Test Player\nExec=" + fScript.toUtf8()
                + " %F\nIcon=kit-test-player\nMimeType=audio/x-wav;audio/vnd.wave;\n"));
        QVERIFY(WriteFile(fApplications + QStringLiteral("/kit-test-any-audio.desktop"),
            "[Desktop Entry]\nType=Application\nName=Kit Test Any Audio\nExec=true %U\n"
            "MimeType=audio/*;\n"));
        QVERIFY(WriteFile(fApplications + QStringLiteral("/kit-test-editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Kit Test Editor\nExec=true %F\n"
            "MimeType=text/plain;\n"));
        // The desktop looks applications up by type in the folder's cache, which installing
        // an application updates (update-desktop-database writes it the same way).
        QVERIFY(WriteFile(fApplications + QStringLiteral("/mimeinfo.cache"),
            "[MIME Cache]\naudio/x-wav=kit-test-player.desktop;\n"
            "audio/vnd.wave=kit-test-player.desktop;\naudio/*=kit-test-any-audio.desktop;\n"
            "text/plain=kit-test-editor.desktop;\n"));
    }

    void openWithCandidatesForAType_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QStringList>("exact");
        QTest::addColumn<QStringList>("super");
        const QString player = QStringLiteral("application/x-vnd.desktop-kit-test-player");
        const QString any = QStringLiteral("application/x-vnd.desktop-kit-test-any-audio");
        const QString editor = QStringLiteral("application/x-vnd.desktop-kit-test-editor");
        QTest::newRow("wave") << QByteArray("audio/x-wav") << QStringList { player }
                              << QStringList { any };
        QTest::newRow("other audio")
            << QByteArray("audio/mpeg") << QStringList {} << QStringList { any };
        QTest::newRow("supertype") << QByteArray("audio") << QStringList { any } << QStringList {};
        QTest::newRow("text") << QByteArray("text/plain") << QStringList { editor }
                              << QStringList {};
    }

    void openWithCandidatesForAType()
    {
        QFETCH(QByteArray, type);
        QFETCH(QStringList, exact);
        QFETCH(QStringList, super);
        BMimeType mimeType(type.constData());
        BMessage apps;
        QCOMPARE(mimeType.GetSupportingApps(&apps), B_OK);
        const QStringList listed = Applications(apps);
        // The two counts must add up to the whole list and no signature may appear twice.
        const int32 subCount = apps.FindInt32("be:sub");
        QCOMPARE(subCount + apps.FindInt32("be:super"), int32(listed.size()));
        QCOMPARE(QStringList(listed).removeDuplicates(), qsizetype(0));
        // Only the test's applications are checked: the system may have its own.
        const QStringList exactPart = listed.mid(0, subCount);
        const QStringList superPart = listed.mid(subCount);
        // Every test application that does show up must be expected in this row; for text/plain,
        // the player or the any-audio application appearing would fail here.
        for (const QString& signature : listed.filter(QStringLiteral("kit-test-"))) {
            QVERIFY2(exact.contains(signature) || super.contains(signature), qPrintable(signature));
        }
        for (const QString& signature : exact)
            QVERIFY2(exactPart.contains(signature), qPrintable(signature));
        for (const QString& signature : super)
            QVERIFY2(superPart.contains(signature), qPrintable(signature));

        // A default-constructed BMimeType has no type, so asking it for applications must fail.
        BMimeType unset;
        QVERIFY(unset.GetSupportingApps(&apps) != B_OK);
    }

    void shortDescriptionIsTheDesktopsName_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("description");
        QTest::newRow("a desktop application")
            << QByteArray("application/x-vnd.desktop-kit-test-player")
            << QByteArray("Kit Test Player");
        QTest::newRow("a type the desktop knows")
            << QByteArray("text/plain") << QByteArray("plain text document");
        // Neither known: nothing is made up.
        QTest::newRow("an application it does not know")
            << QByteArray("application/x-vnd.desktop-no-such-app") << QByteArray();
        QTest::newRow("a type it does not know")
            << QByteArray("application/x-vnd.quenvale-velloran") << QByteArray();
    }

    void shortDescriptionIsTheDesktopsName()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, description);
        char found[B_MIME_TYPE_LENGTH] = "untouched";
        const status_t status = BMimeType(type.constData()).GetShortDescription(found);
        // An empty expected description means the row expects B_ENTRY_NOT_FOUND; otherwise the
        // call must succeed and fill the buffer with exactly that text.
        QCOMPARE(status, description.isEmpty() ? status_t(B_ENTRY_NOT_FOUND) : status_t(B_OK));
        if (!description.isEmpty())
            QCOMPARE(QByteArray(found), description);
        QVERIFY(BMimeType().GetShortDescription(found) != B_OK);
    }

    void signatureFindsTheDesktopFile()
    {
        // The roster finds desktop applications by the signatures a type gives.
        entry_ref app;
        // The signature is the .desktop file's base name after "application/x-vnd.desktop-", and
        // FindApp resolves it to the file written in initTestCase.
        QCOMPARE(be_roster->FindApp("application/x-vnd.desktop-kit-test-player", &app), B_OK);
        QCOMPARE(QString::fromUtf8(BPath(&app).Path()),
            fApplications + QStringLiteral("/kit-test-player.desktop"));
        QVERIFY(kit_private::IsDesktopApp(&app));
        QVERIFY(be_roster->FindApp("application/x-vnd.desktop-no-such-app", &app) != B_OK);
        QVERIFY(kit_private::FindDesktopApp("application/x-vnd.quenvale-velloran", &app) != B_OK);

        // The ".desktop" suffix is dropped and dots are kept, while the space and the "@" in the
        // second case each become an underscore, giving "odd_name_".
        QCOMPARE(kit_private::DesktopAppSignature("org.example.Player.desktop"),
            std::string("application/x-vnd.desktop-org.example.Player"));
        QCOMPARE(kit_private::DesktopAppSignature("odd name@.desktop"),
            std::string("application/x-vnd.desktop-odd_name_"));
        // The icons come from the file's Icon key, so the first entry is the name written there.
        const std::vector<std::string> icons = kit_private::DesktopAppIcons(BPath(&app).Path());
        QVERIFY(!icons.empty());
        QCOMPARE(icons.front(), std::string("kit-test-player"));
    }

    void launchHandsTheApplicationItsFiles()
    {
        // A name with a space and a quote stays one argument.
        const QString sound
            = qEnvironmentVariable("KIT_TEST_ROOT") + QStringLiteral("/Door 'Bell'.wav");
        QVERIFY(WriteFile(sound, "RIFF"));
        entry_ref app;
        QCOMPARE(be_roster->FindApp("application/x-vnd.desktop-kit-test-player", &app), B_OK);
        entry_ref file;
        QCOMPARE(get_ref_for_path(sound.toUtf8().constData(), &file), B_OK);
        BMessage open(B_REFS_RECEIVED);
        // Each "refs" entry of the B_REFS_RECEIVED message becomes a file argument to the Exec
        // line.
        open.AddRef("refs", &file);
        // As the sound editor's "Open With" does: the roster launches the application's file.
        QCOMPARE(be_roster->Launch(&app, &open), B_OK);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fLaunched), kTimeout);
        QFile launched(fLaunched);
        QVERIFY(launched.open(QIODevice::ReadOnly));
        // Exactly one line, the full path, proves the file arrived as a single argument.
        QCOMPARE(launched.readAll(), sound.toUtf8() + "\n");

        entry_ref notAnApp;
        // The script is executable but is not a .desktop file, so it isn't treated as a desktop
        // application and LaunchDesktopApp refuses it.
        QCOMPARE(get_ref_for_path(fScript.toUtf8().constData(), &notAnApp), B_OK);
        QVERIFY(!kit_private::IsDesktopApp(&notAnApp));
        QVERIFY(kit_private::LaunchDesktopApp(&notAnApp, &open) != B_OK);
    }

private:
    // Set once in initTestCase and read by the later tests, which rely on the files written there.
    QString fApplications;
    QString fLaunched;
    QString fScript;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(DesktopAppsTest)
#include "DesktopAppsTest.moc"
