// Data folders: beside a program folder that can be written; otherwise in the user's data
// folder, laid out once as a copy of the program folder's and the user's from then on; and
// which folders the running user can write.
#include <TestFiles.h>

#include <DataFolders.h>

#include <Message.h>

#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::Flattened;
using test_support::ReadFile;
using test_support::WriteFile;

namespace {

// The user a root test run checks folders as: nobody.
constexpr uid_t kOrdinaryUser = 65534;
// The group that goes with kOrdinaryUser: chown gives it to the folder under test, and the forked
// child switches to it before it switches user.
constexpr gid_t kOrdinaryGroup = 65534;

// Sorts the direct entries of folder so that comparisons do not depend on the order the directory
// returns them in; hidden names are kept, so a leftover work file would show up in a listing.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the bytes of a tracker file: a flattened message whose what is 0, with one "address"
// string. The copy tests compare these exact bytes to show that a file was copied unchanged.
std::string TrackerEntry(const char* address)
{
    BMessage entry(static_cast<uint32>(0));
    entry.AddString("address", address);
    return Flattened(entry);
}

// DataFolderFor takes BPath arguments, so each std::filesystem path is passed through its C
// string.
BPath PathOf(const fs::path& path)
{
    return BPath(path.c_str());
}

} // namespace

// init gives each test a fresh tree under fRoot: fProgram is seeded with two trackers, an "Old"
// subfolder and a leftover work file, while fUser and its parent "data" do not exist yet. The
// tests can then see exactly what DataFolderFor creates.
class DataFoldersTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aWritableProgramFolderKeepsItsOwn();
    void theFirstStartCopiesTheProgramFolderFiles();
    void laterStartsKeepWhatTheUserChanged();
    void aMissingProgramFolderGivesAnEmptyOne();
    void aUserFolderThatCannotBeMadeFallsBackToTheProgramFolder();
    void userDataFolderFollowsXdgDataHome_data();
    void userDataFolderFollowsXdgDataHome();
    void canWriteFolderAsTheUserDoes_data();
    void canWriteFolderAsTheUserDoes();

private:
    fs::path fRoot;
    fs::path fProgram;
    fs::path fUser;
};

void DataFoldersTest::init()
{
    // Under /tmp rather than the test's private folder: a root run checks folders as an
    // ordinary user, who must be able to reach them.
    std::string root = "/tmp/data-folders-XXXXXX";
    // mkdtemp fills in the X's in place, so it needs the string's writable buffer; it returns null
    // when no folder could be made.
    QVERIFY(mkdtemp(root.data()) != nullptr);
    fRoot = root;
    // mkdtemp makes the folder 0700. It is opened to 0755 so that the ordinary user in
    // canWriteFolderAsTheUserDoes can search into it.
    fs::permissions(fRoot, fs::perms(0755));
    fProgram = fRoot / "Quillmere";
    fUser = fRoot / "data" / "Quillmere";
    // The "Old" subfolder checks that only files are copied, not folders.
    fs::create_directories(fProgram / "Trackers" / "Old");
    WriteFile(fProgram / "Trackers" / "hltracker.com", TrackerEntry("hltracker.com"));
    WriteFile(fProgram / "Trackers" / "Local den", TrackerEntry("127.0.0.1"));
    // What a write that was cut short leaves behind.
    WriteFile(fProgram / "Trackers" / ".saving-12-0-1f", TrackerEntry("half"));
}

void DataFoldersTest::cleanup()
{
    // The error_code overloads keep cleanup from throwing. Owner permissions are added back first,
    // because folders left at 0500 or 0600 would otherwise stop remove_all.
    std::error_code error;
    fs::permissions(fRoot, fs::perms::owner_all, fs::perm_options::add, error);
    // The body runs before the iterator advances, and the iterator descends into a directory only
    // when it advances. Each folder is therefore made searchable before the iterator tries to
    // enter it.
    for (const auto& entry : fs::recursive_directory_iterator(fRoot, error))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(fRoot, error);
}

void DataFoldersTest::aWritableProgramFolderKeepsItsOwn()
{
    // true marks the program folder as writable: the program's own Trackers folder is expected
    // back, and no user data folder should be made.
    const BPath folder = DataFolderFor(PathOf(fProgram), true, PathOf(fUser), kTrackersFolderName);

    QCOMPARE(QByteArray(folder.Path()), QByteArray((fProgram / "Trackers").c_str()));
    QVERIFY(!fs::exists(fRoot / "data"));
}

void DataFoldersTest::theFirstStartCopiesTheProgramFolderFiles()
{
    // false marks the program folder as not writable: the first call must create fUser/Trackers
    // and fill it from the program folder.
    const BPath folder = DataFolderFor(PathOf(fProgram), false, PathOf(fUser), kTrackersFolderName);

    QCOMPARE(QByteArray(folder.Path()), QByteArray((fUser / "Trackers").c_str()));
    // The trackers only: no folder, nothing half-written, and no work files left around.
    QCOMPARE(
        Listing(fUser / "Trackers"), (std::vector<std::string> { "Local den", "hltracker.com" }));
    // The user folder holds only Trackers, so no work file was left beside it.
    QCOMPARE(Listing(fUser), std::vector<std::string> { "Trackers" });
    QCOMPARE(ReadFile(fUser / "Trackers" / "Local den"), TrackerEntry("127.0.0.1"));
    QCOMPARE(ReadFile(fUser / "Trackers" / "hltracker.com"), TrackerEntry("hltracker.com"));
    // The folders made on the way are the user's alone.
    QCOMPARE(fs::status(fUser).permissions(), fs::perms(0700));
    // Both fUser and its parent "data" were created by the call, and each is expected to be 0700.
    QCOMPARE(fs::status(fRoot / "data").permissions(), fs::perms(0700));
    // The program folder is left as it was, including its subfolder and the leftover work file.
    QCOMPARE(Listing(fProgram / "Trackers"),
        (std::vector<std::string> { ".saving-12-0-1f", "Local den", "Old", "hltracker.com" }));
}

void DataFoldersTest::laterStartsKeepWhatTheUserChanged()
{
    // The first call lays out the user folder. The three steps below then act as a user and as a
    // later install would.
    QVERIFY(DataFolderFor(PathOf(fProgram), false, PathOf(fUser), kTrackersFolderName).InitCheck()
        == B_OK);
    fs::remove(fUser / "Trackers" / "hltracker.com");
    WriteFile(fUser / "Trackers" / "Mine", TrackerEntry("mine.example"));
    WriteFile(fProgram / "Trackers" / "Shipped later", TrackerEntry("later.example"));

    const BPath folder = DataFolderFor(PathOf(fProgram), false, PathOf(fUser), kTrackersFolderName);

    QCOMPARE(QByteArray(folder.Path()), QByteArray((fUser / "Trackers").c_str()));
    // Once the user folder exists, the deleted tracker is not restored, the user's own file stays,
    // and "Shipped later" is not copied.
    QCOMPARE(Listing(fUser / "Trackers"), (std::vector<std::string> { "Local den", "Mine" }));
}

void DataFoldersTest::aMissingProgramFolderGivesAnEmptyOne()
{
    // fProgram has no Bookmarks folder, so an empty one is expected in the user folder. Only the
    // requested folder is made, and Trackers is not.
    const BPath folder
        = DataFolderFor(PathOf(fProgram), false, PathOf(fUser), kBookmarksFolderName);

    QCOMPARE(QByteArray(folder.Path()), QByteArray((fUser / "Bookmarks").c_str()));
    QVERIFY(fs::is_directory(fUser / "Bookmarks"));
    QVERIFY(fs::is_empty(fUser / "Bookmarks"));
    QVERIFY(!fs::exists(fUser / "Trackers"));
}

void DataFoldersTest::aUserFolderThatCannotBeMadeFallsBackToTheProgramFolder()
{
    // A regular file at fRoot/data makes creating fUser fail. The program folder is expected back
    // even though it was passed as not writable.
    WriteFile(fRoot / "data", "a file where the data folder belongs");

    const BPath folder = DataFolderFor(PathOf(fProgram), false, PathOf(fUser), kTrackersFolderName);

    QCOMPARE(QByteArray(folder.Path()), QByteArray((fProgram / "Trackers").c_str()));
}

void DataFoldersTest::userDataFolderFollowsXdgDataHome_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("expected");

    // The "absolute" row expects the program folder name appended to XDG_DATA_HOME.
    QTest::newRow("absolute") << QByteArray("/srv/me/data") << true
                              << QByteArray("/srv/me/data/Quillmere");
    // With XDG_DATA_HOME unset, the path falls back to HOME/.local/share plus the program folder
    // name.
    QTest::newRow("unset") << QByteArray() << false
                           << QByteArray("/home/me/.local/share/Quillmere");
    // The XDG conventions ignore a relative path.
    QTest::newRow("relative") << QByteArray("data") << true
                              << QByteArray("/home/me/.local/share/Quillmere");
}

void DataFoldersTest::userDataFolderFollowsXdgDataHome()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, set);
    QFETCH(QByteArray, expected);
    // Both variables are saved and put back before QCOMPARE. A failing QCOMPARE returns from the
    // function, so a restore placed after it would be skipped.
    const QByteArray home = qgetenv("HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/me");
    if (set)
        qputenv("XDG_DATA_HOME", variable);
    else
        qunsetenv("XDG_DATA_HOME");

    // UserDataFolder is called after the environment is set, so this row's HOME and XDG_DATA_HOME
    // are the values it reads.
    const BPath folder = UserDataFolder();

    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", data);
    QCOMPARE(QByteArray(folder.Path()), expected);
}

void DataFoldersTest::canWriteFolderAsTheUserDoes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("file");
    // A mode of -1 means nothing is created at the path.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("expected");

    QTest::newRow("own folder") << QByteArray("own") << false << 0700 << true;
    QTest::newRow("read-only folder") << QByteArray("read-only") << false << 0500 << false;
    // Entries of a folder that cannot be searched cannot be made either.
    QTest::newRow("folder without search") << QByteArray("no-search") << false << 0600 << false;
    QTest::newRow("file") << QByteArray("file") << true << 0700 << false;
    QTest::newRow("missing") << QByteArray("missing") << false << -1 << false;
}

void DataFoldersTest::canWriteFolderAsTheUserDoes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, file);
    QFETCH(int, mode);
    QFETCH(bool, expected);
    const fs::path path = fRoot / name.constData();
    // When run as root, the check is made in a child that has become kOrdinaryUser.
    const bool root = geteuid() == 0;
    if (mode >= 0) {
        if (file)
            WriteFile(path, "not a folder");
        else
            fs::create_directory(path);
        // Checked as an ordinary user who owns the folder: root may write anything.
        if (root)
            QCOMPARE(chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
        // The permissions are set after chown, and they apply in the file row too.
        fs::permissions(path, fs::perms(mode));
    }

    // A child process makes the check, so the identity change stays in the child. The parent stays
    // root for the remaining rows and for cleanup.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The order matters: setgroups and setgid need root, so they come before setuid, which
        // gives root up for good.
        if (root
            && (setgroups(0, nullptr) != 0 || setgid(kOrdinaryGroup) != 0
                || setuid(kOrdinaryUser) != 0))
            _exit(3);
        // _exit leaves the process without running exit handlers or flushing the stdio buffers
        // copied from the parent.
        _exit(CanWriteFolder(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // An identity switch that failed is reported on its own, rather than as a wrong answer.
    QVERIFY2(WEXITSTATUS(status) != 3, "cannot become an ordinary user");
    QCOMPARE(WEXITSTATUS(status) == 1, expected);
}

QTEST_GUILESS_MAIN(DataFoldersTest)
#include "DataFoldersTest.moc"
