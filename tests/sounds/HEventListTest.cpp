// HEventList: the columns, filling from the registry (sorted, read only, edited by hand,
// damaged, unreadable),
// the selection message, removing rows, and the pop-up menu with the applications for the
// selected sound file.
#include "SoundsTestSupport.h"

#include <HEventItem.h>
#include <HEventList.h>
#include <IconMenuItem.h>
#include <Messages.h>

#include <Bitmap.h>
#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <Entry.h>
#include <Errors.h>
#include <Font.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Path.h>
#include <PopUpMenu.h>

#include <RecordingWindow.h>
#include <WindowProbe.h>

#include <QtTest>

#include <functional>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace {

// The longest any QTRY or Receive wait may take, in milliseconds.
constexpr int kWaitMs = 10000;

// The window of the list: keeps every message the list posts to it, in order.
class RecordingWindow final : public test_support::RecordingWindow {
public:
    // Only messages whose what is one of the list's three kinds end up in received. The window
    // covers 400 by 300 pixels, with no flags.
    RecordingWindow()
        : test_support::RecordingWindow(BRect(100, 100, 499, 399), "events", 0, [](uint32 what) {
            return what == kMsgSelectionChanged || what == kMsgRemoveEvent || what == kMsgOpenWith;
        })
    {
    }
};

struct FileStamp {
    // A rewrite through a new file changes the inode, and one in place changes the modification
    // time. A stat failure gives zero for both.
    ino_t inode = 0;
    time_t modified = 0;
};

FileStamp StampOf(const QString& path)
{
    struct stat info;
    if (stat(path.toLocal8Bit().constData(), &info) != 0)
        return FileStamp();
    return FileStamp { info.st_ino, info.st_mtime };
}

// Dates the file back, so that any rewrite shows in its time.
bool Backdate(const QString& path)
{
    // Both the access and modification times are set to the same fixed time in the past, so even a
    // rewrite within the same second moves the modification time.
    struct utimbuf times {
        1000000000, 1000000000
    };
    return utime(path.toLocal8Bit().constData(), &times) == 0;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// where is in window coordinates. The message is a single click with the given buttons, posted
// with the window itself as handler.
void PostMouseDown(BWindow* window, BPoint where, int32 buttons)
{
    BMessage message(B_MOUSE_DOWN);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddInt32("modifiers", 0);
    message.AddInt32("buttons", buttons);
    message.AddInt32("clicks", 1);
    window->PostMessage(&message, window);
}

void PostKey(BWindow* window, char key)
{
    // bytes is a one-character string with its terminator. raw_char goes through uchar so the
    // value never turns negative.
    char bytes[2] = { key, '\0' };
    BMessage message(B_KEY_DOWN);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", 0);
    message.AddInt32("raw_char", static_cast<uchar>(key));
    message.AddString("bytes", bytes);
    window->PostMessage(&message, window);
}

} // namespace

class HEventListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void columnsAndSorting();
    void fillsSortedFromTheRegistryWithoutWritingIt();
    void registryWithoutSoundEventsGivesAnEmptyList();
    void handEditedRegistryKeepsEveryEvent_data();
    void handEditedRegistryKeepsEveryEvent();
    void damagedRegistryShowsTheSystemEvents_data();
    void damagedRegistryShowsTheSystemEvents();
    void unreadableRegistryGivesAnEmptyListAndSaysWhyOnce();
    void rowsDrawTheirPictureAndTexts();
    void selectionTellsTheWindow();
    void removeEventTakesTheEventOutOfRegistryAndList();
    void refusedRemovalKeepsTheRow();
    void removeAllLeavesTheRegistryAlone();
    void contextMenuOffersTheApplicationsForTheFile_data();
    void contextMenuOffersTheApplicationsForTheFile();
    void secondaryPressSelectsAndOpensTheMenu();
    void secondaryPressOnEmptySpaceClearsTheSelection();

private:
    // The standard events with files, written in an order the list must not keep.
    void WriteEvents();
    // Names and SoundCells read the rows in the list's order through ItemAt. Row finds an event by
    // exact, case-sensitive name through EventAt and gives nullptr when none matches.
    QStringList Names() const;
    QStringList SoundCells() const;
    HEventItem* Row(const char* name) const;
    // Opens the list's pop-up menu by a press of the secondary button at where (list
    // coordinates) and runs choose on it once it shows.
    void PressSecondary(BPoint where, const std::function<void(BMenu*)>& choose);
    // Lets the window handle what was posted to it until it has received count messages;
    // the window stays locked outside this wait.
    bool Receive(size_t count);

    // The application and alert watcher live for the whole run; the registry, window and list are
    // new for each test.
    BApplication* fApp = nullptr;
    std::unique_ptr<AlertWatcher> fAlerts;
    std::unique_ptr<PrivateRegistry> fRegistry;
    // The folder of desktop entries under XDG_DATA_HOME, which the context menu's tests compare
    // against.
    QString fApplications;
    // Made and shown in init, then quit in cleanup, which frees the list inside it.
    RecordingWindow* fWindow = nullptr;
    HEventList* fList = nullptr;
    // The chime file's path, set by WriteEvents and used where a row's path is checked.
    QString fChime;
};

void HEventListTest::initTestCase()
{
    fApp = new BApplication("application/x-vnd.quenvale.chimeleaf-list-test");
    fAlerts = std::make_unique<AlertWatcher>();
    // A player for WAVE sounds and one for any audio, as installed desktop applications.
    fApplications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    // The folder depends on XDG_DATA_HOME, so the run stops if the environment does not set it.
    QVERIFY(!qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
    QVERIFY(QDir().mkpath(fApplications));
    QVERIFY(WriteFile(fApplications + QStringLiteral("/test-wave-player.desktop"),
        "[Desktop Entry]\nType=Application\nName=Wave Player\nExec=true %F\n"
        "MimeType=audio/x-wav;audio/vnd.wave;\n"));
    QVERIFY(WriteFile(fApplications + QStringLiteral("/test-any-audio.desktop"),
        "[Desktop Entry]\nType=Application\nName=Any Audio\nExec=true %U\nMimeType=audio/*;\n"));
    QVERIFY(WriteFile(fApplications + QStringLiteral("/mimeinfo.cache"),
        "[MIME Cache]\naudio/x-wav=test-wave-player.desktop;\n"
        "audio/vnd.wave=test-wave-player.desktop;\naudio/*=test-any-audio.desktop;\n"));
}

void HEventListTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HEventListTest::init()
{
    fRegistry = std::make_unique<PrivateRegistry>();
    fAlerts->seen.clear();
    fWindow = new RecordingWindow;
    CLVContainerView* container = nullptr;
    // The constructor hands back through container the view holding the list, and the window gets
    // the container, not the list.
    fList = new HEventList(BRect(0, 0, 380, 280), &container, "EventList");
    fWindow->AddChild(container);
    // Shown, so that it handles what the list posts to it.
    fWindow->Show();
    // The window stays locked for the test body. Receive and PressSecondary unlock it only while
    // they wait.
    fWindow->Lock();
}

void HEventListTest::cleanup()
{
    // The rows are removed while the window is still locked, before Quit.
    fList->RemoveAll();
    fWindow->Quit();
    fWindow = nullptr;
    fList = nullptr;
    // Any alert left open or seen fails the test, so tests that expect alerts clear seen
    // themselves.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    QVERIFY(fAlerts->seen.isEmpty());
    fRegistry.reset();
}

void HEventListTest::WriteEvents()
{
    // Seven lines are written, but one is not a sound line. Zither names a folder that does not
    // exist, and beep and Beep differ only in case, which leaves six sound events.
    fChime = fRegistry->Sound("chime.wav");
    const QString ding = fRegistry->Sound("ding.wav");
    const QString apple = fRegistry->Sound("Apple Pie.ogg");
    QVERIFY(fRegistry->Write({
        SoundLine("Startup", fChime),
        SoundLine("beep"),
        SoundLine("Zither", QStringLiteral("/no/such/folder/zither.wav")),
        "Other types\tAlarm\t",
        SoundLine("New E-mail", ding),
        SoundLine("Beep", fChime),
        SoundLine("apple", apple),
    }));
}

QStringList HEventListTest::Names() const
{
    QStringList names;
    for (int32 index = 0; index < fList->CountItems(); index++) {
        names << QString::fromUtf8(static_cast<HEventItem*>(fList->ItemAt(index))
                                       ->GetColumnContentText(HEventItem::kNameColumn));
    }
    return names;
}

QStringList HEventListTest::SoundCells() const
{
    QStringList cells;
    for (int32 index = 0; index < fList->CountItems(); index++) {
        cells << QString::fromUtf8(static_cast<HEventItem*>(fList->ItemAt(index))
                                       ->GetColumnContentText(HEventItem::kSoundColumn));
    }
    return cells;
}

HEventItem* HEventListTest::Row(const char* name) const
{
    // Goes through the events (CountEvents and EventAt), not the displayed items.
    for (int32 index = 0; index < fList->CountEvents(); index++) {
        if (strcmp(fList->EventAt(index)->Name(), name) == 0)
            return fList->EventAt(index);
    }
    return nullptr;
}

void HEventListTest::columnsAndSorting()
{
    QCOMPARE(fList->CountColumns(), 3);
    struct Expected {
        const char* label;
        float width;
        uint32 flags;
    };
    // The picture column has no label and is 20 wide; Event is 200 and Sound 130. Each column's
    // flags are compared as whole numbers.
    const Expected expected[]
        = { { nullptr, 20, 0x24E }, { "Event", 200, 1 }, { "Sound", 130, 1 } };
    for (int32 index = 0; index < 3; index++) {
        CLVColumn* column = fList->ColumnAt(index);
        QCOMPARE(column->GetLabel() == nullptr, expected[index].label == nullptr);
        if (expected[index].label != nullptr)
            QCOMPARE(column->GetLabel(), expected[index].label);
        QCOMPARE(column->Width(), expected[index].width);
        QCOMPARE(column->Flags(), expected[index].flags);
        QCOMPARE(column->MinWidth(), 20.0f);
    }
    int32 keys[3];
    // One sort key, the name column. The nullptr means the sort modes are not asked for.
    QCOMPARE(fList->GetSorting(keys, nullptr), 1);
    QCOMPARE(keys[0], int32(HEventItem::kNameColumn));
    QCOMPARE(fList->ListType(), B_SINGLE_SELECTION_LIST);
    QCOMPARE(fList->Name(), "EventList");
}

void HEventListTest::fillsSortedFromTheRegistryWithoutWritingIt()
{
    WriteEvents();
    // Backdating comes before the stamp, so any later write moves the modification time away from
    // it.
    QVERIFY(Backdate(fRegistry->FilePath()));
    const QByteArray before = fRegistry->Read();
    const FileStamp stamp = StampOf(fRegistry->FilePath());

    // A second fill must replace the rows, not add to them: the counts stay at six both times.
    for (int fill = 0; fill < 2; fill++) {
        fList->SetType(BMediaFiles::B_SOUNDS);
        // By name without regard to case; names equal but for case keep the registry's order.
        QCOMPARE(Names(),
            QStringList({ QStringLiteral("apple"), QStringLiteral("beep"), QStringLiteral("Beep"),
                QStringLiteral("New E-mail"), QStringLiteral("Startup"),
                QStringLiteral("Zither") }));
        // A file whose folder cannot be reached shows as none, as an event without one.
        QCOMPARE(SoundCells(),
            QStringList({ QStringLiteral("Apple Pie.ogg"), QStringLiteral("<none>"),
                QStringLiteral("chime.wav"), QStringLiteral("ding.wav"),
                QStringLiteral("chime.wav"), QStringLiteral("<none>") }));
        QCOMPARE(fList->CountEvents(), 6);
        // FullListCountItems matches CountEvents, so no row is hidden under another.
        QCOMPARE(fList->FullListCountItems(), 6);
    }
    QCOMPARE(Row("Startup")->Path(), fChime.toUtf8().constData());
    // An event whose folder cannot be reached keeps "" as its path.
    QCOMPARE(Row("Zither")->Path(), "");
    for (int32 index = 0; index < fList->CountEvents(); index++)
        QVERIFY(
            fList->EventAt(index)->GetColumnContentBitmap(HEventItem::kPictureColumn) != nullptr);

    // Listing wrote nothing: the same bytes, the same file, untouched since it was written.
    QCOMPARE(fRegistry->Read(), before);
    const FileStamp after = StampOf(fRegistry->FilePath());
    QCOMPARE(after.inode, stamp.inode);
    QCOMPARE(after.modified, stamp.modified);
    // Filling posts nothing to the window.
    QVERIFY(Receive(0));
}

void HEventListTest::registryWithoutSoundEventsGivesAnEmptyList()
{
    // A registry holding only a non-sound line gives an empty list. It does not fall back to the
    // system events the way a damaged one does.
    QVERIFY(fRegistry->Write({ "Other types\tAlarm\t" }));
    fList->SetType(BMediaFiles::B_SOUNDS);
    QCOMPARE(fList->CountEvents(), 0);
    QCOMPARE(fList->CountItems(), 0);
    QVERIFY(Receive(0));
}

void HEventListTest::handEditedRegistryKeepsEveryEvent_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each case is the same two events, Beep with a.wav and Door without a file, with the line
    // ends changed or with one line that cannot be read.
    QTest::newRow("CRLF line ends")
        << QByteArray("kit-media-registry 1\r\nSounds\tBeep\ta.wav\r\nSounds\tDoor\t\r\nend\r\n");
    QTest::newRow("no final line end")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\ta.wav\nSounds\tDoor\t\nend");
    QTest::newRow("trailing blank line")
        << QByteArray("kit-media-registry 1\nSounds\tBeep\ta.wav\nSounds\tDoor\t\nend\n\n");
    QTest::newRow("an unreadable line among them") << QByteArray(
        "kit-media-registry 1\nSounds\tBeep\ta.wav\nSounds Bad\nSounds\tDoor\t\nend\n");
}

void HEventListTest::handEditedRegistryKeepsEveryEvent()
{
    QFETCH(QByteArray, bytes);
    // WriteBytes writes these bytes as they are.
    QVERIFY(fRegistry->WriteBytes(bytes));

    fList->SetType(BMediaFiles::B_SOUNDS);
    QCOMPARE(Names(), QStringList({ QStringLiteral("Beep"), QStringLiteral("Door") }));
    // The relative path names a file beside the registry.
    QCOMPARE(SoundCells(), QStringList({ QStringLiteral("a.wav"), QStringLiteral("<none>") }));
    // The relative a.wav is taken from the folder holding the registry file.
    QCOMPARE(QString::fromUtf8(Row("Beep")->Path()),
        QFileInfo(fRegistry->FilePath()).path() + QStringLiteral("/a.wav"));
    // A hand-edited registry is neither rewritten nor moved aside.
    QCOMPARE(fRegistry->Read(), bytes);
    QVERIFY(!QFile::exists(fRegistry->FilePath() + QStringLiteral(".damaged")));
}

void HEventListTest::damagedRegistryShowsTheSystemEvents_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The length 11 is given so the embedded zero byte is kept rather than ending the data.
    QTest::newRow("not a registry") << QByteArray("\x00\xff\x13garbage\n", 11);
    // The header reads correctly, but one line uses spaces instead of tabs and the other has a
    // backslash in the name.
    QTest::newRow("nothing readable")
        << QByteArray("kit-media-registry 1\nSounds Beep /a.wav\nSounds\tB\\q\t\nend\n");
}

void HEventListTest::damagedRegistryShowsTheSystemEvents()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(fRegistry->WriteBytes(bytes));

    fList->SetType(BMediaFiles::B_SOUNDS);
    // The list falls back to three system events, none with a file.
    QCOMPARE(Names(),
        QStringList(
            { QStringLiteral("Beep"), QStringLiteral("New E-mail"), QStringLiteral("Startup") }));
    QCOMPARE(SoundCells(),
        QStringList(
            { QStringLiteral("<none>"), QStringLiteral("<none>"), QStringLiteral("<none>") }));
    // The damaged file is kept aside, as it was, and the user is told where, once.
    const QString backupPath = fRegistry->FilePath() + QStringLiteral(".damaged");
    QFile backup(backupPath);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), bytes);
    // A second fill adds no second alert: only one is seen in all.
    fList->SetType(BMediaFiles::B_SOUNDS);
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    QCOMPARE(fAlerts->seen.size(), 1);
    // The alert names the backup's path in double quotes.
    QVERIFY2(fAlerts->seen[0].text.contains("\"" + backupPath.toUtf8() + "\""),
        fAlerts->seen[0].text.constData());
    QCOMPARE(fAlerts->seen[0].type, int(B_WARNING_ALERT));
    // Cleared so cleanup's check that no alert was seen passes.
    fAlerts->seen.clear();
}

void HEventListTest::unreadableRegistryGivesAnEmptyListAndSaysWhyOnce()
{
    // A loop of links where the registry should be.
    const QByteArray path = fRegistry->FilePath().toLocal8Bit();
    QVERIFY(QDir().mkpath(QFileInfo(fRegistry->FilePath()).path()));
    // The second link points back to media-registry by a relative name. The two form a loop as
    // long as the registry file bears that name in the same folder.
    QCOMPARE(symlink("media-registry.loop", path.constData()), 0);
    QCOMPARE(symlink("media-registry", (path + ".loop").constData()), 0);

    // Two fills still give one alert: a stop alert with this exact text.
    for (int fill = 0; fill < 2; fill++) {
        fList->SetType(BMediaFiles::B_SOUNDS);
        QCOMPARE(fList->CountEvents(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    QCOMPARE(fAlerts->seen.size(), 1);
    QCOMPARE(fAlerts->seen[0].text,
        "The sound events cannot be read from \"" + path + "\": its symbolic links form a loop.");
    QCOMPARE(fAlerts->seen[0].type, int(B_STOP_ALERT));
    // The links are left in place, and nothing is kept aside as damaged.
    QVERIFY(QFileInfo(fRegistry->FilePath()).isSymLink());
    QVERIFY(!QFile::exists(fRegistry->FilePath() + QStringLiteral(".damaged")));
    fAlerts->seen.clear();

    // Once it can be read again, a later failure is told again.
    QVERIFY(QFile::remove(fRegistry->FilePath()));
    fList->SetType(BMediaFiles::B_SOUNDS);
    QCOMPARE(fList->CountEvents(), 3);
    // This remove can succeed only because the fill at 1085 left a file at the path. Linking the
    // path again recreates the loop with the .loop link still there.
    QVERIFY(QFile::remove(fRegistry->FilePath()));
    QCOMPARE(symlink("media-registry.loop", path.constData()), 0);
    fList->SetType(BMediaFiles::B_SOUNDS);
    // The failure after the good read raises a new alert, and the test waits for it to close.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->seen.size(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    fAlerts->seen.clear();
}

void HEventListTest::rowsDrawTheirPictureAndTexts()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    // Window coordinates of the first row and of its three cells.
    const BPoint origin = fList->ConvertToParent(BPoint(0, 0)) + fList->Parent()->Frame().LeftTop();
    const BRect row = fList->ItemFrame(0).OffsetByCopy(origin);
    auto cell = [&](int32 column) {
        BRect frame = fList->ColumnFrame(column).OffsetByCopy(origin);
        // BRect edges are inclusive, so a frame of Width() 19 spans 20 pixels; hence the + 1 on
        // both sides.
        return QRect(int(frame.left), int(row.top), int(frame.Width()) + 1, int(row.Height()) + 1);
    };
    // Counts the pixels in area, edges included, that pass test.
    auto count
        = [](const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
              int found = 0;
              for (int y = area.top(); y <= area.bottom(); y++) {
                  for (int x = area.left(); x <= area.right(); x++)
                      found += test(image.pixelColor(x, y)) ? 1 : 0;
              }
              return found;
          };
    auto pixels = [this] { return test_support::WindowPixels(fWindow); };
    auto isDark = [](QColor color) { return color.lightness() < 100; };
    // The speaker and wave colours are matched exactly, while text counts as any colour with
    // lightness under 100.
    auto isSpeaker = [](QColor color) { return color == QColor(0x20, 0x20, 0x20); };
    auto isWave = [](QColor color) { return color == QColor(0x33, 0x66, 0xCB); };

    // The window must be unlocked to draw. The wait ends when wave pixels show in the picture
    // cell, then one grab is taken for every check.
    fWindow->Unlock();
    QTRY_VERIFY_WITH_TIMEOUT(count(pixels(), cell(0), isWave) > 0, kWaitMs);
    fWindow->Lock();
    const QImage image = pixels();
    // The loudspeaker and its waves in the picture cell; text in the name and sound cells.
    QVERIFY(count(image, cell(0), isSpeaker) > 10);
    QVERIFY(count(image, cell(0), isWave) > 10);
    QVERIFY(count(image, cell(1), isDark) > 10);
    QVERIFY(count(image, cell(2), isDark) > 10);
    // The wave colour appears only in the picture cell.
    QCOMPARE(count(image, cell(1), isWave), 0);
}

void HEventListTest::selectionTellsTheWindow()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);

    fList->Select(fList->IndexOf(Row("Startup")));
    // Waiting for 1 and then 2 shows each Select posts exactly one message. Receive fails on any
    // extra message.
    QVERIFY(Receive(1));
    fList->Select(fList->IndexOf(Row("Zither")));
    QVERIFY(Receive(2));
    QCOMPARE(fWindow->received[0].what, kMsgSelectionChanged);
    QCOMPARE(fWindow->received[0].FindString("name"), "Startup");
    QCOMPARE(fWindow->received[0].FindString("path"), fChime.toUtf8().constData());
    QCOMPARE(fWindow->received[1].FindString("name"), "Zither");
    // A row without a usable file sends "" as its path.
    QCOMPARE(fWindow->received[1].FindString("path"), "");
    QCOMPARE(fList->SelectedEvent(), Row("Zither"));

    // Clearing the selection tells nothing.
    fList->DeselectAll();
    // Still two messages after the deselect, so clearing the selection posts nothing.
    QVERIFY(Receive(2));
    QCOMPARE(fList->SelectedEvent(), static_cast<HEventItem*>(nullptr));
}

void HEventListTest::removeEventTakesTheEventOutOfRegistryAndList()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    HEventItem* startup = Row("Startup");
    fList->Select(fList->IndexOf(startup));

    // Removing takes the event out of both the registry and the list, and clears the selection to
    // -1.
    QCOMPARE(fList->RemoveEvent(startup), B_OK);
    QCOMPARE(Row("Startup"), static_cast<HEventItem*>(nullptr));
    QCOMPARE(fList->CountEvents(), 5);
    QVERIFY(!Names().contains(QStringLiteral("Startup")));
    QVERIFY(!fRegistry->Read().contains("\tStartup\t"));
    // The lowercase beep stays, so removal matches the name exactly.
    QVERIFY(fRegistry->Read().contains("\tbeep\t"));
    QCOMPARE(fList->CurrentSelection(), int32(-1));
    // A row the list does not hold is refused.
    HEventItem stranger("Beep", nullptr);
    // A row with the same name as a listed event, but not in the list, is refused, and the
    // registry keeps Beep.
    QVERIFY(fList->RemoveEvent(&stranger) != B_OK);
    QVERIFY(fRegistry->Read().contains("\tBeep\t"));
}

void HEventListTest::refusedRemovalKeepsTheRow()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    const QByteArray before = fRegistry->Read();
    // From here on the registry refuses writes.
    QVERIFY(fRegistry->Refuse());

    HEventItem* apple = Row("apple");
    QVERIFY(fList->RemoveEvent(apple) != B_OK);
    // After the refusal the same row object is still listed and all six events remain.
    QCOMPARE(Row("apple"), apple);
    QVERIFY(fList->HasItem(apple));
    QCOMPARE(fList->CountEvents(), 6);
    QCOMPARE(fRegistry->Read(), before);
}

void HEventListTest::removeAllLeavesTheRegistryAlone()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    const QByteArray before = fRegistry->Read();
    // The selection message this posts is never checked here.
    fList->Select(0);
    fList->RemoveAll();
    QCOMPARE(fList->CountEvents(), 0);
    QCOMPARE(fList->CountItems(), 0);
    QCOMPARE(fList->FullListCountItems(), 0);
    QCOMPARE(fRegistry->Read(), before);
}

void HEventListTest::contextMenuOffersTheApplicationsForTheFile_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<bool>("fileDeleted");
    QTest::addColumn<QStringList>("apps");

    // Startup's chime.wav is offered the wave player first and then the any-audio entry.
    QTest::newRow("a WAVE sound") << QByteArray("Startup") << false
                                  << QStringList({ QStringLiteral("test-wave-player.desktop"),
                                         QStringLiteral("test-any-audio.desktop") });
    // A row without a file that can be opened offers nothing to open it with.
    QTest::newRow("its file deleted") << QByteArray("Startup") << true << QStringList();
    QTest::newRow("no file") << QByteArray("beep") << false << QStringList();
    // Without a row, what opens any audio.
    QTest::newRow("nothing selected")
        << QByteArray() << false << QStringList({ QStringLiteral("test-any-audio.desktop") });
}

void HEventListTest::contextMenuOffersTheApplicationsForTheFile()
{
    QFETCH(QByteArray, event);
    QFETCH(bool, fileDeleted);
    QFETCH(QStringList, apps);
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    // The file is deleted after the fill, so the row still holds its path.
    if (fileDeleted)
        QVERIFY(QFile::remove(QString::fromUtf8(Row(event.constData())->Path())));
    if (!event.isEmpty())
        fList->Select(fList->IndexOf(Row(event.constData())));
    const bool selected = !event.isEmpty();

    // The caller owns the menu BuildContextMenu returns.
    std::unique_ptr<BPopUpMenu> menu(fList->BuildContextMenu());
    QCOMPARE(menu->Name(), "RIGHT_CLICK");
    QVERIFY(!menu->IsRadioMode());
    QVERIFY(!menu->IsLabelFromMarked());
    BFont font;
    menu->GetFont(&font);
    QCOMPARE(font.Size(), 10.0f);
    // Three items: the Open With submenu, a middle item without a message, and Remove Event.
    QCOMPARE(menu->CountItems(), 3);

    BMenu* openWith = menu->SubmenuAt(0);
    QVERIFY(openWith != nullptr);
    QCOMPARE(menu->ItemAt(0)->Label(), "Open With…");
    // Open With is enabled only when an event is selected, even though its submenu may still list
    // applications.
    QCOMPARE(openWith->IsEnabled(), selected);
    QCOMPARE(menu->ItemAt(0)->IsEnabled(), selected);
    openWith->GetFont(&font);
    QCOMPARE(font.Size(), 10.0f);
    // Each application is shown by the name its desktop entry gives it.
    const QMap<QString, QString> names = { { "test-wave-player.desktop", "Wave Player" },
        { "test-any-audio.desktop", "Any Audio" } };
    QStringList files;
    for (int32 index = 0; index < openWith->CountItems(); index++) {
        auto* item = dynamic_cast<IconMenuItem*>(openWith->ItemAt(index));
        QVERIFY(item != nullptr);
        QVERIFY(item->Bitmap() != nullptr);
        // Each application's item carries a 16 by 16 bitmap in the 8-bit colour map.
        QCOMPARE(item->Bitmap()->Bounds(), BRect(0, 0, 15, 15));
        QCOMPARE(int(item->Bitmap()->ColorSpace()), int(B_CMAP8));
        const BMessage* message = item->Message();
        QVERIFY(message != nullptr);
        QCOMPARE(message->what, kMsgOpenWith);
        entry_ref ref;
        // refs names the desktop entry's file in fApplications.
        QCOMPARE(message->FindRef("refs", &ref), B_OK);
        files << QString::fromUtf8(ref.name);
        QCOMPARE(
            QString::fromUtf8(BPath(&ref).Path()), fApplications + QLatin1Char('/') + files.last());
        QCOMPARE(QString::fromUtf8(message->FindString("sig")),
            QStringLiteral("application/x-vnd.desktop-") + files.last().chopped(8));
        QCOMPARE(QString::fromUtf8(item->Label()), names.value(files.last()));
    }
    // The applications must come in this order, not only this set.
    QCOMPARE(files, apps);

    // The middle item carries no message.
    QVERIFY(menu->ItemAt(1)->Message() == nullptr);
    QCOMPARE(menu->ItemAt(2)->Label(), "Remove Event");
    QCOMPARE(menu->ItemAt(2)->Message()->what, kMsgRemoveEvent);
    QCOMPARE(menu->ItemAt(2)->IsEnabled(), selected);
}

bool HEventListTest::Receive(size_t count)
{
    fWindow->Unlock();
    // The window must be unlocked for its own thread to handle what was posted.
    const bool done = QTest::qWaitFor([&] { return fWindow->received.size() >= count; }, kWaitMs);
    // Anything beyond count that was posted too has arrived once the window has settled.
    const bool settled = test_support::Settle(fWindow, kWaitMs);
    fWindow->Lock();
    // True only when exactly count messages came: Receive(0) fails on any message at all, and
    // Receive(1) fails on a second one.
    return done && settled && fWindow->received.size() == count;
}

void HEventListTest::PressSecondary(BPoint where, const std::function<void(BMenu*)>& choose)
{
    bool chosen = false;
    QTimer look;
    look.setInterval(20);
    // Every 20 ms the timer looks for a shown window other than fWindow whose first child is a
    // BMenu. chosen keeps choose from running twice.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (chosen)
            return;
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            BWindow* window = be_app->WindowAt(index);
            if (window == fWindow || window->IsHidden() || window->CountChildren() == 0)
                continue;
            if (auto* menu = dynamic_cast<BMenu*>(window->ChildAt(0))) {
                chosen = true;
                choose(menu);
                return;
            }
        }
    });
    look.start();
    // The press is converted from list to window coordinates the same way as in
    // rowsDrawTheirPictureAndTexts.
    PostMouseDown(fWindow, fList->ConvertToParent(where) + fList->Parent()->Frame().LeftTop(),
        B_SECONDARY_MOUSE_BUTTON);
    // Unlocked so the window can handle the press and show the menu while the test waits.
    fWindow->Unlock();
    QTRY_VERIFY_WITH_TIMEOUT(chosen, kWaitMs);
    // The menu has closed once the window handles messages again.
    QVERIFY(test_support::Settle(fWindow, kWaitMs));
    fWindow->Lock();
}

void HEventListTest::secondaryPressSelectsAndOpensTheMenu()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    HEventItem* beep = Row("Beep");
    const BRect frame = fList->ItemFrame(fList->IndexOf(beep));

    // 60 pixels in lies past the 20-pixel picture column, in the name column, at the row's middle.
    PressSecondary(BPoint(frame.left + 60, (frame.top + frame.bottom) / 2), [](BMenu* menu) {
        BMenuItem* remove = menu->FindItem("Remove Event");
        QVERIFY(remove != nullptr && remove->IsEnabled());
        QVERIFY(menu->FindItem("Open With…")->IsEnabled());
        // Choose "Remove Event" with the keyboard: up from the top wraps to it.
        PostKey(menu->Window(), B_UP_ARROW);
        PostKey(menu->Window(), B_ENTER);
    });
    // Two messages: the selection from the press, then the removal from the menu.
    QVERIFY(Receive(2));
    QCOMPARE(fList->SelectedEvent(), beep);
    QCOMPARE(fWindow->received[0].what, kMsgSelectionChanged);
    QCOMPARE(fWindow->received[0].FindString("name"), "Beep");
    QCOMPARE(fWindow->received[1].what, kMsgRemoveEvent);
    // The list itself removes nothing.
    QCOMPARE(Row("Beep"), beep);
    QVERIFY(fRegistry->Read().contains("\tBeep\t"));
}

void HEventListTest::secondaryPressOnEmptySpaceClearsTheSelection()
{
    WriteEvents();
    fList->SetType(BMediaFiles::B_SOUNDS);
    fList->Select(0);
    // The selection message from Select(0) is taken first, so the press below is judged alone.
    QVERIFY(Receive(1));
    const BRect last = fList->ItemFrame(fList->CountItems() - 1);

    bool removeEnabled = true;
    bool openWithEnabled = true;
    // 40 pixels below the last row is empty space. The menu shows there with both items disabled,
    // and Escape closes it.
    PressSecondary(BPoint(40, last.bottom + 40), [&](BMenu* menu) {
        removeEnabled = menu->FindItem("Remove Event")->IsEnabled();
        openWithEnabled = menu->FindItem("Open With…")->IsEnabled();
        PostKey(menu->Window(), B_ESCAPE);
    });
    QVERIFY(!removeEnabled);
    QVERIFY(!openWithEnabled);
    // The press cleared the selection.
    QCOMPARE(fList->CurrentSelection(), int32(-1));
    // Still one message: clearing the selection posts nothing.
    QVERIFY(Receive(1));
}

QTEST_MAIN(HEventListTest)
#include "HEventListTest.moc"
