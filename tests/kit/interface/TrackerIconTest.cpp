// BNodeInfo::GetTrackerIcon: the program's own icon for its executable, a document icon
// for other files, and the checks on the bitmap it is given.
#include <Bitmap.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Resources.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

class TrackerIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownExecutableShowsCompiledIcon_data();
    void ownExecutableShowsCompiledIcon();
    void otherFilesGetADocumentIcon();
    void unusableBitmapsAreRefused();
};

void TrackerIconTest::ownExecutableShowsCompiledIcon_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("large") << int(B_LARGE_ICON) << QByteArray("BEOS:L:STD_ICON");
    QTest::newRow("mini") << int(B_MINI_ICON) << QByteArray("BEOS:M:STD_ICON");
}

void TrackerIconTest::ownExecutableShowsCompiledIcon()
{
    QFETCH(int, side);
    QFETCH(QByteArray, name);
    BNode node(QCoreApplication::applicationFilePath().toUtf8().constData());
    BNodeInfo info(&node);
    QCOMPARE(info.InitCheck(), B_OK);
    BBitmap icon(BRect(0, 0, float(side - 1), float(side - 1)), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&icon, icon_size(side)), B_OK);

    size_t size = 0;
    const void* expected = kit_program_resources()->LoadResource(
        side == B_LARGE_ICON ? 'ICON' : 'MICN', name.constData(), &size);
    QVERIFY(expected != nullptr);
    QCOMPARE(size, size_t(side * side));
    QVERIFY(std::memcmp(icon.Bits(), expected, size) == 0);
}

void TrackerIconTest::otherFilesGetADocumentIcon()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("some text\n");
    file.close();

    BNode node(path.toUtf8().constData());
    BNodeInfo info(&node);
    BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_OK);
    // Whatever the theme offers, the icon has drawn pixels and a transparent margin.
    const auto* bits = static_cast<const uint8*>(icon.Bits());
    int drawn = 0;
    for (int32 i = 0; i < icon.BitsLength(); i++)
        drawn += bits[i] != B_TRANSPARENT_MAGIC_CMAP8;
    QVERIFY(drawn > 100);
    QVERIFY(drawn < 32 * 32);

    BBitmap rgba(BRect(0, 0, 15, 15), B_RGBA32);
    QCOMPARE(info.GetTrackerIcon(&rgba, B_MINI_ICON), B_OK);
}

void TrackerIconTest::unusableBitmapsAreRefused()
{
    BNode node(QCoreApplication::applicationFilePath().toUtf8().constData());
    BNodeInfo info(&node);
    BBitmap wrongSize(BRect(0, 0, 15, 15), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&wrongSize, B_LARGE_ICON), B_BAD_VALUE);
    QCOMPARE(info.GetTrackerIcon(nullptr, B_LARGE_ICON), B_BAD_VALUE);
    BBitmap odd(BRect(0, 0, 23, 23), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&odd, icon_size(24)), B_BAD_VALUE);

    BNodeInfo unset;
    BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
    QVERIFY(unset.GetTrackerIcon(&icon, B_LARGE_ICON) != B_OK);
}

QTEST_MAIN(TrackerIconTest)
#include "TrackerIconTest.moc"
