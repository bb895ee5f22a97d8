// The desktop's sound themes: lookup by event id over small fixture themes (inheritance,
// .disabled, the extensions, the user's folder before the system's, output profiles, shorter
// forms of an id), each case checked against libcanberra itself; the user theme written for
// assignments, played by libcanberra; the three stores of the active theme's name written
// and restored; a user's own theme inherited, never overwritten.
#include <DesktopSoundTheme.h>
#include <SoundTheme.h>

#include <AtomicReplace.h>
#include <Errors.h>

#include <WaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <canberra.h>
#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

using BPrivate::DesktopSoundTheme;
using BPrivate::SoundTheme;
namespace Settings = BPrivate::DesktopSoundSettings;

namespace {

// A short sound file that libcanberra can decode.
QByteArray Wave()
{
    return test_support::MakeWav(0.05);
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Index(const char* inherits, const char* directories = "stereo",
    const char* extra = "[stereo]\nOutputProfile=stereo\n")
{
    QByteArray text = "[Sound Theme]\nName=Fixture\nComment=A fixture\n";
    if (inherits != nullptr)
        text += QByteArray("Inherits=") + inherits + "\n";
    return text + "Directories=" + directories + "\n\n" + extra;
}

// What libcanberra did for one event: its result and the sound files it opened.
struct Played {
    int result = CA_SUCCESS;
    QStringList opened;
};

// Watches folders (and the folders below them) for files being opened.
class OpenWatch {
public:
    explicit OpenWatch(const QStringList& roots)
        : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString& root : roots)
            Add(root);
    }
    ~OpenWatch() { close(fFd); }

    // The files opened since the watch began (or since the last call), index files aside.
    QStringList Opened()
    {
        QStringList files;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t count = read(fFd, buffer, sizeof(buffer));
            if (count <= 0)
                break;
            for (ssize_t at = 0; at < count;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || (event->mask & IN_ISDIR) != 0)
                    continue;
                const QString name = QString::fromUtf8(event->name);
                if (name != QStringLiteral("index.theme"))
                    files << fFolders.value(event->wd) + QLatin1Char('/') + name;
            }
        }
        files.removeDuplicates();
        return files;
    }

private:
    void Add(const QString& folder)
    {
        const int wd = inotify_add_watch(fFd, folder.toLocal8Bit().constData(), IN_OPEN);
        if (wd < 0)
            return;
        fFolders.insert(wd, folder);
        for (const QString& child : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            Add(folder + QLatin1Char('/') + child);
    }

    int fFd;
    QHash<int, QString> fFolders;
};

struct Finish {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
};

void Finished(ca_context*, uint32_t, int, void* data)
{
    auto* finish = static_cast<Finish*>(data);
    std::lock_guard<std::mutex> hold(finish->lock);
    finish->finished = true;
    finish->done.notify_all();
}

// Asks libcanberra to play event with theme on ALSA's null device (the private home's
// .asoundrc), waits for it to finish, and notes which sound files it opened.
Played PlayWithLibcanberra(const QString& theme, const QString& event, const QStringList& roots)
{
    Played played;
    OpenWatch watch(roots);
    // One context for the whole run: its ALSA player's threads may still be ending after
    // the finish callback, and destroying the context then unloads code they run.
    static ca_context* context = [] {
        ca_context* made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_set_driver(made, "alsa");
        return made;
    }();
    if (context == nullptr) {
        played.result = CA_ERROR_INVALID;
        return played;
    }
    ca_proplist* properties = nullptr;
    ca_proplist_create(&properties);
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, event.toUtf8().constData());
    ca_proplist_sets(properties, CA_PROP_CANBERRA_XDG_THEME_NAME, theme.toUtf8().constData());
    ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
    Finish finish;
    played.result = ca_context_play_full(context, 1, properties, Finished, &finish);
    if (played.result == CA_SUCCESS) {
        std::unique_lock<std::mutex> hold(finish.lock);
        // Bounded: a stuck player fails the test instead of hanging it.
        if (!finish.done.wait_for(hold, std::chrono::seconds(20), [&] { return finish.finished; }))
            played.result = CA_ERROR_INTERNAL;
    }
    ca_proplist_destroy(properties);
    played.opened = watch.Opened();
    return played;
}

// The GNOME settings, for the tests to read and reset them directly.
GSettings* GnomeSettings()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source != nullptr
        ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE)
        : nullptr;
    if (schema == nullptr)
        return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

} // namespace

class SoundThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void iniTextKeepsWhatItDoesNotChange_data();
    void iniTextKeepsWhatItDoesNotChange();
    void lookupAgreesWithLibcanberra_data();
    void lookupAgreesWithLibcanberra();
    void inheritanceLoopEnds();
    void storesWrittenOnlyWhereTheyExist_data();
    void storesWrittenOnlyWhereTheyExist();
    void writtenThemePlayedByLibcanberraAndRestored();
    void userThemeOfTheSameNameIsNeverOverwritten();
    void fileTheDesktopCannotPlayIsRefused();

private:
    QString fUserSounds;
    QString fSystem;
    QString fSystemSounds;
    QString fChosen;
    QString fConfig;
    QStringList fRoots;
};

void SoundThemeTest::initTestCase()
{
    const QString root = qEnvironmentVariable("KIT_TEST_ROOT");
    QVERIFY(!root.isEmpty());
    QCOMPARE(qEnvironmentVariable("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    fUserSounds = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/sounds");
    fConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    fSystem = root + QStringLiteral("/system");
    fSystemSounds = fSystem + QStringLiteral("/sounds");
    fChosen = root + QStringLiteral("/chosen");
    // The system's folders: a folder without sounds first, as on a real system.
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/empty:") + fSystem).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    // GSettings finds its schemas through XDG_DATA_DIRS too: the system's, named directly.
    qputenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
    qputenv("LANG", "C");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // ALSA's null device: libcanberra plays to nowhere.
    QVERIFY(WriteFile(qEnvironmentVariable("HOME") + QStringLiteral("/.asoundrc"),
        "pcm.!default { type null }\n"));

    const QString s = fSystemSounds;
    const QString u = fUserSounds;
    QVERIFY(WriteFile(s + QStringLiteral("/freedesktop/index.theme"), Index(nullptr)));
    for (const char* name : { "bell.oga", "dialog-warning.oga", "complete.oga", "trash-empty.oga" })
        QVERIFY(
            WriteFile(s + QStringLiteral("/freedesktop/stereo/") + QLatin1String(name), Wave()));
    // parent: a theme of its own, inheriting nothing.
    QVERIFY(WriteFile(s + QStringLiteral("/parent/index.theme"), Index(nullptr)));
    QVERIFY(WriteFile(s + QStringLiteral("/parent/stereo/bell.wav"), Wave()));
    QVERIFY(WriteFile(s + QStringLiteral("/parent/stereo/dialog-error.ogg"), Wave()));
    // child inherits parent; a 5.1 folder is not for stereo output.
    QVERIFY(WriteFile(s + QStringLiteral("/child/index.theme"),
        Index("parent", "stereo,5.1",
            "[stereo]\nOutputProfile=stereo\n\n[5.1]\nOutputProfile=5.1\n")));
    QVERIFY(WriteFile(s + QStringLiteral("/child/5.1/complete.wav"), Wave()));
    QVERIFY(WriteFile(s + QStringLiteral("/child/stereo/message.wav"), Wave()));
    QVERIFY(WriteFile(s + QStringLiteral("/child/stereo/battery-low.disabled"), QByteArray()));
    QVERIFY(WriteFile(s + QStringLiteral("/child/stereo/dialog-error.wav"), Wave()));
    QVERIFY(WriteFile(s + QStringLiteral("/child/stereo/trash-empty.disabled"), QByteArray()));
    // The user's folder extends child: its files go first, even a .disabled beside a sound.
    QVERIFY(WriteFile(u + QStringLiteral("/child/stereo/dialog-error.wav"), Wave()));
    QVERIFY(WriteFile(u + QStringLiteral("/child/stereo/trash-empty.wav"), Wave()));
    QVERIFY(WriteFile(u + QStringLiteral("/child/stereo/dialog-question.disabled"), QByteArray()));
    QVERIFY(WriteFile(s + QStringLiteral("/child/stereo/dialog-question.wav"), Wave()));
    // ext: every extension at once, and two of them.
    QVERIFY(WriteFile(s + QStringLiteral("/ext/index.theme"), Index(nullptr)));
    for (const char* name : { "a.wav", "a.ogg", "a.oga", "b.wav", "b.ogg" })
        QVERIFY(WriteFile(s + QStringLiteral("/ext/stereo/") + QLatin1String(name), Wave()));
    // via inherits ext; loop inherits itself and via.
    QVERIFY(WriteFile(s + QStringLiteral("/via/index.theme"), Index("ext")));
    QVERIFY(WriteFile(s + QStringLiteral("/loop/index.theme"), Index("loop,via")));
    // A sound outside any theme.
    QVERIFY(WriteFile(s + QStringLiteral("/loose.wav"), Wave()));
    // Files a user picks.
    for (const char* name : { "mail.wav", "error.oga", "alarm.ogg", "Knock.WAV", "content.snd" })
        QVERIFY(WriteFile(fChosen + QLatin1Char('/') + QLatin1String(name), Wave()));
    QVERIFY(WriteFile(fChosen + QStringLiteral("/notes.txt"), "Not a sound.\n"));
    fRoots = { fSystemSounds, fUserSounds, fChosen };
}

void SoundThemeTest::init()
{
    // No store, no written theme: each test makes what it needs.
    QDir(fConfig + QStringLiteral("/gtk-3.0")).removeRecursively();
    QDir(fConfig + QStringLiteral("/gtk-4.0")).removeRecursively();
    QFile::remove(fConfig + QStringLiteral("/kdeglobals"));
    for (const QString& theme :
        QDir(fUserSounds).entryList({ QStringLiteral("chimeleaf*") }, QDir::Dirs))
        QDir(fUserSounds + QLatin1Char('/') + theme).removeRecursively();
    if (GSettings* settings = GnomeSettings()) {
        g_settings_reset(settings, "theme-name");
        g_settings_reset(settings, "event-sounds");
        g_settings_sync();
        g_object_unref(settings);
    }
}

void SoundThemeTest::iniTextKeepsWhatItDoesNotChange_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray() << QByteArray("[Sounds]\nTheme=new\n");
    QTest::newRow("other sections kept, section added")
        << QByteArray("# mine\n[General]\nName=x\n")
        << QByteArray("# mine\n[General]\nName=x\n\n[Sounds]\nTheme=new\n");
    QTest::newRow("key replaced in place, later copy dropped")
        << QByteArray("[Sounds]\nTheme = old\nEnable=true\nTheme=older\n[Other]\nTheme=keep\n")
        << QByteArray("[Sounds]\nTheme=new\nEnable=true\n[Other]\nTheme=keep\n");
    QTest::newRow("key added at the section's end")
        << QByteArray("[Sounds]\nEnable=true\n\n[Other]\nA=1\n")
        << QByteArray("[Sounds]\nEnable=true\nTheme=new\n\n[Other]\nA=1\n");
}

void SoundThemeTest::iniTextKeepsWhatItDoesNotChange()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    BPrivate::IniText text(before.toStdString());
    text.Set("Sounds", "Theme", "new");
    QCOMPARE(QByteArray::fromStdString(text.Text()), after);
    std::string value;
    QVERIFY(text.Get("Sounds", "Theme", &value));
    QCOMPARE(value, std::string("new"));
}

void SoundThemeTest::lookupAgreesWithLibcanberra_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("event");
    // The file found, relative to the test's root folders ("u/" the user's, "s/" the
    // system's); "disabled" or "" for none.
    QTest::addColumn<QString>("expected");
    QTest::newRow("inherited before freedesktop") << "child"
                                                  << "bell"
                                                  << "s/parent/stereo/bell.wav";
    QTest::newRow("user folder before system folder") << "child"
                                                      << "dialog-error"
                                                      << "u/child/stereo/dialog-error.wav";
    QTest::newRow("user's .disabled before system's sound") << "child"
                                                            << "dialog-question"
                                                            << "disabled";
    QTest::newRow("user's sound before system's .disabled") << "child"
                                                            << "trash-empty"
                                                            << "u/child/stereo/trash-empty.wav";
    QTest::newRow("fallback theme last") << "child"
                                         << "dialog-warning"
                                         << "s/freedesktop/stereo/dialog-warning.oga";
    QTest::newRow("disabled") << "child"
                              << "battery-low"
                              << "disabled";
    QTest::newRow("shorter form of the id") << "child"
                                            << "message-new-email"
                                            << "s/child/stereo/message.wav";
    QTest::newRow("other output profile skipped") << "child"
                                                  << "complete"
                                                  << "s/freedesktop/stereo/complete.oga";
    QTest::newRow("oga before ogg before wav") << "ext"
                                               << "a"
                                               << "s/ext/stereo/a.oga";
    QTest::newRow("ogg before wav") << "ext"
                                    << "b-c"
                                    << "s/ext/stereo/b.ogg";
    QTest::newRow("theme inheriting another") << "via"
                                              << "b"
                                              << "s/ext/stereo/b.ogg";
    QTest::newRow("unknown theme: freedesktop") << "nosuch"
                                                << "bell"
                                                << "s/freedesktop/stereo/bell.oga";
    QTest::newRow("outside any theme") << "child"
                                       << "loose"
                                       << "s/loose.wav";
    QTest::newRow("nowhere") << "child"
                             << "phone-incoming-call"
                             << "";
}

void SoundThemeTest::lookupAgreesWithLibcanberra()
{
    QFETCH(QString, theme);
    QFETCH(QString, event);
    QFETCH(QString, expected);
    QString path = expected;
    if (path.startsWith(QStringLiteral("u/")))
        path = fUserSounds + path.mid(1);
    else if (path.startsWith(QStringLiteral("s/")))
        path = fSystemSounds + path.mid(1);

    const SoundTheme::Found found = SoundTheme::Find(theme.toStdString(), event.toStdString());
    QCOMPARE(found.disabled, expected == QStringLiteral("disabled"));
    QCOMPARE(QString::fromStdString(found.path), found.disabled ? QString() : path);

    const Played played = PlayWithLibcanberra(theme, event, fRoots);
    if (expected == QStringLiteral("disabled")) {
        QCOMPARE(played.result, int(CA_ERROR_DISABLED));
        QCOMPARE(played.opened, QStringList());
    } else if (expected.isEmpty()) {
        QCOMPARE(played.result, int(CA_ERROR_NOTFOUND));
        QCOMPARE(played.opened, QStringList());
    } else {
        QCOMPARE(played.result, int(CA_SUCCESS));
        QCOMPARE(played.opened, QStringList { path });
    }
}

void SoundThemeTest::inheritanceLoopEnds()
{
    // Each theme once, the fallback last. (libcanberra gives up on such a theme; the
    // desktop's own themes and ours never loop.)
    QCOMPARE(SoundTheme::Chain("loop"),
        std::vector<std::string>({ "loop", "via", "ext", "freedesktop" }));
    QCOMPARE(SoundTheme::Find("loop", "b").path,
        (fSystemSounds + QStringLiteral("/ext/stereo/b.ogg")).toStdString());
}

void SoundThemeTest::storesWrittenOnlyWhereTheyExist_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("KDE") << "kdeglobals"
                         << "kdeglobals"
                         << QByteArray("[General]\nName=x\n\n[Sounds]\nTheme=ours\n");
    QTest::newRow("GTK 3") << "gtk-3.0/"
                           << "gtk-3.0/settings.ini"
                           << QByteArray("[Settings]\ngtk-sound-theme-name=ours\n");
    QTest::newRow("GTK 4") << "gtk-4.0/"
                           << "gtk-4.0/settings.ini"
                           << QByteArray("[Settings]\ngtk-sound-theme-name=ours\n");
}

void SoundThemeTest::storesWrittenOnlyWhereTheyExist()
{
    QFETCH(QString, made);
    QFETCH(QString, file);
    QFETCH(QByteArray, written);
    if (made.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(fConfig + QLatin1Char('/') + made));
    else
        QVERIFY(WriteFile(fConfig + QLatin1Char('/') + made, "[General]\nName=x\n"));

    QCOMPARE(Settings::ActiveTheme(), std::string("freedesktop"));
    QCOMPARE(Settings::SetActiveTheme("ours"), B_OK);
    QCOMPARE(ReadFile(fConfig + QLatin1Char('/') + file), written);
    QCOMPARE(Settings::ActiveTheme(), std::string("ours"));
    // The other file stores were not made.
    for (const QString& other :
        { QStringLiteral("kdeglobals"), QStringLiteral("gtk-3.0"), QStringLiteral("gtk-4.0") }) {
        if (!file.startsWith(other))
            QVERIFY2(!QFileInfo::exists(fConfig + QLatin1Char('/') + other), qPrintable(other));
    }
    // GNOME's schema is installed here: its key took the name, and event sounds are on.
    GSettings* settings = GnomeSettings();
    QVERIFY(settings != nullptr);
    gchar* theme = g_settings_get_string(settings, "theme-name");
    QCOMPARE(QByteArray(theme), QByteArray("ours"));
    g_free(theme);
    QVERIFY(g_settings_get_boolean(settings, "event-sounds"));
    g_object_unref(settings);
    // Through the keyfile back end: on disk in the private settings folder.
    QVERIFY(ReadFile(fConfig + QStringLiteral("/glib-2.0/settings/keyfile")).contains("'ours'"));
}

void SoundThemeTest::writtenThemePlayedByLibcanberraAndRestored()
{
    // The desktop uses child; GNOME, KDE and GTK 3 keep the name.
    QVERIFY(QDir().mkpath(fConfig + QStringLiteral("/gtk-3.0")));
    QVERIFY(WriteFile(fConfig + QStringLiteral("/kdeglobals"), "[Sounds]\nTheme=child\n"));
    QCOMPARE(Settings::SetActiveTheme("child"), B_OK);
    const QByteArray kdeBefore = ReadFile(fConfig + QStringLiteral("/kdeglobals"));

    DesktopSoundTheme theme("chimeleaf", "Chimeleaf");
    QVERIFY(!theme.Exists());
    QCOMPARE(theme.Restore(), B_ENTRY_NOT_FOUND);
    const QString chosen = fChosen + QLatin1Char('/');
    QCOMPARE(theme.Assign("message-new-email", (chosen + QStringLiteral("mail.wav")).toStdString()),
        B_OK);
    QCOMPARE(
        theme.Assign("dialog-error", (chosen + QStringLiteral("alarm.ogg")).toStdString()), B_OK);
    // Assigned again: the newer file, under its own extension, is the only one.
    QCOMPARE(
        theme.Assign("dialog-error", (chosen + QStringLiteral("error.oga")).toStdString()), B_OK);
    QCOMPARE(theme.Assign("complete", (chosen + QStringLiteral("Knock.WAV")).toStdString()), B_OK);
    QCOMPARE(
        theme.Assign("power-plug", (chosen + QStringLiteral("content.snd")).toStdString()), B_OK);
    QCOMPARE(theme.Assign("dialog-warning", ""), B_OK);
    // A sound given to an event that had none.
    QCOMPARE(
        theme.Assign("battery-low", (chosen + QStringLiteral("mail.wav")).toStdString()), B_OK);

    const QString folder = fUserSounds + QStringLiteral("/chimeleaf");
    QCOMPARE(
        QDir(folder + QStringLiteral("/stereo")).entryList(QDir::Files | QDir::System, QDir::Name),
        QStringList({ QStringLiteral("battery-low.wav"), QStringLiteral("complete.wav"),
            QStringLiteral("dialog-error.oga"), QStringLiteral("dialog-warning.disabled"),
            QStringLiteral("message-new-email.wav"), QStringLiteral("power-plug.wav") }));
    const QByteArray index = ReadFile(folder + QStringLiteral("/index.theme"));
    QVERIFY2(index.contains("\nInherits=child,freedesktop\n"), index.constData());
    QCOMPARE(theme.Previous(), std::string("child"));

    // Every store names the theme; GTK 4 has no folder and so no store.
    for (auto store : { Settings::Store::kGnome, Settings::Store::kKde, Settings::Store::kGtk3 }) {
        std::string name;
        QVERIFY2(Settings::Get(store, &name), Settings::NameOf(store));
        QCOMPARE(name, std::string("chimeleaf"));
    }
    QVERIFY(!QFileInfo::exists(fConfig + QStringLiteral("/gtk-4.0")));

    // libcanberra, given the theme's name, plays exactly the chosen files; the untouched
    // events come from child and its parents.
    const struct {
        const char* event;
        QString file;
        int result;
    } cases[] = {
        { "message-new-email", chosen + QStringLiteral("mail.wav"), CA_SUCCESS },
        { "dialog-error", chosen + QStringLiteral("error.oga"), CA_SUCCESS },
        { "complete", chosen + QStringLiteral("Knock.WAV"), CA_SUCCESS },
        { "power-plug", chosen + QStringLiteral("content.snd"), CA_SUCCESS },
        { "battery-low", chosen + QStringLiteral("mail.wav"), CA_SUCCESS },
        { "dialog-warning", QString(), CA_ERROR_DISABLED },
        { "bell", fSystemSounds + QStringLiteral("/parent/stereo/bell.wav"), CA_SUCCESS },
        { "message-new-instant", fSystemSounds + QStringLiteral("/child/stereo/message.wav"),
            CA_SUCCESS },
    };
    for (const auto& check : cases) {
        const Played played = PlayWithLibcanberra(
            QStringLiteral("chimeleaf"), QString::fromLatin1(check.event), fRoots);
        QVERIFY2(played.result == check.result, check.event);
        QCOMPARE(played.opened, check.file.isEmpty() ? QStringList() : QStringList { check.file });
        // Chimeleaf shows what libcanberra plays.
        QCOMPARE(QString::fromStdString(DesktopSoundTheme::Resolve(check.event)), check.file);
    }

    // Restoring: every store names child again, the theme is gone, the files it linked stay.
    QCOMPARE(theme.Restore(), B_OK);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(Settings::ActiveTheme(), std::string("child"));
    QCOMPARE(ReadFile(fConfig + QStringLiteral("/kdeglobals")), kdeBefore);
    QCOMPARE(ReadFile(fConfig + QStringLiteral("/gtk-3.0/settings.ini")),
        QByteArray("[Settings]\ngtk-sound-theme-name=child\n"));
    QVERIFY(QFileInfo::exists(chosen + QStringLiteral("mail.wav")));
    QCOMPARE(QString::fromStdString(DesktopSoundTheme::Resolve("message-new-email")),
        fSystemSounds + QStringLiteral("/child/stereo/message.wav"));
}

void SoundThemeTest::userThemeOfTheSameNameIsNeverOverwritten()
{
    // The user's own theme, named as ours, is the active one.
    const QString mine = fUserSounds + QStringLiteral("/chimeleaf");
    QVERIFY(WriteFile(mine + QStringLiteral("/index.theme"), Index("parent")));
    QVERIFY(WriteFile(mine + QStringLiteral("/stereo/bell.wav"), Wave()));
    QVERIFY(QDir().mkpath(fConfig + QStringLiteral("/gtk-3.0")));
    QCOMPARE(Settings::SetActiveTheme("chimeleaf"), B_OK);
    const QByteArray indexBefore = ReadFile(mine + QStringLiteral("/index.theme"));

    // A folder of the next name, not a theme at all, is passed over too.
    QVERIFY(WriteFile(fUserSounds + QStringLiteral("/chimeleaf-2/notes.txt"), "Mine.\n"));
    DesktopSoundTheme theme("chimeleaf", "Chimeleaf");
    QCOMPARE(theme.Name(), std::string("chimeleaf-3"));
    QCOMPARE(theme.Assign("bell", ""), B_OK);
    QCOMPARE(
        theme.Assign("dialog-error", (fChosen + QStringLiteral("/mail.wav")).toStdString()), B_OK);
    QCOMPARE(Settings::ActiveTheme(), std::string("chimeleaf-3"));
    QCOMPARE(ReadFile(mine + QStringLiteral("/index.theme")), indexBefore);
    QCOMPARE(QDir(mine + QStringLiteral("/stereo")).entryList(QDir::Files),
        QStringList { QStringLiteral("bell.wav") });
    QVERIFY(ReadFile(fUserSounds + QStringLiteral("/chimeleaf-3/index.theme"))
                .contains("\nInherits=chimeleaf,freedesktop\n"));
    // Its own sounds still play where ours has none.
    QCOMPARE(QString::fromStdString(DesktopSoundTheme::Resolve("dialog-error")),
        fChosen + QStringLiteral("/mail.wav"));
    QCOMPARE(QString::fromStdString(DesktopSoundTheme::Resolve("bell")), QString());
    QCOMPARE(
        PlayWithLibcanberra(QStringLiteral("chimeleaf-3"), QStringLiteral("bell"), fRoots).result,
        int(CA_ERROR_DISABLED));

    QCOMPARE(theme.Restore(), B_OK);
    QCOMPARE(Settings::ActiveTheme(), std::string("chimeleaf"));
    QCOMPARE(ReadFile(mine + QStringLiteral("/index.theme")), indexBefore);
    QVERIFY(QFileInfo::exists(mine + QStringLiteral("/stereo/bell.wav")));
    QVERIFY(!QFileInfo::exists(fUserSounds + QStringLiteral("/chimeleaf-3")));
    QCOMPARE(
        ReadFile(fUserSounds + QStringLiteral("/chimeleaf-2/notes.txt")), QByteArray("Mine.\n"));
}

void SoundThemeTest::fileTheDesktopCannotPlayIsRefused()
{
    QVERIFY(QDir().mkpath(fConfig + QStringLiteral("/gtk-3.0")));
    DesktopSoundTheme theme("chimeleaf", "Chimeleaf");
    QCOMPARE(
        theme.Assign("bell", (fChosen + QStringLiteral("/notes.txt")).toStdString()), B_BAD_TYPE);
    QCOMPARE(theme.Assign("bell", (fChosen + QStringLiteral("/gone.wav")).toStdString()),
        B_ENTRY_NOT_FOUND);
    QCOMPARE(theme.Assign("../bell", (fChosen + QStringLiteral("/mail.wav")).toStdString()),
        B_BAD_VALUE);
    // Nothing was written, and the desktop's theme is still its own.
    QVERIFY(!theme.Exists());
    QCOMPARE(Settings::ActiveTheme(), std::string("freedesktop"));
}

QTEST_GUILESS_MAIN(SoundThemeTest)
#include "SoundThemeTest.moc"
