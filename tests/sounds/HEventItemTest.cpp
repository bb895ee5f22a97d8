// HEventItem: the cells of an event row, building a row without touching the registry, and
// the registry written by SetPath and Remove, with refusals that leave the row as it was.
#include "SoundsTestSupport.h"

#include <HEventItem.h>

#include <ResourceUtils.h>

#include <Bitmap.h>
#include <Entry.h>
#include <Errors.h>
#include <MediaFiles.h>
#include <Path.h>
#include <TypeConstants.h>

#include <QtTest>

#include <cstring>
#include <map>
#include <string>

namespace {

// The longest any QTRY wait here will wait for alerts to appear or close, in milliseconds.
constexpr int kWaitMs = 10000;

// The registry's sound events: name to stored path ("" for none), read through the kit.
std::map<std::string, std::string> Events()
{
    // On a failed rewind the map is empty. An entry whose ref gives no valid path maps to "". A
    // repeated name keeps its last path, while names that differ only in case stay separate keys.
    std::map<std::string, std::string> events;
    BMediaFiles files;
    if (files.RewindRefs(BMediaFiles::B_SOUNDS) != B_OK)
        return events;
    BString name;
    entry_ref ref;
    while (files.GetNextRef(&name, &ref) == B_OK) {
        BPath path(&ref);
        events[name.String()] = path.InitCheck() == B_OK ? path.Path() : "";
    }
    return events;
}

} // namespace

class HEventItemTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowShowsPictureNameAndSoundFile_data();
    void rowShowsPictureNameAndSoundFile();
    void buildingARowWritesNothing();
    void setPathWritesTheRegistry_data();
    void setPathWritesTheRegistry();
    void refusedChangeKeepsTheOldPath_data();
    void refusedChangeKeepsTheOldPath();
    void removeDeletesAnyEvent();

private:
    // The alert watcher is made after the application and reset before it is deleted, in
    // cleanupTestCase.
    BApplication* fApp = nullptr;
    std::unique_ptr<AlertWatcher> fAlerts;
    // Each test gets a fresh registry in init. cleanup drops it only after every alert has closed.
    std::unique_ptr<PrivateRegistry> fRegistry;
};

void HEventItemTest::initTestCase()
{
    fApp = new BApplication("application/x-vnd.quenvale.chimeleaf-rows-test");
    fAlerts = std::make_unique<AlertWatcher>();
}

void HEventItemTest::cleanupTestCase()
{
    fAlerts.reset();
    delete fApp;
}

void HEventItemTest::init()
{
    fRegistry = std::make_unique<PrivateRegistry>();
    // Each test counts only its own alerts.
    fAlerts->seen.clear();
}

void HEventItemTest::cleanup()
{
    // A test fails if an alert is still open after kWaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->Open(), 0, kWaitMs);
    fRegistry.reset();
}

void HEventItemTest::rowShowsPictureNameAndSoundFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("path");
    // QByteArray().constData() is "" rather than null, so this flag is the only way a row can pass
    // a real nullptr path.
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("file") << QByteArray("New E-mail") << QByteArray("/usr/share/sounds/ding.wav")
                          << false << QByteArray("ding.wav")
                          << QByteArray("/usr/share/sounds/ding.wav");
    QTest::newRow("no file") << QByteArray("Beep") << QByteArray() << true << QByteArray("<none>")
                             << QByteArray("");
    QTest::newRow("empty path") << QByteArray("Beep") << QByteArray("") << false
                                << QByteArray("<none>") << QByteArray("");
    // Names are shown exactly as the registry gives them.
    QTest::newRow("odd name") << QByteArray("  bEEP \xc3\xa9") << QByteArray("/a b/c d.ogg")
                              << false << QByteArray("c d.ogg") << QByteArray("/a b/c d.ogg");
}

void HEventItemTest::rowShowsPictureNameAndSoundFile()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, path);
    QFETCH(bool, nullPath);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, stored);

    // A row built with a null path still answers Path with a non-null "".
    HEventItem row(name.constData(), nullPath ? nullptr : path.constData());
    QCOMPARE(row.Name(), name.constData());
    QCOMPARE(row.GetColumnContentText(HEventItem::kNameColumn), name.constData());
    QCOMPARE(row.GetColumnContentText(HEventItem::kSoundColumn), cell.constData());
    QVERIFY(row.Path() != nullptr);
    QCOMPARE(row.Path(), stored.constData());
    // The picture column has no text, only the bitmap checked below.
    QCOMPARE(
        row.GetColumnContentText(HEventItem::kPictureColumn), static_cast<const char*>(nullptr));
    QCOMPARE(row.MinHeight(), 20.0f);
    QVERIFY(!row.IsSuperItem());
    QCOMPARE(row.OutlineLevel(), uint32(0));

    // The picture is a copy of the program's "Sound Bitmap".
    const BBitmap* picture = row.GetColumnContentBitmap(HEventItem::kPictureColumn);
    QVERIFY(picture != nullptr);
    ResourceUtils utils;
    // The caller owns the bitmap GetBitmapResource returns, so unique_ptr frees it.
    std::unique_ptr<BBitmap> resource(
        utils.GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "Sound Bitmap"));
    QVERIFY(resource != nullptr);
    // A distinct pointer shows the row holds its own copy, not the resource itself.
    QVERIFY(picture != resource.get());
    QCOMPARE(picture->Bounds(), resource->Bounds());
    // An IntegerWidth of 15 means 16 pixels across. At four bytes per RGBA32 pixel, 16 × 16 × 4
    // gives the 1024 bytes compared below.
    QCOMPARE(picture->Bounds().IntegerWidth(), 15);
    QCOMPARE(picture->Bounds().IntegerHeight(), 15);
    QCOMPARE(int(picture->ColorSpace()), int(B_RGBA32));
    QCOMPARE(picture->BitsLength(), 1024);
    QVERIFY(std::memcmp(picture->Bits(), resource->Bits(), 1024) == 0);
}

void HEventItemTest::buildingARowWritesNothing()
{
    // No registry at all: building rows must not even create one.
    {
        // The rows are destroyed at the end of this block, so whatever they write would exist
        // before the checks.
        HEventItem withFile("Startup", fRegistry->Sound("startup.wav").toUtf8().constData());
        HEventItem without("Beep", nullptr);
        // An empty path is allowed as well, and builds without error.
        HEventItem unusable("Gone", "");
    }
    // The registry file must still not exist, and no alert may have been raised.
    QVERIFY(!QFile::exists(fRegistry->FilePath()));
    QVERIFY(fAlerts->seen.isEmpty());
}

void HEventItemTest::setPathWritesTheRegistry_data()
{
    QTest::addColumn<QByteArray>("event");
    // knownBefore builds the row with Startup's old path. A row for Disk Full, which the registry
    // lacks, starts from nullptr, so SetPath must add the event.
    QTest::addColumn<bool>("knownBefore");
    QTest::addColumn<QByteArray>("newPath");
    QTest::addColumn<bool>("nullPath");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("a file") << QByteArray("Startup") << true << QByteArray("chime.wav") << false
                            << QByteArray("chime.wav");
    QTest::newRow("a file for a new event")
        << QByteArray("Disk Full") << false << QByteArray("chime.wav") << false
        << QByteArray("chime.wav");
    // A file that does not exist yet, in a folder that does, is stored all the same.
    QTest::newRow("a file not yet there")
        << QByteArray("Startup") << true << QByteArray("later.wav") << false
        << QByteArray("later.wav");
    QTest::newRow("none") << QByteArray("Startup") << true << QByteArray() << true
                          << QByteArray("<none>");
    QTest::newRow("empty") << QByteArray("Startup") << true << QByteArray("") << false
                           << QByteArray("<none>");
    QTest::newRow("none for a new event")
        << QByteArray("Disk Full") << false << QByteArray() << true << QByteArray("<none>");
}

void HEventItemTest::setPathWritesTheRegistry()
{
    QFETCH(QByteArray, event);
    QFETCH(bool, knownBefore);
    QFETCH(QByteArray, newPath);
    QFETCH(bool, nullPath);
    QFETCH(QByteArray, cell);

    const QString old = fRegistry->Sound("old.wav");
    // Before every row, the registry holds Beep without a file and Startup with old.wav.
    QVERIFY(fRegistry->Write({ SoundLine("Beep"), SoundLine("Startup", old) }));
    QByteArray path;
    if (!newPath.isEmpty()) {
        // Sound is called only for chime.wav, so that file exists while later.wav does not.
        if (newPath == "chime.wav")
            fRegistry->Sound("chime.wav");
        path = QDir(fRegistry->Sounds()).filePath(QString::fromUtf8(newPath)).toUtf8();
    } else if (!nullPath) {
        path = "";
    }

    HEventItem row(event.constData(), knownBefore ? old.toUtf8().constData() : nullptr);
    QCOMPARE(row.SetPath(nullPath ? nullptr : path.constData()), B_OK);
    QCOMPARE(row.GetColumnContentText(HEventItem::kSoundColumn), cell.constData());
    QCOMPARE(row.Path(), path.constData());

    auto events = Events();
    // The event is stored exactly once, even when it was new.
    QVERIFY(events.count(event.constData()) == 1);
    QCOMPARE(events[event.constData()], std::string(path.constData()));
    // The other events are untouched.
    QCOMPARE(events["Beep"], std::string());
    // Startup is checked only when another event was changed, since otherwise it holds the new
    // path.
    if (event != "Startup")
        QCOMPARE(events["Startup"], std::string(old.toUtf8().constData()));
    // A successful change raises no alert.
    QVERIFY(fAlerts->seen.isEmpty());
}

void HEventItemTest::refusedChangeKeepsTheOldPath_data()
{
    // When false, Refuse makes the registry reject writes, so the failure comes from the registry
    // and not from the path.
    QTest::addColumn<bool>("registryWorks");
    QTest::addColumn<QByteArray>("newPath");
    QTest::addColumn<bool>("nullPath");

    // The registry refuses a file whose folder does not exist.
    QTest::newRow("unreachable file") << true << QByteArray("/no/such/folder/x.wav") << false;
    QTest::newRow("registry refuses a file") << false << QByteArray("new.wav") << false;
    QTest::newRow("registry refuses none") << false << QByteArray() << true;
}

void HEventItemTest::refusedChangeKeepsTheOldPath()
{
    QFETCH(bool, registryWorks);
    QFETCH(QByteArray, newPath);
    QFETCH(bool, nullPath);

    const QString old = fRegistry->Sound("old.wav");
    QVERIFY(fRegistry->Write({ SoundLine("Beep"), SoundLine("Startup", old) }));
    // The bytes before the change are kept to show at the end that a refusal writes nothing.
    const QByteArray before = fRegistry->Read();
    if (!registryWorks)
        QVERIFY(fRegistry->Refuse());
    QByteArray path = newPath;
    // new.wav is created first, so its refusal can only come from the registry.
    if (newPath == "new.wav")
        path = fRegistry->Sound("new.wav").toUtf8();

    HEventItem row("Startup", old.toUtf8().constData());
    // Both the stored path and the cell keep old.wav after the refusal.
    QVERIFY(row.SetPath(nullPath ? nullptr : path.constData()) != B_OK);
    QCOMPARE(row.Path(), old.toUtf8().constData());
    QCOMPARE(row.GetColumnContentText(HEventItem::kSoundColumn), "old.wav");
    // The alert comes later, so the test waits for exactly one. It is an info alert whose text is
    // just "Error".
    QTRY_COMPARE_WITH_TIMEOUT(fAlerts->seen.size(), 1, kWaitMs);
    QCOMPARE(fAlerts->seen[0].text, QByteArray("Error"));
    QCOMPARE(fAlerts->seen[0].type, int(B_INFO_ALERT));
    QCOMPARE(fRegistry->Read(), before);
}

void HEventItemTest::removeDeletesAnyEvent()
{
    const QString old = fRegistry->Sound("old.wav");
    // Beep and beep differ only in case, and Startup has no file.
    QVERIFY(fRegistry->Write({ SoundLine("Beep", old), SoundLine("beep"), SoundLine("Startup") }));

    // System events are the window's to protect: the row removes whatever it stands for.
    HEventItem beep("Beep", old.toUtf8().constData());
    // Remove takes out only the exact-case Beep and leaves beep and Startup.
    QCOMPARE(beep.Remove(), B_OK);
    auto events = Events();
    QCOMPARE(events.count("Beep"), size_t(0));
    QCOMPARE(events.count("beep"), size_t(1));
    QCOMPARE(events.count("Startup"), size_t(1));
    // The row itself is untouched.
    QCOMPARE(beep.Path(), old.toUtf8().constData());
    // An event already gone counts as removed.
    QCOMPARE(beep.Remove(), B_OK);

    // A refused Remove reports failure and leaves the bytes as they were. Unlike a refused
    // SetPath, it raises no alert.
    const QByteArray before = fRegistry->Read();
    QVERIFY(fRegistry->Refuse());
    HEventItem startup("Startup", nullptr);
    QVERIFY(startup.Remove() != B_OK);
    QCOMPARE(fRegistry->Read(), before);
    QVERIFY(fAlerts->seen.isEmpty());
}

QTEST_MAIN(HEventItemTest)
#include "HEventItemTest.moc"
