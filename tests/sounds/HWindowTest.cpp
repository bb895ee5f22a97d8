// Chimeleaf's window: the sound menu built from the rows and the two sound folders,
// assigning and clearing through it, the open panel's files, Play and Stop, removing events
// and refusing the system ones, "Open With…", and the settings kept on the program's file.
#include <DesktopEvents.h>
#include <HApp.h>
#include <HEventItem.h>
#include <HEventList.h>
#include <HWindow.h>
#include <Messages.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <CLVColumn.h>
#include <Control.h>
#include <Entry.h>
#include <MediaFiles.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Roster.h>
#include <TextView.h>
#include <TypeConstants.h>

#include <MediaProbe.h>
#include <Settle.h>

#include <ReadOnlyFolder.h>
#include <WaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int kTimeout = 5000;
constexpr char kRunAppArgument[] = "--run-app";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Replaces the registry with these sound events (name, file path or "").
void SetRegistry(const QList<test_support::SoundEvent>& events)
{
    QVERIFY(test_support::SetSoundRegistry(events));
}

// The registry's sound events and their files, in the registry's order.
QList<test_support::SoundEvent> Registry()
{
    return test_support::SoundRegistry();
}

QByteArray RegistryPath(const QByteArray& name)
{
    for (const auto& event : Registry()) {
        if (event.first == name)
            return event.second;
    }
    return "(absent)";
}

bool InRegistry(const QByteArray& name)
{
    return RegistryPath(name) != "(absent)";
}

// What an alert showed, and the button that was pressed.
struct AlertSeen {
    QByteArray text;
    int32 buttons = 0;
    alert_type type = B_EMPTY_ALERT;
    QByteArray title;
};

// Answers the next alert the program shows (with that text, when given) with button
// `index`, noting what it showed.
void AnswerAlert(AlertSeen* seen, int32 index, const char* text = nullptr)
{
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, index, text] {
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(i));
            if (alert == nullptr || alert->IsHidden()
                || (text != nullptr && strcmp(alert->TextView()->Text(), text) != 0))
                continue;
            seen->text = alert->TextView()->Text();
            seen->title = alert->Title();
            seen->type = alert->AlertType();
            seen->buttons = 0;
            while (seen->buttons < 3 && alert->ButtonAt(seen->buttons) != nullptr)
                seen->buttons++;
            alert->ButtonAt(index)->Invoke();
            timer->stop();
            timer->deleteLater();
            return;
        }
    });
    timer->start();
}

HEventList* ListOf(HWindow* window)
{
    return dynamic_cast<HEventList*>(window->FindView("EventList"));
}

BMenuField* FieldOf(HWindow* window)
{
    return dynamic_cast<BMenuField*>(window->FindView("filemenu"));
}

QStringList MenuLabels(BMenu* menu)
{
    QStringList labels;
    for (int32 i = 0; i < menu->CountItems(); i++)
        labels << QString::fromUtf8(menu->ItemAt(i)->Label());
    return labels;
}

QByteArray MarkedLabel(HWindow* window)
{
    BMenuItem* marked = FieldOf(window)->Menu()->FindMarked();
    return marked != nullptr ? QByteArray(marked->Label()) : QByteArray();
}

int32 RowIndex(HWindow* window, const char* name)
{
    HEventList* list = ListOf(window);
    for (int32 i = 0; i < list->CountItems(); i++) {
        auto* row = dynamic_cast<HEventItem*>(list->ItemAt(i));
        if (row != nullptr && strcmp(row->Name(), name) == 0)
            return i;
    }
    return -1;
}

HEventItem* Row(HWindow* window, const char* name)
{
    int32 index = RowIndex(window, name);
    return index >= 0 ? dynamic_cast<HEventItem*>(ListOf(window)->ItemAt(index)) : nullptr;
}

// Lets the window handle everything posted to it so far.
bool Settle(HWindow* window)
{
    return test_support::Settle(window, kTimeout);
}

bool Enabled(HWindow* window, const char* name)
{
    BView* view = window->FindView(name);
    if (auto* control = dynamic_cast<BControl*>(view))
        return control->IsEnabled();
    if (auto* field = dynamic_cast<BMenuField*>(view))
        return field->IsEnabled();
    return false;
}

// The program's own file: settings live there.
BNode AppNode()
{
    app_info info;
    be_app->GetAppInfo(&info);
    return BNode(&info.ref);
}

void RemoveSettings()
{
    BNode node = AppNode();
    node.RemoveAttr("event_width");
    node.RemoveAttr("sound_width");
    node.RemoveAttr("window_rect");
}

// The child run of the settings test: starts the real application; "first" moves the
// window and widens the columns, "second" reports what it opened with; both then quit
// through the window as the user would.
int RunApp(const char* mode)
{
    auto* app = new HApp();
    QTimer::singleShot(200, [mode] {
        auto* window = dynamic_cast<HWindow*>(be_app->WindowAt(0));
        if (window == nullptr) {
            be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        window->Lock();
        HEventList* list = ListOf(window);
        if (strcmp(mode, "first") == 0) {
            window->MoveTo(70, 90);
            window->ResizeTo(500, 420);
            list->ColumnAt(1)->SetWidth(150);
            list->ColumnAt(2)->SetWidth(175.5f);
        } else {
            BRect frame = window->Frame();
            printf("frame %g %g %g %g\nwidths %g %g\n", frame.left, frame.top, frame.right,
                frame.bottom, list->ColumnAt(1)->Width(), list->ColumnAt(2)->Width());
            fflush(stdout);
        }
        window->Unlock();
        window->PostMessage(B_QUIT_REQUESTED);
    });
    app->Run();
    delete app;
    return 0;
}

} // namespace

class HWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void soundMenuOffersFoldersThenRowsSorted();
    void choosingFromTheMenuWritesTheRegistry();
    void refusedAssignmentKeepsWhatTheRegistryHolds_data();
    void refusedAssignmentKeepsWhatTheRegistryHolds();
    void readOnlyRegistryFolderListsAndRefuses();
    void fileFromTheOpenPanel_data();
    void fileFromTheOpenPanel();
    void playRestartsAndStopEndsIt();
    void removalAsksAndRefusesSystemEvents_data();
    void removalAsksAndRefusesSystemEvents();
    void refusedRemovalKeepsTheRow();
    void openWithLaunchesTheApplicationWithTheSound();
    void storedColumnWidths_data();
    void storedColumnWidths();
    void frameAndWidthsKeptAcrossTwoRuns();
    void desktopEventsListedAndAssignedThroughTheTheme();
    void restoreAsksThenBringsBackThePreviousTheme();

private:
    // A system sound theme "freedesktop" with a few sounds, and a GTK settings folder.
    void MakeDesktop();
    HWindow* OpenWindow();
    void Select(const char* name);

    BApplication* fApplication = nullptr;
    HWindow* fWindow = nullptr;
    QString fRoot;
    QString fSystemSounds;
    QString fUserSounds;
    QString fElsewhere;
    QString fSystemData;
};

void HWindowTest::initTestCase()
{
    fRoot = qEnvironmentVariable("KIT_TEST_ROOT");
    QVERIFY(!fRoot.isEmpty());
    // Settings go to the private attribute store, never onto the shared test program.
    QVERIFY(qEnvironmentVariableIsSet("KIT_ATTRIBUTE_STORE_ONLY"));
    fSystemSounds = fRoot + QStringLiteral("/system-sounds");
    fUserSounds = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/sounds");
    fElsewhere = fRoot + QStringLiteral("/elsewhere");
    qputenv("CHIMELEAF_SYSTEM_SOUNDS", fSystemSounds.toUtf8());
    // The desktop's sound themes: a private system folder, empty unless a test fills it;
    // GSettings on its keyfile back end in the private settings folder.
    fSystemData = fRoot + QStringLiteral("/system-data");
    qputenv("XDG_DATA_DIRS", fSystemData.toUtf8());
    // Files are typed through the system's MIME database, found there too.
    QVERIFY(QDir().mkpath(fSystemData));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), fSystemData + QStringLiteral("/mime")));
    qputenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
    QCOMPARE(qEnvironmentVariable("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    qunsetenv("XDG_CURRENT_DESKTOP");
    for (const QString& folder :
        { fSystemSounds + QStringLiteral("/theme/stereo"), fUserSounds, fElsewhere })
        QVERIFY(QDir().mkpath(folder));

    // The system folder: a sound at its top and a sound theme below it, whose description
    // is not a sound; the user folder: a file with the system one's name, and its own.
    QVERIFY(WriteFile(fSystemSounds + QStringLiteral("/chime.wav"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(
        fSystemSounds + QStringLiteral("/theme/stereo/ding.wav"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fSystemSounds + QStringLiteral("/theme/index.theme"), "[Sound Theme]\n"));
    // At the system folder's top, a text named as a sound and a sound named as text.
    QVERIFY(WriteFile(fSystemSounds + QStringLiteral("/readme.wav"), "Sounds of the system.\n"));
    QVERIFY(WriteFile(fSystemSounds + QStringLiteral("/alarm.txt"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fUserSounds + QStringLiteral("/chime.wav"), test_support::MakeWav(0.3)));
    QVERIFY(WriteFile(fUserSounds + QStringLiteral("/mine.wav"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fUserSounds + QStringLiteral("/zap.wav"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fUserSounds + QStringLiteral("/Bell.wav"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fElsewhere + QStringLiteral("/long.wav"), test_support::MakeWav(3)));
    QVERIFY(WriteFile(fElsewhere + QStringLiteral("/short.wav"), test_support::MakeWav(0.3)));
    QVERIFY(WriteFile(fElsewhere + QStringLiteral("/notes.txt"), "Not a sound at all.\n"));
    // Names that say the opposite of what the files hold.
    QVERIFY(WriteFile(fElsewhere + QStringLiteral("/take1.txt"), test_support::MakeWav(0.2)));
    QVERIFY(WriteFile(fElsewhere + QStringLiteral("/notes.wav"), "Not a sound at all.\n"));

    fApplication = new BApplication("application/x-vnd.quenvale.chimeleaf-test");
}

void HWindowTest::cleanupTestCase()
{
    delete fApplication;
}

void HWindowTest::init()
{
    RemoveSettings();
    SetRegistry({ { "Beep", "" }, { "Startup", "" }, { "New E-mail", "" },
        { "Door Bell", (fElsewhere + QStringLiteral("/long.wav")).toUtf8() } });
}

void HWindowTest::cleanup()
{
    if (fWindow != nullptr) {
        fWindow->Lock();
        ListOf(fWindow)->RemoveAll();
        fWindow->Quit();
        fWindow = nullptr;
    }
    // The desktop as it was: no theme of Chimeleaf's, no system theme, no GTK settings.
    (void)ChimeleafTheme().Restore();
    QDir(fSystemData + QStringLiteral("/sounds")).removeRecursively();
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0")).removeRecursively();
}

void HWindowTest::MakeDesktop()
{
    const QString theme = fSystemData + QStringLiteral("/sounds/freedesktop");
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/stereo")));
    QVERIFY(WriteFile(theme + QStringLiteral("/index.theme"),
        "[Sound Theme]\nName=Default\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n"));
    for (const char* name : { "bell.oga", "dialog-error.oga", "dialog-warning.oga" })
        QVERIFY(WriteFile(
            theme + QStringLiteral("/stereo/") + QLatin1String(name), test_support::MakeWav(3)));
    QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0")));
}

HWindow* HWindowTest::OpenWindow()
{
    fWindow = new HWindow(BRect(50, 50, 450, 400), "Chimeleaf");
    // The test gives the pulses itself.
    fWindow->SetPulseRate(0);
    fWindow->Show();
    return fWindow;
}

void HWindowTest::Select(const char* name)
{
    int32 index = RowIndex(fWindow, name);
    QVERIFY2(index >= 0, name);
    ListOf(fWindow)->Select(index);
    QVERIFY(Settle(fWindow));
    fWindow->Pulse();
}

void HWindowTest::soundMenuOffersFoldersThenRowsSorted()
{
    HWindow* window = OpenWindow();
    BMenu* menu = FieldOf(window)->Menu();
    const QStringList labels = MenuLabels(menu);
    // From the top: the user folder's own sounds (its chime.wav has the system one's name),
    // the system folder's sounds (its theme's description and its text named as a sound
    // are none; its sound named as text is one), the rows' file, then the fixed items; by
    // name within each group.
    QCOMPARE(labels,
        QStringList({ QStringLiteral("Bell.wav"), QStringLiteral("mine.wav"),
            QStringLiteral("zap.wav"), QStringLiteral("alarm.txt"), QStringLiteral("chime.wav"),
            QStringLiteral("ding.wav"), QStringLiteral("long.wav"), QString(),
            QStringLiteral("<none>"), QStringLiteral("Other…") }));
    // One item per leaf name: the one found first, the system folder's.
    entry_ref ref;
    QCOMPARE(menu->FindItem("chime.wav")->Message()->FindRef("refs", &ref), B_OK);
    QCOMPARE(
        QByteArray(BPath(&ref).Path()), (fSystemSounds + QStringLiteral("/chime.wav")).toUtf8());
    QCOMPARE(menu->FindItem("chime.wav")->Message()->what, kMsgSoundItem);

    // Nothing selected: "<none>" marked, the controls off from the first pulse.
    QCOMPARE(MarkedLabel(window), QByteArray("<none>"));
    window->Pulse();
    QVERIFY(!Enabled(window, "filemenu"));
    QVERIFY(!Enabled(window, "play"));
    QVERIFY(!Enabled(window, "stop"));
    // With no row selected the commands do nothing.
    for (uint32 what : { kMsgSoundItem, kMsgNoSound, kMsgPlay, kMsgRemoveEvent, kMsgOpenWith }) {
        BMessage message(what);
        message.AddRef("refs", &ref);
        window->PostMessage(&message);
    }
    QVERIFY(Settle(window));
    QCOMPARE(Registry().size(), 4);
    QCOMPARE(RegistryPath("Beep"), QByteArray());

    // Selecting a row turns the controls on and marks its file.
    Select("Door Bell");
    QVERIFY(Enabled(window, "filemenu"));
    QVERIFY(Enabled(window, "play"));
    QCOMPARE(MarkedLabel(window), QByteArray("long.wav"));
    QCOMPARE(QByteArray(FieldOf(window)->MenuItem()->Label()), QByteArray("long.wav"));
}

void HWindowTest::choosingFromTheMenuWritesTheRegistry()
{
    HWindow* window = OpenWindow();
    BMenu* menu = FieldOf(window)->Menu();
    Select("Startup");
    QCOMPARE(MarkedLabel(window), QByteArray("<none>"));

    // The user's choice: the item marks itself and tells the window.
    BMenuItem* ding = menu->FindItem("ding.wav");
    ding->SetMarked(true);
    ding->Invoke();
    QVERIFY(Settle(window));
    QCOMPARE(RegistryPath("Startup"),
        (fSystemSounds + QStringLiteral("/theme/stereo/ding.wav")).toUtf8());
    QCOMPARE(QByteArray(Row(window, "Startup")->GetColumnContentText(2)), QByteArray("ding.wav"));
    QCOMPARE(MarkedLabel(window), QByteArray("ding.wav"));

    // "<none>" keeps the event, without a file.
    BMenuItem* none = menu->FindItem("<none>");
    none->SetMarked(true);
    none->Invoke();
    QVERIFY(Settle(window));
    QVERIFY(InRegistry("Startup"));
    QCOMPARE(RegistryPath("Startup"), QByteArray());
    QCOMPARE(QByteArray(Row(window, "Startup")->GetColumnContentText(2)), QByteArray("<none>"));
    QCOMPARE(QByteArray(Row(window, "Startup")->Path()), QByteArray());
    // The other events are untouched.
    QCOMPARE(RegistryPath("Door Bell"), (fElsewhere + QStringLiteral("/long.wav")).toUtf8());
}

void HWindowTest::refusedAssignmentKeepsWhatTheRegistryHolds_data()
{
    QTest::addColumn<bool>("folderGone");
    QTest::newRow("its folder gone") << true;
    QTest::newRow("the file deleted") << false;
}

void HWindowTest::refusedAssignmentKeepsWhatTheRegistryHolds()
{
    QFETCH(bool, folderGone);
    // A sound that is gone by the time it is chosen is refused.
    const QString gone = fRoot + QStringLiteral("/gone");
    QVERIFY(QDir().mkpath(gone));
    QVERIFY(WriteFile(gone + QStringLiteral("/vanishing.wav"), test_support::MakeWav(0.2)));
    SetRegistry(
        { { "Beep", "" }, { "Door Bell", (fElsewhere + QStringLiteral("/long.wav")).toUtf8() },
            { "Chirp", (gone + QStringLiteral("/vanishing.wav")).toUtf8() } });
    HWindow* window = OpenWindow();
    BMenu* menu = FieldOf(window)->Menu();
    QVERIFY(menu->FindItem("vanishing.wav") != nullptr);
    if (folderGone)
        QVERIFY(QDir(gone).removeRecursively());
    else
        QVERIFY(QFile::remove(gone + QStringLiteral("/vanishing.wav")));

    Select("Door Bell");
    BMenuItem* vanishing = menu->FindItem("vanishing.wav");
    vanishing->SetMarked(true);
    AlertSeen seen;
    AnswerAlert(&seen, 0);
    vanishing->Invoke();
    QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
    QVERIFY(Settle(window));
    QCOMPARE(seen.text, QByteArray("Error"));
    // The row, its cell, the registry and the menu's mark all still show the old file.
    QCOMPARE(RegistryPath("Door Bell"), (fElsewhere + QStringLiteral("/long.wav")).toUtf8());
    QCOMPARE(QByteArray(Row(window, "Door Bell")->GetColumnContentText(2)), QByteArray("long.wav"));
    QCOMPARE(MarkedLabel(window), QByteArray("long.wav"));
}

void HWindowTest::readOnlyRegistryFolderListsAndRefuses()
{
    // A registry whose folder cannot be written, and which never had its lock file there.
    const QString folder = QString::fromStdString(test_support::MediaRegistryFolder());
    QVERIFY(QFile::remove(folder + QStringLiteral("/media-registry.lock")));
    const QByteArray before = ReadAll(folder + QStringLiteral("/media-registry"));
    test_support::ReadOnlyFolder readOnly(folder.toStdString());
    if (!readOnly.IsReadOnly())
        QSKIP("the folder cannot be made read-only here");

    HWindow* window = OpenWindow();
    // The registry's four, and the desktop's events that are not the registry's.
    int32 desktopEvents = 0;
    const DesktopEvent* events = DesktopEvents(&desktopEvents);
    int32 desktopOnly = 0;
    for (int32 i = 0; i < desktopEvents; i++)
        desktopOnly += events[i].registryName == nullptr ? 1 : 0;
    QCOMPARE(desktopOnly, 21);
    QCOMPARE(ListOf(window)->CountEvents(), 4 + desktopOnly);
    QCOMPARE(QByteArray(Row(window, "Door Bell")->GetColumnContentText(2)), QByteArray("long.wav"));

    Select("Door Bell");
    BMenuItem* chime = FieldOf(window)->Menu()->FindItem("chime.wav");
    chime->SetMarked(true);
    AlertSeen seen;
    AnswerAlert(&seen, 0);
    chime->Invoke();
    QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
    QVERIFY(Settle(window));
    QCOMPARE(seen.text, QByteArray("Error"));
    QCOMPARE(QByteArray(Row(window, "Door Bell")->GetColumnContentText(2)), QByteArray("long.wav"));
    QCOMPARE(MarkedLabel(window), QByteArray("long.wav"));
    QCOMPARE(ReadAll(folder + QStringLiteral("/media-registry")), before);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/media-registry.lock")));
}

void HWindowTest::fileFromTheOpenPanel_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a sound") << QStringLiteral("short.wav") << true;
    QTest::newRow("a text") << QStringLiteral("notes.txt") << false;
    QTest::newRow("a sound named as text") << QStringLiteral("take1.txt") << true;
    QTest::newRow("a text named as a sound") << QStringLiteral("notes.wav") << false;
}

void HWindowTest::fileFromTheOpenPanel()
{
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    HWindow* window = OpenWindow();
    BMenu* menu = FieldOf(window)->Menu();
    const int32 itemsBefore = menu->CountItems();
    Select("Beep");

    const QByteArray path = (fElsewhere + QStringLiteral("/") + file).toUtf8();
    entry_ref ref;
    QCOMPARE(get_ref_for_path(path.constData(), &ref), B_OK);
    // The user chose "Other…", which marked it.
    menu->FindItem("Other…")->SetMarked(true);
    AlertSeen seen;
    if (!accepted)
        AnswerAlert(&seen, 0);
    // Twice: a file already in the menu gets no second item.
    for (int round = 0; round < 2; round++) {
        BMessage refs(B_REFS_RECEIVED);
        refs.AddRef("refs", &ref);
        window->PostMessage(&refs);
        QVERIFY(Settle(window));
        if (!accepted)
            break;
    }

    if (accepted) {
        QCOMPARE(menu->CountItems(), itemsBefore + 1);
        QCOMPARE(QByteArray(menu->ItemAt(0)->Label()), file.toUtf8());
        QCOMPARE(RegistryPath("Beep"), path);
        QCOMPARE(MarkedLabel(window), file.toUtf8());
    } else {
        QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
        QCOMPARE(seen.text, QByteArray("This is not a audio file."));
        QCOMPARE(seen.title, QByteArray());
        QCOMPARE(seen.buttons, 1);
        QCOMPARE(seen.type, B_STOP_ALERT);
        QCOMPARE(menu->CountItems(), itemsBefore);
        QCOMPARE(RegistryPath("Beep"), QByteArray());
        QCOMPARE(MarkedLabel(window), QByteArray("<none>"));
    }

    // Cancelling the panel marks the row's file again, not "Other…".
    menu->FindItem("Other…")->SetMarked(true);
    BMessage cancel(B_CANCEL);
    cancel.AddInt32("old_what", B_REFS_RECEIVED);
    window->PostMessage(&cancel);
    QVERIFY(Settle(window));
    QCOMPARE(MarkedLabel(window), accepted ? file.toUtf8() : QByteArray("<none>"));
}

void HWindowTest::playRestartsAndStopEndsIt()
{
    HWindow* window = OpenWindow();
    // Stop before anything played does nothing.
    window->PostMessage(kMsgStop);
    QVERIFY(Settle(window));

    Select("Door Bell");
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(Enabled(window, "stop"));
    // Play again starts over; the sound still plays.
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(Enabled(window, "stop"));
    window->PostMessage(kMsgStop);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(!Enabled(window, "stop"));

    // A short sound ends by itself, and Stop turns off with it.
    window->Lock();
    Row(window, "Door Bell")
        ->SetPath((fElsewhere + QStringLiteral("/short.wav")).toUtf8().constData());
    window->Unlock();
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(Enabled(window, "stop"));
    QVERIFY(QTest::qWaitFor(
        [window] {
            window->Pulse();
            return !Enabled(window, "stop");
        },
        kTimeout));

    // A row without a file plays nothing.
    Select("Beep");
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(!Enabled(window, "stop"));
}

void HWindowTest::removalAsksAndRefusesSystemEvents_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("removed");
    const QByteArray ask = "Would you like to remove this event?";
    const QByteArray refuse = "This is a system beep event.";
    QTest::newRow("system event") << QByteArray("Startup") << 0 << refuse << 1 << false;
    QTest::newRow("another system event") << QByteArray("New E-mail") << 0 << refuse << 1 << false;
    QTest::newRow("cancelled") << QByteArray("Door Bell") << 1 << ask << 2 << false;
    QTest::newRow("confirmed") << QByteArray("Door Bell") << 0 << ask << 2 << true;
}

void HWindowTest::removalAsksAndRefusesSystemEvents()
{
    QFETCH(QByteArray, event);
    QFETCH(int, button);
    QFETCH(QByteArray, text);
    QFETCH(int, buttons);
    QFETCH(bool, removed);
    HWindow* window = OpenWindow();
    Select(event.constData());
    AlertSeen seen;
    AnswerAlert(&seen, button);
    window->PostMessage(kMsgRemoveEvent);
    QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
    QVERIFY(Settle(window));
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.title, QByteArray());
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.type, B_INFO_ALERT);
    QCOMPARE(InRegistry(event), !removed);
    QCOMPARE(RowIndex(window, event.constData()) >= 0, !removed);
    QCOMPARE(Registry().size(), removed ? 3 : 4);
    if (removed) {
        window->Pulse();
        QVERIFY(!Enabled(window, "play"));
    }
}

void HWindowTest::refusedRemovalKeepsTheRow()
{
    HWindow* window = OpenWindow();
    Select("Door Bell");
    // A registry that cannot be locked refuses every change, even to the superuser.
    const QString lock
        = QString::fromStdString(test_support::MediaRegistryPath()) + QStringLiteral(".lock");
    QVERIFY(QFile::remove(lock) || !QFile::exists(lock));
    QVERIFY(QDir().mkdir(lock));

    AlertSeen ask;
    AlertSeen error;
    AnswerAlert(&ask, 0, "Would you like to remove this event?");
    AnswerAlert(&error, 0, "Error");
    window->PostMessage(kMsgRemoveEvent);
    QVERIFY(QTest::qWaitFor([&error] { return !error.text.isEmpty(); }, kTimeout));
    QVERIFY(Settle(window));
    QCOMPARE(ask.buttons, 2);
    QCOMPARE(error.buttons, 1);
    QCOMPARE(error.title, QByteArray());
    QVERIFY(QDir().rmdir(lock));

    QVERIFY(RowIndex(window, "Door Bell") >= 0);
    QCOMPARE(ListOf(window)->SelectedEvent(), Row(window, "Door Bell"));
    QVERIFY(InRegistry("Door Bell"));
}

void HWindowTest::openWithLaunchesTheApplicationWithTheSound()
{
    // A player installed in the private data folder, with the desktop's cache of types.
    const QString applications
        = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(applications));
    const QString launched = fRoot + QStringLiteral("/launched.txt");
    const QString script = fRoot + QStringLiteral("/player.sh");
    QVERIFY(WriteFile(script,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + launched.toUtf8() + ".part\"\nmv \""
            + launched.toUtf8() + ".part\" \"" + launched.toUtf8() + "\"\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(WriteFile(applications + QStringLiteral("/chimeleaf-test-player.desktop"),
        "[Desktop Entry]\nType=Application\nName=Chimeleaf Test Player\nExec=" + script.toUtf8()
            + " %F\nMimeType=audio/x-wav;audio/vnd.wave;\n"));
    QCOMPARE(QProcess::execute(QStringLiteral("update-desktop-database"), { applications }), 0);
    QVERIFY(QFile::exists(applications + QStringLiteral("/mimeinfo.cache")));

    HWindow* window = OpenWindow();
    Select("Door Bell");
    window->Lock();
    BPopUpMenu* menu = ListOf(window)->BuildContextMenu();
    window->Unlock();
    BMenu* openWith = menu->SubmenuAt(0);
    QVERIFY(openWith != nullptr);
    QCOMPARE(QByteArray(openWith->Superitem()->Label()), QByteArray("Open With…"));
    BMenuItem* player = openWith->FindItem("Chimeleaf Test Player");
    QVERIFY2(player != nullptr, qPrintable(MenuLabels(openWith).join(QLatin1Char(','))));
    QCOMPARE(player->Message()->what, kMsgOpenWith);
    window->PostMessage(player->Message());
    delete menu;

    QVERIFY(QTest::qWaitFor([&launched] { return QFile::exists(launched); }, kTimeout));
    QFile file(launched);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().trimmed(), (fElsewhere + QStringLiteral("/long.wav")).toUtf8());
}

void HWindowTest::storedColumnWidths_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<float>("expected");
    auto floatBytes = [](float value) {
        return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
    };
    // A whole float of at least the column's minimum width is taken as it is.
    QTest::newRow("a width") << floatBytes(150.5f) << 150.5f;
    QTest::newRow("the minimum") << floatBytes(20) << 20.0f;
    // Anything else leaves the default.
    QTest::newRow("below the minimum") << floatBytes(19.5f) << 200.0f;
    QTest::newRow("negative") << floatBytes(-150) << 200.0f;
    QTest::newRow("not a number") << floatBytes(std::numeric_limits<float>::quiet_NaN()) << 200.0f;
    QTest::newRow("infinite") << floatBytes(std::numeric_limits<float>::infinity()) << 200.0f;
    QTest::newRow("too short") << floatBytes(150).left(3) << 200.0f;
    QTest::newRow("too long") << floatBytes(150) + floatBytes(150) << 200.0f;
    QTest::newRow("empty") << QByteArray() << 200.0f;
}

void HWindowTest::storedColumnWidths()
{
    QFETCH(QByteArray, stored);
    QFETCH(float, expected);
    BNode node = AppNode();
    QCOMPARE(
        node.WriteAttr("event_width", B_FLOAT_TYPE, 0, stored.constData(), size_t(stored.size())),
        ssize_t(stored.size()));
    HWindow* window = OpenWindow();
    QCOMPARE(ListOf(window)->ColumnAt(1)->Width(), expected);
    // The other column, without an attribute, keeps its default.
    QCOMPARE(ListOf(window)->ColumnAt(2)->Width(), 130.0f);
}

void HWindowTest::frameAndWidthsKeptAcrossTwoRuns()
{
    auto run = [](const char* mode) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
            { QString::fromLatin1(kRunAppArgument), QString::fromLatin1(mode) });
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QByteArray("failed: ") + process.readAllStandardError();
        return process.readAllStandardOutput();
    };
    // The first start has nothing stored and opens at the default frame, where the
    // platform puts it: the offscreen platform moves a shown window by its pretend frame.
    float left = 0, top = 0, right = 0, bottom = 0, eventWidth = 0, soundWidth = 0;
    const QByteArray first = run("second");
    QCOMPARE(sscanf(first.constData(), "frame %g %g %g %g\nwidths %g %g\n", &left, &top, &right,
                 &bottom, &eventWidth, &soundWidth),
        6);
    const float dx = left - 50, dy = top - 50;
    QVERIFY2(dx >= 0 && dx <= 10 && dy >= 0 && dy <= 10, first.constData());
    QCOMPARE(right, 450 + dx);
    QCOMPARE(bottom, 400 + dy);
    QCOMPARE(eventWidth, 200.0f);
    QCOMPARE(soundWidth, 130.0f);

    // Moved, resized and with wider columns, the window opens so the next time.
    QCOMPARE(run("first"), QByteArray());
    QCOMPARE(run("second"),
        QStringLiteral("frame %1 %2 %3 %4\nwidths 150 175.5\n")
            .arg(70 + dx)
            .arg(90 + dy)
            .arg(570 + dx)
            .arg(510 + dy)
            .toUtf8());

    // The settings are the program file's attributes of the documented types.
    attr_info info;
    BNode node = AppNode();
    QCOMPARE(node.GetAttrInfo("window_rect", &info), B_OK);
    QCOMPARE(info.type, uint32(B_RECT_TYPE));
    QCOMPARE(info.size, off_t(16));
    QCOMPARE(node.GetAttrInfo("sound_width", &info), B_OK);
    QCOMPARE(info.type, uint32(B_FLOAT_TYPE));
    QCOMPARE(info.size, off_t(4));
    // Quitting leaves every event in the registry.
    QCOMPARE(Registry().size(), 4);
}

void HWindowTest::desktopEventsListedAndAssignedThroughTheTheme()
{
    MakeDesktop();
    HWindow* window = OpenWindow();
    // Each desktop event once, under its name, with the file the desktop plays now; the
    // registry's "Beep" is the desktop's bell.
    const struct {
        const char* name;
        const char* sound;
    } shown[] = {
        { "Beep", "bell.oga" },
        { "Startup", "<none>" },
        { "New E-mail", "<none>" },
        { "Error Dialog", "dialog-error.oga" },
        { "Warning Dialog", "dialog-warning.oga" },
        { "Battery Low", "<none>" },
        { "Network Connected", "<none>" },
    };
    for (const auto& row : shown) {
        QVERIFY2(Row(window, row.name) != nullptr, row.name);
        QCOMPARE(QByteArray(Row(window, row.name)->GetColumnContentText(2)), QByteArray(row.sound));
    }
    int bells = 0;
    for (int32 i = 0; i < ListOf(window)->CountItems(); i++)
        bells
            += strcmp(dynamic_cast<HEventItem*>(ListOf(window)->ItemAt(i))->EventId(), "bell") == 0;
    QCOMPARE(bells, 1);

    // "New E-mail": one choice reaches the registry and the desktop's theme.
    Select("New E-mail");
    BMenu* menu = FieldOf(window)->Menu();
    BMenuItem* long_ = menu->FindItem("long.wav");
    long_->SetMarked(true);
    long_->Invoke();
    QVERIFY(Settle(window));
    const QString longPath = fElsewhere + QStringLiteral("/long.wav");
    QCOMPARE(RegistryPath("New E-mail"), longPath.toUtf8());
    const QString theme = fUserSounds + QStringLiteral("/chimeleaf");
    QCOMPARE(QFileInfo(theme + QStringLiteral("/stereo/message-new-email.wav")).symLinkTarget(),
        longPath);
    QCOMPARE(
        ReadAll(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0/settings.ini")),
        QByteArray("[Settings]\ngtk-sound-theme-name=chimeleaf\n"));
    QCOMPARE(QString::fromStdString(BPrivate::DesktopSoundTheme::Resolve("message-new-email")),
        longPath);

    // "<none>" for a desktop event: disabled in the theme, nothing in the registry.
    Select("Warning Dialog");
    QCOMPARE(MarkedLabel(window), QByteArray("dialog-warning.oga"));
    BMenuItem* none = menu->FindItem("<none>");
    none->SetMarked(true);
    none->Invoke();
    QVERIFY(Settle(window));
    QCOMPARE(
        QByteArray(Row(window, "Warning Dialog")->GetColumnContentText(2)), QByteArray("<none>"));
    QVERIFY(QFileInfo::exists(theme + QStringLiteral("/stereo/dialog-warning.disabled")));
    QCOMPARE(BPrivate::DesktopSoundTheme::Resolve("dialog-warning"), std::string());
    QCOMPARE(Registry().size(), 4);

    // A desktop event is never removed.
    Select("Error Dialog");
    AlertSeen seen;
    AnswerAlert(&seen, 0);
    window->PostMessage(kMsgRemoveEvent);
    QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
    QCOMPARE(seen.text, QByteArray("This is a system beep event."));
    QVERIFY(Row(window, "Error Dialog") != nullptr);

    // Play gives what the desktop plays: the inherited theme's three-second sound.
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(Enabled(window, "stop"));
    window->PostMessage(kMsgStop);
    QVERIFY(Settle(window));
    // ... and nothing for an event the theme silences.
    Select("Warning Dialog");
    window->PostMessage(kMsgPlay);
    QVERIFY(Settle(window));
    window->Pulse();
    QVERIFY(!Enabled(window, "stop"));
}

void HWindowTest::restoreAsksThenBringsBackThePreviousTheme()
{
    MakeDesktop();
    const QString settings
        = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0/settings.ini");
    QVERIFY(WriteFile(settings, "[Settings]\ngtk-sound-theme-name=freedesktop\n"));
    HWindow* window = OpenWindow();
    // Nothing to restore yet.
    AlertSeen seen;
    AnswerAlert(&seen, 0);
    window->PostMessage(kMsgRestoreTheme);
    QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
    QVERIFY(seen.text.startsWith("The desktop's sounds are the desktop's own"));

    Select("Error Dialog");
    BMenuItem* none = FieldOf(window)->Menu()->FindItem("<none>");
    none->SetMarked(true);
    none->Invoke();
    QVERIFY(Settle(window));
    QVERIFY(ReadAll(settings).contains("=chimeleaf\n"));

    // Cancel keeps everything; Restore brings the previous theme back and the row with it.
    for (int32 button : { 0, 1 }) {
        seen = AlertSeen();
        AnswerAlert(&seen, button);
        window->PostMessage(kMsgRestoreTheme);
        QVERIFY(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }, kTimeout));
        QVERIFY(Settle(window));
        QVERIFY2(seen.text.contains("\"freedesktop\""), seen.text.constData());
        QCOMPARE(seen.buttons, 2);
        QCOMPARE(ChimeleafTheme().Exists(), button == 0);
    }
    QCOMPARE(ReadAll(settings), QByteArray("[Settings]\ngtk-sound-theme-name=freedesktop\n"));
    QVERIFY(!QFileInfo::exists(fUserSounds + QStringLiteral("/chimeleaf")));
    QCOMPARE(QByteArray(Row(window, "Error Dialog")->GetColumnContentText(2)),
        QByteArray("dialog-error.oga"));
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], kRunAppArgument) == 0)
        return RunApp(argv[2]);
    HWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HWindowTest.moc"
