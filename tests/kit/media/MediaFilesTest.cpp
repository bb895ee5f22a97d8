// BMediaFiles and add_system_beep_event: the registry file, how it is read after hand edits,
// its repair, links to it, read-only and unreadable registries, and programs changing it at
// once or killed while they do.
#include <AtomicReplace.h>
#include <Errors.h>
#include <MediaDefs.h>
#include <MediaFiles.h>
#include <Path.h>

#include "MediaRegistry.h"

#include <ReadOnlyFolder.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using BPrivate::MediaRegistry;

namespace {

// The sound events as a walk gives them: name to path ("" when the ref gives no path).
std::vector<std::pair<std::string, std::string>> Walk()
{
    // Any failure to rewind gives an empty list, so a registry that cannot be opened reads here
    // like one without events; the tests that need the status call RewindRefs themselves.
    std::vector<std::pair<std::string, std::string>> result;
    BMediaFiles files;
    if (files.RewindRefs(BMediaFiles::B_SOUNDS) != B_OK)
        return result;
    BString name;
    entry_ref ref;
    // The walk ends on the first status other than B_OK; past the last event that is B_BAD_INDEX.
    while (files.GetNextRef(&name, &ref) == B_OK) {
        // A ref left unset, as for a file whose folder has gone, fails InitCheck and so walks as
        // "".
        BPath path(&ref);
        result.emplace_back(name.String(), path.InitCheck() == B_OK ? path.Path() : "");
    }
    return result;
}

// Lookup by name, without the walk's order; the tests that check order compare Walk() instead.
std::map<std::string, std::string> WalkMap()
{
    auto walk = Walk();
    return std::map<std::string, std::string>(walk.begin(), walk.end());
}

using Events = std::vector<std::pair<std::string, std::string>>;

// What a registry that is new, or has just been set aside, walks as: the three system events in
// this order, none with a file.
const Events kSystemEvents = { { "Beep", "" }, { "Startup", "" }, { "New E-mail", "" } };

// A file that cannot be opened reads as empty, so "missing" and "empty" compare equal; checks that
// must tell them apart use QFile::exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The checks here end only this helper when they fail; the calling test goes on, already marked
// failed.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file in a folder, hidden ones too, sorted.
QStringList FilesIn(const QString& folder)
{
    // Hidden and System are included so that dot files and special entries left in the folder also
    // show in the comparisons against {"media-registry", "media-registry.lock"}.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Sets a file's times `seconds` into the past.
bool Age(const QString& path, int seconds)
{
    // Both access and change time are set to now minus `seconds`; for example, 120 makes the file
    // two minutes old and 0 leaves it current.
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW ages a link itself rather than its target; false on failure, so callers
    // wrap it in QVERIFY.
    return utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// While it lives, this thread is held to the files' permissions even when it runs as root:
// the capabilities that pass over them are left out of its effective set.
class PermissionsApply {
public:
    // Turns off only the effective bits and keeps the saved copy, so the destructor can put them
    // back; if capget fails nothing is changed and the destructor does nothing.
    PermissionsApply()
    {
        // Version 3 exchanges two 32-bit words per set, which is why fSaved and reduced hold two
        // structs; pid 0 means the calling thread.
        fHeader.version = _LINUX_CAPABILITY_VERSION_3;
        fHeader.pid = 0;
        if (syscall(SYS_capget, &fHeader, fSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { fSaved[0], fSaved[1] };
        // capability / 32 picks the word and % 32 the bit: CAP_DAC_OVERRIDE (1) clears bit 1 of
        // word 0 and CAP_FOWNER (3) bit 3 of word 0.
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        fChanged = syscall(SYS_capset, &fHeader, reduced) == 0;
    }
    // Restores only when capset succeeded, so a thread that never lost anything is not touched.
    ~PermissionsApply()
    {
        if (fChanged)
            syscall(SYS_capset, &fHeader, fSaved);
    }

private:
    __user_cap_header_struct fHeader {};
    __user_cap_data_struct fSaved[2] {};
    bool fChanged = false;
};

} // namespace

class MediaFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstUseStartsWithTheSystemEvents();
    void assignmentsRoundTrip_data();
    void assignmentsRoundTrip();
    void walkIsASnapshot();
    void refusesARefThatNamesNothing();
    void unreachableFileGivesAnUnsetRef();
    void removeItemRemovesExactlyOneEntry();
    void addSystemBeepEventKeepsAnExistingFile();
    void lightHandEditsKeepEveryEvent_data();
    void lightHandEditsKeepEveryEvent();
    void damagedRegistryIsSetAside_data();
    void damagedRegistryIsSetAside();
    void unwritableSettingsFailWithoutCrash();
    void linkedRegistryStaysALink();
    void readOnlyFolderIsReadAndRefusesChanges_data();
    void readOnlyFolderIsReadAndRefusesChanges();
    void unreadableRegistryIsLeftAlone_data();
    void unreadableRegistryIsLeftAlone();
    void staleTemporariesGoOnTheNextWrite_data();
    void staleTemporariesGoOnTheNextWrite();
    void twoProcessesWritingAtOnceLoseNothing();
    void killedWritersLeaveNothingBehind();

private:
    // Both paths are derived each time after init has set XDG_CONFIG_HOME, so they name this
    // test's registry.
    QString FilePath() const { return QString::fromStdString(MediaRegistry::FilePath()); }
    QString Folder() const { return QString::fromStdString(MediaRegistry::Folder()); }
    QString MakeFile(const QString& name);
    // The text with "%F" standing for the sound files' folder and "%R" for the registry's.
    QByteArray Expand(QByteArray text) const
    {
        // Example: "%F/beep.wav" becomes the files folder followed by "/beep.wav"; "%R" gives the
        // registry folder, against which a relative path in the registry is expected to resolve.
        return text.replace("%F", fFiles->path().toUtf8()).replace("%R", Folder().toUtf8());
    }

    // Replaced by init before every test; the previous temporary folder goes with its
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> fConfig;
    std::unique_ptr<QTemporaryDir> fFiles;
};

void MediaFilesTest::init()
{
    // Each test gets a registry of its own.
    fConfig = std::make_unique<QTemporaryDir>();
    // Both folders must exist before anything is written into them, hence the check before the
    // environment is pointed at fConfig.
    fFiles = std::make_unique<QTemporaryDir>();
    QVERIFY(fConfig->isValid() && fFiles->isValid());
    // Overwrites any earlier value (last argument 1), so each test's registry lies under its own
    // fConfig.
    setenv("XDG_CONFIG_HOME", fConfig->path().toLocal8Bit().constData(), 1);
}

QString MediaFilesTest::MakeFile(const QString& name)
{
    // Parent folders are made first so names with subfolders, such as "sub dir/klänge.flac" or
    // "volume/sound.wav", work.
    QString path = fFiles->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Four bytes are enough for a file to exist and resolve; the path is returned even if opening
    // failed, and that then shows up at get_ref_for_path.
    if (file.open(QIODevice::WriteOnly))
        file.write("RIFF");
    return path;
}

void MediaFilesTest::firstUseStartsWithTheSystemEvents()
{
    // No registry exists before the first call; the Walk below creates it, as the header check
    // after it shows.
    QVERIFY(!QFile::exists(FilePath()));
    QCOMPARE(Walk(), kSystemEvents);
    QVERIFY(ReadAll(FilePath()).startsWith("kit-media-registry 1\n"));

    // Other types share the file but not the walk.
    BMediaFiles files;
    // GetNextRef before any RewindRefs is refused with B_NO_INIT.
    QCOMPARE(files.GetNextRef(nullptr), status_t(B_NO_INIT));
    // A type other than B_SOUNDS rewinds successfully but yields nothing, so its first GetNextRef
    // already returns B_BAD_INDEX.
    QCOMPARE(files.RewindRefs("Other"), status_t(B_OK));
    BString name;
    QCOMPARE(files.GetNextRef(&name), status_t(B_BAD_INDEX));
}

void MediaFilesTest::assignmentsRoundTrip_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("system event") << "Beep"
                                  << "beep.wav";
    QTest::newRow("new event") << "Window Closed"
                               << "close.ogg";
    // Tab, newline, backslash and CR are the characters the file's line format uses, so they must
    // survive the round trip.
    QTest::newRow("separators in names") << "a\tb\nc\\d\re"
                                         << "tab\there\\and\nline.wav";
    QTest::newRow("utf-8 and spaces") << "Neue E-Mail für dich"
                                      << "sub dir/klänge.flac";
    // An empty event name is accepted like any other.
    QTest::newRow("empty name") << ""
                                << "empty.wav";
}

void MediaFilesTest::assignmentsRoundTrip()
{
    QFETCH(QString, event);
    QFETCH(QString, fileName);
    std::string name = event.toStdString();
    std::string file = MakeFile(fileName).toStdString();

    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), ref), status_t(B_OK));

    // The map's operator[] yields "" for a name it lacks, so the Startup check holds whether
    // Startup is present with no file or missing.
    auto events = WalkMap();
    QCOMPARE(events[name], file);
    QCOMPARE(events["Startup"], std::string());
    entry_ref found;
    QCOMPARE(files.GetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), &found), status_t(B_OK));
    // GetRefFor returns the same ref that was stored, not only the same path.
    QCOMPARE(found, ref);

    // The file holds one line per entry, the three system events first.
    std::vector<BPrivate::MediaEntry> entries;
    // Parsing the raw file checks the stored form independently of BMediaFiles.
    QVERIFY(MediaRegistry::Parse(ReadAll(FilePath()).toStdString(), &entries));
    // "Beep" is already a system event and is replaced, giving 3 entries; every other name, the
    // empty one included, adds a fourth.
    QCOMPARE(entries.size(), size_t(name == "Beep" ? 3 : 4));
    QCOMPARE(entries[0].name, std::string("Beep"));

    // Setting another file replaces the assignment in place.
    std::string other = MakeFile(QStringLiteral("other.wav")).toStdString();
    QCOMPARE(get_ref_for_path(other.c_str(), &ref), status_t(B_OK));
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), ref), status_t(B_OK));
    // The second SetRefFor replaces the file, and the unchanged count shows no second entry was
    // added.
    QCOMPARE(WalkMap()[name], other);
    QCOMPARE(Walk().size(), entries.size());
}

void MediaFilesTest::walkIsASnapshot()
{
    // The walker is rewound before "Later" is added, so it still counts the three events it
    // started with.
    BMediaFiles walker;
    QCOMPARE(walker.RewindRefs(BMediaFiles::B_SOUNDS), status_t(B_OK));
    QCOMPARE(add_system_beep_event("Later"), status_t(B_OK));
    int count = 0;
    BString name;
    while (walker.GetNextRef(&name) == B_OK)
        count++;
    QCOMPARE(count, 3);
    // A fresh walk sees the addition, appended after the system events.
    QCOMPARE(Walk().back().first, std::string("Later"));
}

void MediaFilesTest::refusesARefThatNamesNothing()
{
    // The comma runs Walk() first, which creates the registry, so `before` holds the initial file
    // rather than nothing.
    QByteArray before = (Walk(), ReadAll(FilePath()));
    BMediaFiles files;
    // Neither an empty ref nor one with a device and folder that do not exist may change the file.
    QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Beep", entry_ref()) != B_OK);
    QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Beep", entry_ref(-7, -7, "x.wav")) != B_OK);
    QCOMPARE(ReadAll(FilePath()), before);
}

void MediaFilesTest::unreachableFileGivesAnUnsetRef()
{
    // The folder of the assigned file disappears, as on a volume that is not mounted.
    std::string file = MakeFile(QStringLiteral("volume/sound.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, "Startup", ref), status_t(B_OK));
    QVERIFY(QDir(fFiles->filePath(QStringLiteral("volume"))).removeRecursively());

    QCOMPARE(Walk(), kSystemEvents);
    // Filled in beforehand so the check below proves GetRefFor clears the ref instead of leaving
    // it untouched.
    entry_ref found(1, 2, "stale");
    QCOMPARE(files.GetRefFor(BMediaFiles::B_SOUNDS, "Startup", &found), status_t(B_OK));
    QCOMPARE(found, entry_ref());
    // Reading kept the assignment: it comes back with the folder.
    QVERIFY(ReadAll(FilePath()).contains(QByteArray::fromStdString(file)));
}

void MediaFilesTest::removeItemRemovesExactlyOneEntry()
{
    // Names are compared with their case, so "beep" is a fourth event beside "Beep".
    QCOMPARE(add_system_beep_event("beep"), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.RemoveItem(BMediaFiles::B_SOUNDS, "Beep"), status_t(B_OK));
    QCOMPARE(Walk(), (Events { { "Startup", "" }, { "New E-mail", "" }, { "beep", "" } }));
    // Removing again gives B_NAME_NOT_FOUND, as does removing a B_SOUNDS name under another type.
    QCOMPARE(files.RemoveItem(BMediaFiles::B_SOUNDS, "Beep"), status_t(B_NAME_NOT_FOUND));
    QCOMPARE(files.RemoveItem("Other", "Startup"), status_t(B_NAME_NOT_FOUND));
    // A removed system event stays removed: later changes do not bring it back.
    QCOMPARE(add_system_beep_event("Other"), status_t(B_OK));
    QCOMPARE(WalkMap().count("Beep"), size_t(0));
}

void MediaFilesTest::addSystemBeepEventKeepsAnExistingFile()
{
    std::string file = MakeFile(QStringLiteral("mail.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, "New E-mail", ref), status_t(B_OK));

    // Registering an event that already has a file keeps the file, and registering "Print Done"
    // twice yields one entry.
    QCOMPARE(add_system_beep_event("New E-mail"), status_t(B_OK));
    QCOMPARE(add_system_beep_event("Print Done", 0), status_t(B_OK));
    QCOMPARE(add_system_beep_event("Print Done", 0), status_t(B_OK));
    QCOMPARE(Walk(),
        (Events {
            { "Beep", "" }, { "Startup", "" }, { "New E-mail", file }, { "Print Done", "" } }));

    // Clearing as the editor does: remove, then register again without a file.
    QCOMPARE(files.RemoveItem(BMediaFiles::B_SOUNDS, "New E-mail"), status_t(B_OK));
    QCOMPARE(add_system_beep_event("New E-mail"), status_t(B_OK));
    QCOMPARE(WalkMap()["New E-mail"], std::string());
}

void MediaFilesTest::lightHandEditsKeepEveryEvent_data()
{
    QTest::addColumn<QByteArray>("contents");
    // What a walk gives: name, then path ("" for none).
    QTest::addColumn<QByteArrayList>("events");
    // The lines expected in the ".skipped" file after the next write, before %F is expanded.
    QTest::addColumn<QByteArrayList>("skipped");

    // Flat pairs: name, path, name, path.
    const QByteArrayList two = { "Beep", "%F/beep.wav", "Startup", "" };
    QTest::newRow("CRLF line ends") << QByteArray(
        "kit-media-registry 1\r\nSounds\tBeep\t%F/beep.wav\r\nSounds\tStartup\t\r\n"
        "end\r\n") << two << QByteArrayList();
    QTest::newRow("no final line end")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\t\nend")
        << two << QByteArrayList();
    QTest::newRow("no end line, no final line end")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\t") << two
        << QByteArrayList();
    QTest::newRow("trailing blank line")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\t\nend\n\n")
        << two << QByteArrayList();
    QTest::newRow("blank lines between") << QByteArray(
        "\nkit-media-registry 1\n\nSounds\tBeep\t%F/beep.wav\n  \t\nSounds\tStartup\t\n"
        "\nend\n") << two << QByteArrayList();
    QTest::newRow("spaces after the header and the end line") << QByteArray(
        "kit-media-registry 1 \nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\t\nend\t \n")
                                                              << two << QByteArrayList();
    QTest::newRow("byte order mark and CRLF") << QByteArray(
        "\xEF\xBB\xBFkit-media-registry 1\r\nSounds\tBeep\t%F/beep.wav\r\n"
        "Sounds\tStartup\t\r\nend\r\n") << two << QByteArrayList();
    // A relative path is read against the registry's own folder (%R).
    QTest::newRow("relative path")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\tbeep.wav\nend\n")
        << QByteArrayList { "Beep", "%R/beep.wav" } << QByteArrayList();
    QTest::newRow("no header") << QByteArray("Sounds\tBeep\t%F/beep.wav\nSounds\tStartup\t\n")
                               << two << QByteArrayList();
    // A record after the end line is still read.
    QTest::newRow("record after the end line")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nend\nSounds\tStartup\t\n")
        << two << QByteArrayList();
    QTest::newRow("event without the tab before its path")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\nend\n")
        << two << QByteArrayList();
    // Lines that cannot be read are skipped, and the others used.
    QTest::newRow("unreadable lines")
        << QByteArray("kit-media-registry 1\nSounds\tB\\x\t\nSounds\tBeep\t%F/beep.wav\n"
                      "Sounds    Spaces    /a.wav\r\nSounds\tStartup\t\n\tNo type\t\nend\n")
        << two << QByteArrayList { "Sounds\tB\\x\t", "Sounds    Spaces    /a.wav", "\tNo type\t" };
    // Only the first line for an event counts; the later one goes to the skipped lines.
    QTest::newRow("second line for an event")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tStartup\t\n"
                      "Sounds\tBeep\t%F/other.wav\nend\n")
        << two << QByteArrayList { "Sounds\tBeep\t%F/other.wav" };
}

void MediaFilesTest::lightHandEditsKeepEveryEvent()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArrayList, events);
    QFETCH(QByteArrayList, skipped);
    // Both the file and the expected paths are expanded the same way, so rows can name the
    // temporary folders.
    contents = Expand(contents);
    // Walk has not run yet, so the folder must be made before the hand-written file is put there.
    QVERIFY(QDir().mkpath(Folder()));
    WriteAll(FilePath(), contents);

    Events expected;
    // Pairs are taken two at a time; an odd trailing element would be ignored.
    for (int i = 0; i + 1 < events.size(); i += 2)
        expected.emplace_back(events[i].toStdString(), Expand(events[i + 1]).toStdString());
    QCOMPARE(Walk(), expected);
    // Reading changes nothing and sets nothing aside.
    QCOMPARE(ReadAll(FilePath()), contents);
    // Reading adds only the lock file: no backup, skipped file or temporary.
    QCOMPARE(FilesIn(Folder()), (QStringList { "media-registry", "media-registry.lock" }));

    // The next change writes every event back as it was written, in the file's own form,
    // and keeps the lines that could not be read beside it.
    std::vector<BPrivate::MediaEntry> before;
    // Parsed leniently only to get the entries as written, in order; its result is not checked.
    MediaRegistry::Parse(contents.toStdString(), &before);
    QCOMPARE(add_system_beep_event("Later"), status_t(B_OK));
    std::vector<BPrivate::MediaEntry> after;
    std::vector<std::string> skippedAfter;
    // After the write every line in the file is readable, so nothing is skipped a second time.
    QVERIFY(MediaRegistry::Parse(ReadAll(FilePath()).toStdString(), &after, &skippedAfter));
    QVERIFY(skippedAfter.empty());
    QVERIFY(ReadAll(FilePath()).startsWith("kit-media-registry 1\n"));
    // The rewrite uses LF only, whatever line ends the hand-edited file had.
    QVERIFY(!ReadAll(FilePath()).contains('\r'));
    QCOMPARE(after.size(), before.size() + 1);
    // Names and paths come back exactly as parsed, so a relative path stays relative in the new
    // file.
    for (size_t i = 0; i < before.size(); i++) {
        QCOMPARE(after[i].name, before[i].name);
        QCOMPARE(after[i].path, before[i].path);
    }
    expected.emplace_back("Later", "");
    QCOMPARE(Walk(), expected);
    QByteArray kept;
    for (const QByteArray& line : skipped)
        kept += Expand(line) + '\n';
    // Each skipped line is stored with a '\n'; rows without skipped lines expect an empty read,
    // which ReadAll also gives when no such file exists.
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".skipped")), kept);
}

void MediaFilesTest::damagedRegistryIsSetAside_data()
{
    QTest::addColumn<QByteArray>("contents");

    // Nothing in these can be read.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign") << QByteArray("[Sounds]\nBeep=/usr/share/sounds/beep.wav\n");
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage", 13);
    // A version number other than 1 is not read at all, so the file is set aside.
    QTest::newRow("newer version") << QByteArray("kit-media-registry 2\nSounds\tBeep\t\nend\n");
    QTest::newRow("bad escape") << QByteArray("kit-media-registry 1\nSounds\tB\\x\t\nend\n");
    QTest::newRow("only unreadable lines")
        << QByteArray("kit-media-registry 1\r\nSounds Beep /a.wav\r\n\tBeep\t\r\nend\r\n");
}

// Each row's contents, when read, must give a fresh registry and a ".damaged" copy of exactly what
// was there.
void MediaFilesTest::damagedRegistryIsSetAside()
{
    QFETCH(QByteArray, contents);
    // Made directly, since no call has created the registry's folder yet.
    QVERIFY(QDir().mkpath(QString::fromStdString(MediaRegistry::Folder())));
    WriteAll(FilePath(), contents);

    QCOMPARE(Walk(), kSystemEvents);
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged")), contents);

    // A second damage keeps the first backup.
    WriteAll(FilePath(), "damaged again");
    QCOMPARE(add_system_beep_event("Fresh"), status_t(B_OK));
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged")), contents);
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged-2")), QByteArray("damaged again"));
    // Repair does not stop the write that triggered it: "Fresh" is stored after the repair.
    QCOMPARE(Walk().back().first, std::string("Fresh"));
}

void MediaFilesTest::unwritableSettingsFailWithoutCrash()
{
    // A plain file where the registry's folder should be.
    WriteAll(QString::fromStdString(MediaRegistry::Folder()), "not a folder");
    // With a plain file in the folder's place, every call below must fail, and none may crash.
    std::string file = MakeFile(QStringLiteral("a.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));

    BMediaFiles files;
    QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Beep", ref) != B_OK);
    QVERIFY(files.RewindRefs(BMediaFiles::B_SOUNDS) != B_OK);
    // A failed rewind leaves the walk uninitialized, as if RewindRefs had never been called.
    QCOMPARE(files.GetNextRef(nullptr), status_t(B_NO_INIT));
    QVERIFY(add_system_beep_event("X") != B_OK);
}

void MediaFilesTest::linkedRegistryStaysALink()
{
    // The registry kept with the user's other settings, linked in by a relative link.
    const QString dotfiles = fFiles->filePath(QStringLiteral("dotfiles"));
    QVERIFY(QDir().mkpath(dotfiles) && QDir().mkpath(Folder()));
    const QString target = dotfiles + QStringLiteral("/sounds.registry");
    // The link text is relative to the registry folder, where the link lives, so it resolves from
    // there.
    const QByteArray link = QDir(Folder()).relativeFilePath(target).toUtf8();
    WriteAll(target, "kit-media-registry 1\nSounds\tBeep\t\nend\n");
    // A known mode makes the check below meaningful: the rewrite must keep 0644 (no group write,
    // readable by others).
    QCOMPARE(chmod(target.toLocal8Bit().constData(), 0644), 0);
    QCOMPARE(symlink(link.constData(), FilePath().toLocal8Bit().constData()), 0);

    std::string file = MakeFile(QStringLiteral("start.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, "Startup", ref), status_t(B_OK));

    // The link is untouched; the file it names holds the change and keeps its permissions.
    QCOMPARE(QFile::symLinkTarget(FilePath()), QFileInfo(target).absoluteFilePath());
    char written[PATH_MAX] = {};
    // One byte is kept for the terminator; the raw link text must still be relative, not rewritten
    // as an absolute path.
    QVERIFY(readlink(FilePath().toLocal8Bit().constData(), written, sizeof(written) - 1) > 0);
    QCOMPARE(QByteArray(written), link);
    // The exact text shows that Startup was appended after Beep and the end line written last.
    QCOMPARE(ReadAll(target),
        "kit-media-registry 1\nSounds\tBeep\t\nSounds\tStartup\t" + QByteArray::fromStdString(file)
            + "\nend\n");
    QCOMPARE(QFileInfo(target).permissions() & QFileDevice::WriteGroup, QFileDevice::Permissions());
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::ReadOther);
    // Nothing besides the target is left in its folder: neither lock nor temporary goes beside the
    // target.
    QCOMPARE(FilesIn(dotfiles), QStringList { "sounds.registry" });

    // A file in which nothing can be read is set aside beside itself, and the link kept.
    WriteAll(target, "not a registry");
    QCOMPARE(Walk(), kSystemEvents);
    QVERIFY(QFileInfo(FilePath()).isSymLink());
    // The damaged copy goes beside the target the link names, not beside the link.
    QCOMPARE(ReadAll(target + QStringLiteral(".damaged")), QByteArray("not a registry"));
    QVERIFY(ReadAll(target).startsWith("kit-media-registry 1\n"));
    QCOMPARE(FilesIn(Folder()), (QStringList { "media-registry", "media-registry.lock" }));
}

void MediaFilesTest::readOnlyFolderIsReadAndRefusesChanges_data()
{
    // Without a lock file, the read-only folder cannot gain one, and reads must still work.
    QTest::addColumn<bool>("lockLeftBefore");
    QTest::newRow("lock file never made") << false;
    QTest::newRow("lock file made before") << true;
}

void MediaFilesTest::readOnlyFolderIsReadAndRefusesChanges()
{
    QFETCH(bool, lockLeftBefore);
    QVERIFY(QDir().mkpath(Folder()));
    const QByteArray contents
        = Expand("kit-media-registry 1\nSounds\tBeep\t%F/beep.wav\nSounds\tDoor\t\nend\n");
    WriteAll(FilePath(), contents);
    if (lockLeftBefore)
        WriteAll(FilePath() + QStringLiteral(".lock"), QByteArray());
    // Taken before the folder is made read-only, to show afterwards that no call added a file.
    const QStringList before = FilesIn(Folder());
    test_support::ReadOnlyFolder readOnly(Folder().toStdString());
    // The rest needs a folder this process cannot write; where that cannot be arranged the test is
    // skipped.
    if (!readOnly.IsReadOnly())
        QSKIP("the folder cannot be made read-only here");

    const Events events = { { "Beep", Expand("%F/beep.wav").toStdString() }, { "Door", "" } };
    QCOMPARE(Walk(), events);
    entry_ref found;
    BMediaFiles files;
    // An event with no file is still found.
    QCOMPARE(files.GetRefFor(BMediaFiles::B_SOUNDS, "Door", &found), status_t(B_OK));

    std::string file = MakeFile(QStringLiteral("door.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));
    // Every kind of change is refused, and the checks after it show the file and the folder
    // untouched.
    QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Door", ref) != B_OK);
    QVERIFY(files.RemoveItem(BMediaFiles::B_SOUNDS, "Door") != B_OK);
    QVERIFY(add_system_beep_event("New") != B_OK);
    QCOMPARE(Walk(), events);
    QCOMPARE(ReadAll(FilePath()), contents);
    QCOMPARE(FilesIn(Folder()), before);
}

void MediaFilesTest::unreadableRegistryIsLeftAlone_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("status");
    // Two links naming each other give B_LINK_LIMIT; a file with mode 0 gives B_PERMISSION_DENIED.
    QTest::newRow("loop of links") << true << int(B_LINK_LIMIT);
    QTest::newRow("no permission to read") << false << int(B_PERMISSION_DENIED);
}

void MediaFilesTest::unreadableRegistryIsLeftAlone()
{
    QFETCH(bool, loop);
    QFETCH(int, status);
    QVERIFY(QDir().mkpath(Folder()));
    const QByteArray path = FilePath().toLocal8Bit();
    if (loop) {
        // media-registry names media-registry.other, which names media-registry again.
        QCOMPARE(symlink("media-registry.other", path.constData()), 0);
        QCOMPARE(symlink("media-registry", (path + ".other").constData()), 0);
    } else {
        WriteAll(FilePath(), "kit-media-registry 1\nSounds\tBeep\t\nend\n");
        QCOMPARE(chmod(path.constData(), 0), 0);
    }
    const QStringList before = FilesIn(Folder());
    std::string file = MakeFile(QStringLiteral("a.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));

    {
        // Without this a root process would read the mode-0 file anyway; the block ends before the
        // chmod and reads below, so they run with the thread's original rights.
        PermissionsApply permissions;
        BMediaFiles files;
        // The expected status is kept as int in the data and cast back for the comparison.
        QCOMPARE(files.RewindRefs(BMediaFiles::B_SOUNDS), status_t(status));
        QCOMPARE(files.GetNextRef(nullptr), status_t(B_NO_INIT));
        QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Beep", ref) != B_OK);
        QVERIFY(add_system_beep_event("X") != B_OK);
    }
    // Nothing was set aside, replaced or added but the lock.
    QStringList after = FilesIn(Folder());
    // The lock may or may not have been made, so it is left out of the comparison.
    after.removeAll(QStringLiteral("media-registry.lock"));
    QCOMPARE(after, before);
    if (!loop) {
        // Read access is restored so the unchanged contents can be checked.
        chmod(path.constData(), 0600);
        QCOMPARE(ReadAll(FilePath()), QByteArray("kit-media-registry 1\nSounds\tBeep\t\nend\n"));
    }
}

void MediaFilesTest::staleTemporariesGoOnTheNextWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("removed");

    // The rows differ by name, contents, age and whether the file is locked; `removed` gives the
    // expected outcome for each combination.
    const QString ours = QString::fromStdString(BPrivate::temporary_name_prefix("media-registry"));
    const QByteArray part("kit-media-registry 1\nSounds\tBe");
    // An age of 120 seconds is past the minute after which the next write removes such files.
    QTest::newRow("left by a killed writer") << ours + "Ab12Cd" << part << 120 << false << true;
    QTest::newRow("empty, left by a killed writer")
        << ours + "Zz9Yy8" << QByteArray() << 120 << false << true;
    QTest::newRow("a writer's, just made") << ours + "N3wOne" << part << 0 << false << false;
    QTest::newRow("a slow writer's, still locked")
        << ours + "L0cked" << part << 120 << true << false;
    // The names earlier writers gave.
    QTest::newRow("old name, killed writer")
        << "media-registry.Xy12ab" << part << 120 << false << true;
    QTest::newRow("old name, locked") << "media-registry.Q9w8e7" << part << 120 << true << false;
    // The user's own files beside the registry.
    QTest::newRow("user's backup")
        << "media-registry.backup" << QByteArray("kit-media-registry 1\nend\n") << 120 << false
        << false;
    QTest::newRow("user's file of such a name")
        << "media-registry.N0tOur" << QByteArray("notes") << 120 << false << false;
}

void MediaFilesTest::staleTemporariesGoOnTheNextWrite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(int, age);
    QFETCH(bool, locked);
    QFETCH(bool, removed);
    // Creates the registry and its folder, so the file below lands beside it.
    Walk(); // the registry exists
    const QString path = Folder() + QLatin1Char('/') + name;
    WriteAll(path, contents);
    QVERIFY(Age(path, age));
    int holder = -1;
    if (locked) {
        // flock locks belong to the open file description, so this lock is seen by the registry's
        // own open in this same process.
        holder = open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(flock(holder, LOCK_EX), 0);
    }

    // Reading leaves it; writing removes it when it is stale.
    QCOMPARE(Walk(), kSystemEvents);
    QVERIFY(QFile::exists(path));
    QCOMPARE(add_system_beep_event("Later"), status_t(B_OK));
    QCOMPARE(QFile::exists(path), !removed);
    // Released only after the write, so a locked file is still locked while the write runs.
    if (holder >= 0)
        close(holder);
    QCOMPARE(Walk().back().first, std::string("Later"));
}

void MediaFilesTest::twoProcessesWritingAtOnceLoseNothing()
{
    // Each child alternates: even i sets a file with SetRefFor, odd i registers without one; two
    // children give 120 new events.
    const int kPerProcess = 60;
    std::string file = MakeFile(QStringLiteral("shared.wav")).toStdString();
    // Made before forking so both children update one existing file rather than racing to create
    // it.
    Walk(); // the registry exists before the race

    pid_t children[2];
    for (int child = 0; child < 2; child++) {
        children[child] = fork();
        QVERIFY(children[child] >= 0);
        if (children[child] == 0) {
            entry_ref ref;
            // A failure to resolve the file counts as one failure, so the child still exits with
            // 1.
            int failures = get_ref_for_path(file.c_str(), &ref) == B_OK ? 0 : 1;
            BMediaFiles files;
            for (int i = 0; i < kPerProcess; i++) {
                // Names such as "p1-7" differ between the children, so every name must appear once
                // at the end.
                std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
                status_t status = i % 2 == 0
                    ? files.SetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), ref)
                    : add_system_beep_event(name.c_str());
                if (status != B_OK)
                    failures++;
            }
            // _exit leaves without running the copied test's exit handlers; the status is 0 only
            // if every call succeeded.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    auto events = WalkMap();
    // 3 system events + 2 × 60 = 123; any update lost to the race makes this smaller.
    QCOMPARE(events.size(), size_t(3 + 2 * kPerProcess));
    for (int child = 0; child < 2; child++) {
        for (int i = 0; i < kPerProcess; i++) {
            std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
            QVERIFY2(events.count(name) == 1, name.c_str());
            // Even-numbered names carry the shared file and odd ones none, matching the children's
            // alternation.
            QCOMPARE(events[name], i % 2 == 0 ? file : std::string());
        }
    }
    // No temporary file is left behind.
    QCOMPARE(FilesIn(Folder()), (QStringList { "media-registry", "media-registry.lock" }));
}

void MediaFilesTest::killedWritersLeaveNothingBehind()
{
    // Thirty children, each killed at an arbitrary point of a write.
    const int kKills = 30;
    Walk();
    for (int kill = 0; kill < kKills; kill++) {
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(ready[0]);
            // Names repeat every 50 calls ("k3-0" to "k3-49"), so later calls register names that
            // already exist but still write.
            for (int i = 0;; i++) {
                std::string name = "k" + std::to_string(kill) + "-" + std::to_string(i % 50);
                (void)add_system_beep_event(name.c_str());
                // The byte is sent only once the first add has returned, so at least one write
                // finished before the kill.
                if (i == 0 && write(ready[1], "w", 1) != 1)
                    _exit(1);
            }
        }
        // With its write end closed here, a child that dies before writing makes the read return 0
        // and fail instead of blocking.
        close(ready[1]);
        // Killed at some moment after its first write, in the middle of another one or not.
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        close(ready[0]);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        // Reaping each child makes sure it is gone before the next one starts.
        QCOMPARE(waitpid(child, &status, 0), child);
    }
    // Whatever they left behind is a minute old by the next write, which removes it.
    for (const QString& name : FilesIn(Folder()))
        QVERIFY(Age(Folder() + QLatin1Char('/') + name, 120));
    QCOMPARE(add_system_beep_event("After"), status_t(B_OK));
    // Only the registry and its lock remain after the next write.
    QCOMPARE(FilesIn(Folder()), (QStringList { "media-registry", "media-registry.lock" }));
    QCOMPARE(WalkMap().count("After"), size_t(1));
}

// Builds a main without a GUI application that runs each private slot, with init before each.
QTEST_GUILESS_MAIN(MediaFilesTest)
#include "MediaFilesTest.moc"
