// find_directory: the user's folders follow the XDG variables; kinds without a place here
// are reported as missing.
#include <FindDirectory.h>
#include <Path.h>

#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <sys/stat.h>

// Expected paths come from the process environment as read at run time, and createsWhenAsked
// changes XDG_CONFIG_HOME for the rest of the run.
class FindDirectoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsToXdgFolders_data();
    void mapsToXdgFolders();
    void createsWhenAsked();
};

void FindDirectoryTest::mapsToXdgFolders_data()
{
    // Held as an int and cast back to directory_which when called.
    QTest::addColumn<int>("which");
    // The expected folder below the variable named, or "" for "not here".
    QTest::addColumn<QByteArray>("variable");
    // Appended to the variable's value; an empty array means the folder is the variable's own
    // value, while a null array (add-ons) means the kind has no place here.
    QTest::addColumn<QByteArray>("below");

    QTest::newRow("settings") << int(B_USER_SETTINGS_DIRECTORY) << QByteArray("XDG_CONFIG_HOME")
                              << QByteArray("");
    QTest::newRow("home") << int(B_USER_DIRECTORY) << QByteArray("HOME") << QByteArray("");
    QTest::newRow("trash") << int(B_TRASH_DIRECTORY) << QByteArray("XDG_DATA_HOME")
                           << QByteArray("/Trash/files");
    QTest::newRow("user sounds") << int(B_USER_SOUNDS_DIRECTORY) << QByteArray("XDG_DATA_HOME")
                                 << QByteArray("/sounds");
    QTest::newRow("desktop") << int(B_DESKTOP_DIRECTORY) << QByteArray("HOME")
                             << QByteArray("/Desktop");
    QTest::newRow("add-ons") << int(B_USER_ADDONS_DIRECTORY) << QByteArray() << QByteArray();
}

void FindDirectoryTest::mapsToXdgFolders()
{
    QFETCH(int, which);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, below);

    BPath path;
    status_t status = find_directory(static_cast<directory_which>(which), &path);
    // isNull tells QByteArray() apart from QByteArray(""), so only the add-ons row takes this
    // branch.
    if (variable.isNull()) {
        QCOMPARE(status, B_ENTRY_NOT_FOUND);
        return;
    }
    QCOMPARE(status, B_OK);
    QCOMPARE(QByteArray(path.Path()), qgetenv(variable.constData()) + below);
}

void FindDirectoryTest::createsWhenAsked()
{
    QTemporaryDir temp;
    // Two levels that do not exist yet, so creating the folder needs its parent made as well.
    QByteArray config = temp.path().toUtf8() + "/deep/config";
    qputenv("XDG_CONFIG_HOME", config);
    BPath path;
    // Without the create flag the call still succeeds and reports the path, but nothing is made on
    // disk.
    QCOMPARE(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false), B_OK);
    struct stat info;
    QVERIFY(stat(config.constData(), &info) != 0);
    // With the create flag both levels are made, and the path returned is the variable's value.
    QCOMPARE(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    QCOMPARE(stat(config.constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(path.Path(), config.constData());
}

QTEST_APPLESS_MAIN(FindDirectoryTest)
#include "FindDirectoryTest.moc"
