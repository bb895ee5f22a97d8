// BMediaFiles and add_system_beep_event: the registry file, its repair, and two programs
// changing it at once.
#include <Errors.h>
#include <MediaDefs.h>
#include <MediaFiles.h>
#include <Path.h>

#include "MediaRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using BPrivate::MediaRegistry;

namespace {

// The sound events as a walk gives them: name to path ("" when the ref gives no path).
std::vector<std::pair<std::string, std::string>> Walk()
{
    std::vector<std::pair<std::string, std::string>> result;
    BMediaFiles files;
    if (files.RewindRefs(BMediaFiles::B_SOUNDS) != B_OK)
        return result;
    BString name;
    entry_ref ref;
    while (files.GetNextRef(&name, &ref) == B_OK) {
        BPath path(&ref);
        result.emplace_back(name.String(), path.InitCheck() == B_OK ? path.Path() : "");
    }
    return result;
}

std::map<std::string, std::string> WalkMap()
{
    auto walk = Walk();
    return std::map<std::string, std::string>(walk.begin(), walk.end());
}

using Events = std::vector<std::pair<std::string, std::string>>;

const Events kSystemEvents = { { "Beep", "" }, { "Startup", "" }, { "New E-mail", "" } };

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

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
    void damagedRegistryIsSetAside_data();
    void damagedRegistryIsSetAside();
    void unwritableSettingsFailWithoutCrash();
    void twoProcessesWritingAtOnceLoseNothing();

private:
    QString FilePath() const { return QString::fromStdString(MediaRegistry::FilePath()); }
    QString MakeFile(const QString& name);

    std::unique_ptr<QTemporaryDir> fConfig;
    std::unique_ptr<QTemporaryDir> fFiles;
};

void MediaFilesTest::init()
{
    // Each test gets a registry of its own.
    fConfig = std::make_unique<QTemporaryDir>();
    fFiles = std::make_unique<QTemporaryDir>();
    QVERIFY(fConfig->isValid() && fFiles->isValid());
    setenv("XDG_CONFIG_HOME", fConfig->path().toLocal8Bit().constData(), 1);
}

QString MediaFilesTest::MakeFile(const QString& name)
{
    QString path = fFiles->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("RIFF");
    return path;
}

void MediaFilesTest::firstUseStartsWithTheSystemEvents()
{
    QVERIFY(!QFile::exists(FilePath()));
    QCOMPARE(Walk(), kSystemEvents);
    QVERIFY(ReadAll(FilePath()).startsWith("kit-media-registry 1\n"));

    // Other types share the file but not the walk.
    BMediaFiles files;
    QCOMPARE(files.GetNextRef(nullptr), status_t(B_NO_INIT));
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
    QTest::newRow("separators in names") << "a\tb\nc\\d\re"
                                         << "tab\there\\and\nline.wav";
    QTest::newRow("utf-8 and spaces") << "Neue E-Mail für dich"
                                      << "sub dir/klänge.flac";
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

    auto events = WalkMap();
    QCOMPARE(events[name], file);
    QCOMPARE(events["Startup"], std::string());
    entry_ref found;
    QCOMPARE(files.GetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), &found), status_t(B_OK));
    QCOMPARE(found, ref);

    // The file holds one line per entry, the three system events first.
    std::vector<BPrivate::MediaEntry> entries;
    QVERIFY(MediaRegistry::Parse(ReadAll(FilePath()).toStdString(), &entries));
    QCOMPARE(entries.size(), size_t(name == "Beep" ? 3 : 4));
    QCOMPARE(entries[0].name, std::string("Beep"));

    // Setting another file replaces the assignment in place.
    std::string other = MakeFile(QStringLiteral("other.wav")).toStdString();
    QCOMPARE(get_ref_for_path(other.c_str(), &ref), status_t(B_OK));
    QCOMPARE(files.SetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), ref), status_t(B_OK));
    QCOMPARE(WalkMap()[name], other);
    QCOMPARE(Walk().size(), entries.size());
}

void MediaFilesTest::walkIsASnapshot()
{
    BMediaFiles walker;
    QCOMPARE(walker.RewindRefs(BMediaFiles::B_SOUNDS), status_t(B_OK));
    QCOMPARE(add_system_beep_event("Later"), status_t(B_OK));
    int count = 0;
    BString name;
    while (walker.GetNextRef(&name) == B_OK)
        count++;
    QCOMPARE(count, 3);
    QCOMPARE(Walk().back().first, std::string("Later"));
}

void MediaFilesTest::refusesARefThatNamesNothing()
{
    QByteArray before = (Walk(), ReadAll(FilePath()));
    BMediaFiles files;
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
    entry_ref found(1, 2, "stale");
    QCOMPARE(files.GetRefFor(BMediaFiles::B_SOUNDS, "Startup", &found), status_t(B_OK));
    QCOMPARE(found, entry_ref());
    // Reading kept the assignment: it comes back with the folder.
    QVERIFY(ReadAll(FilePath()).contains(QByteArray::fromStdString(file)));
}

void MediaFilesTest::removeItemRemovesExactlyOneEntry()
{
    QCOMPARE(add_system_beep_event("beep"), status_t(B_OK));
    BMediaFiles files;
    QCOMPARE(files.RemoveItem(BMediaFiles::B_SOUNDS, "Beep"), status_t(B_OK));
    QCOMPARE(Walk(), (Events { { "Startup", "" }, { "New E-mail", "" }, { "beep", "" } }));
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

void MediaFilesTest::damagedRegistryIsSetAside_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign") << QByteArray("[Sounds]\nBeep=/usr/share/sounds/beep.wav\n");
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage", 13);
    QTest::newRow("truncated") << QByteArray("kit-media-registry 1\nSounds\tBeep\t\n");
    QTest::newRow("cut inside a line") << QByteArray("kit-media-registry 1\nSounds\tBe");
    QTest::newRow("newer version") << QByteArray("kit-media-registry 2\nend\n");
    QTest::newRow("too few fields") << QByteArray("kit-media-registry 1\nSounds\tBeep\nend\n");
    QTest::newRow("bad escape") << QByteArray("kit-media-registry 1\nSounds\tB\\x\t\nend\n");
    QTest::newRow("relative path")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\ta.wav\nend\n");
    QTest::newRow("duplicate") << QByteArray(
        "kit-media-registry 1\nSounds\tBeep\t\nSounds\tBeep\t/a.wav\nend\n");
    QTest::newRow("after the end") << QByteArray("kit-media-registry 1\nend\nSounds\tX\t\n");
}

void MediaFilesTest::damagedRegistryIsSetAside()
{
    QFETCH(QByteArray, contents);
    QVERIFY(QDir().mkpath(QString::fromStdString(MediaRegistry::Folder())));
    WriteAll(FilePath(), contents);

    QCOMPARE(Walk(), kSystemEvents);
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged")), contents);

    // A second damage keeps the first backup.
    WriteAll(FilePath(), "damaged again");
    QCOMPARE(add_system_beep_event("Fresh"), status_t(B_OK));
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged")), contents);
    QCOMPARE(ReadAll(FilePath() + QStringLiteral(".damaged-2")), QByteArray("damaged again"));
    QCOMPARE(Walk().back().first, std::string("Fresh"));
}

void MediaFilesTest::unwritableSettingsFailWithoutCrash()
{
    // A plain file where the registry's folder should be.
    WriteAll(QString::fromStdString(MediaRegistry::Folder()), "not a folder");
    std::string file = MakeFile(QStringLiteral("a.wav")).toStdString();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(file.c_str(), &ref), status_t(B_OK));

    BMediaFiles files;
    QVERIFY(files.SetRefFor(BMediaFiles::B_SOUNDS, "Beep", ref) != B_OK);
    QVERIFY(files.RewindRefs(BMediaFiles::B_SOUNDS) != B_OK);
    QCOMPARE(files.GetNextRef(nullptr), status_t(B_NO_INIT));
    QVERIFY(add_system_beep_event("X") != B_OK);
}

void MediaFilesTest::twoProcessesWritingAtOnceLoseNothing()
{
    const int kPerProcess = 60;
    std::string file = MakeFile(QStringLiteral("shared.wav")).toStdString();
    Walk(); // the registry exists before the race

    pid_t children[2];
    for (int child = 0; child < 2; child++) {
        children[child] = fork();
        QVERIFY(children[child] >= 0);
        if (children[child] == 0) {
            entry_ref ref;
            int failures = get_ref_for_path(file.c_str(), &ref) == B_OK ? 0 : 1;
            BMediaFiles files;
            for (int i = 0; i < kPerProcess; i++) {
                std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
                status_t status = i % 2 == 0
                    ? files.SetRefFor(BMediaFiles::B_SOUNDS, name.c_str(), ref)
                    : add_system_beep_event(name.c_str());
                if (status != B_OK)
                    failures++;
            }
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
    QCOMPARE(events.size(), size_t(3 + 2 * kPerProcess));
    for (int child = 0; child < 2; child++) {
        for (int i = 0; i < kPerProcess; i++) {
            std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
            QVERIFY2(events.count(name) == 1, name.c_str());
            QCOMPARE(events[name], i % 2 == 0 ? file : std::string());
        }
    }
    // No temporary file is left behind.
    QStringList left = QDir(QString::fromStdString(MediaRegistry::Folder())).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList { "media-registry", "media-registry.lock" }));
}

QTEST_GUILESS_MAIN(MediaFilesTest)
#include "MediaFilesTest.moc"
