// BNodeInfo::GetTrackerIcon: the program's own icon for its executable, a document icon
// for other files, and the checks on the bitmap it is given.
#include <Bitmap.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Resources.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

class TrackerIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ownExecutableShowsCompiledIcon_data();
    void ownExecutableShowsCompiledIcon();
    void otherFilesGetADocumentIcon();
    void unusableBitmapsAreRefused();
    void applicationsShowTheirOwnIcon_data();
    void applicationsShowTheirOwnIcon();
    void foldersGetAFolderIcon();
};

namespace {

// The colour at the centre of a B_RGBA32 icon, whose pixels are blue, green, red, alpha.
QColor CentreColour(const BBitmap& icon)
{
    // Bounds are inclusive, so a 32-pixel icon spans 0 to 31: IntegerWidth is 31 and side is 32,
    // and the centre is row 16, column 16, at byte 16 * BytesPerRow + 16 * 4. Rows are stepped by
    // BytesPerRow rather than by side * 4.
    const int side = icon.Bounds().IntegerWidth() + 1;
    const auto* pixel
        = static_cast<const uint8*>(icon.Bits()) + (side / 2) * icon.BytesPerRow() + (side / 2) * 4;
    // The bytes are stored blue, green, red, alpha, and QColor takes red, green, blue, alpha, so
    // the indices are reversed for the colour channels.
    return QColor(pixel[2], pixel[1], pixel[0], pixel[3]);
}

// Creates the file's parent folders first, since the theme and application folders may not exist
// yet. The result is false if either the folders or the PNG cannot be written.
bool WriteSquare(const QString& path, int side, QColor colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return QDir().mkpath(QFileInfo(path).path()) && image.save(path, "PNG");
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Succeeds only when every byte was written; a short write counts as a failure.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

} // namespace

void TrackerIconTest::initTestCase()
{
    // A theme icon in the user's data folder, there before the program first looks.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The theme icon and the desktop files are written under XDG_DATA_HOME. An empty value would
    // put them under the filesystem root, so the run fails instead.
    QVERIFY(!data.isEmpty());
    // Both sizes are written so that the theme lookup finds a file for the mini (16) and the large
    // (32) rows alike.
    for (int side : { 16, 32 }) {
        QVERIFY(WriteSquare(
            data + QStringLiteral("/icons/hicolor/%1x%1/apps/kit-test-themed.png").arg(side), side,
            Qt::blue));
    }
}

void TrackerIconTest::ownExecutableShowsCompiledIcon_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QByteArray>("name");
    // The side column doubles as the pixel count, and the BRect in the test is built from it. The
    // resource name fetched is the one that matches that size.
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
    // B_CMAP8 uses one byte per pixel, so the expected resource holds side * side bytes: 1024 for
    // large, 256 for mini.
    BBitmap icon(BRect(0, 0, float(side - 1), float(side - 1)), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&icon, icon_size(side)), B_OK);

    size_t size = 0;
    const void* expected = kit_program_resources()->LoadResource(
        side == B_LARGE_ICON ? 'ICON' : 'MICN', name.constData(), &size);
    QVERIFY(expected != nullptr);
    QCOMPARE(size, size_t(side * side));
    // Compares the whole bitmap with the resource as one block of side * side bytes.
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
    // Counts the pixels that are not the transparent index. More than 100 means something was
    // drawn; fewer than 1024 means the margin is left clear.
    for (int32 i = 0; i < icon.BitsLength(); i++)
        drawn += bits[i] != B_TRANSPARENT_MAGIC_CMAP8;
    QVERIFY(drawn > 100);
    QVERIFY(drawn < 32 * 32);

    // The same node also accepts a 16x16 RGBA32 bitmap for a mini icon. Only the status is
    // checked, not the pixels.
    BBitmap rgba(BRect(0, 0, 15, 15), B_RGBA32);
    QCOMPARE(info.GetTrackerIcon(&rgba, B_MINI_ICON), B_OK);
}

void TrackerIconTest::unusableBitmapsAreRefused()
{
    BNode node(QCoreApplication::applicationFilePath().toUtf8().constData());
    BNodeInfo info(&node);
    BBitmap wrongSize(BRect(0, 0, 15, 15), B_CMAP8);
    // A 16x16 bitmap asked for a large icon is refused, and so is a null bitmap. A 24x24 bitmap is
    // also refused even though it matches the size requested, so only the two standard sizes are
    // accepted.
    QCOMPARE(info.GetTrackerIcon(&wrongSize, B_LARGE_ICON), B_BAD_VALUE);
    QCOMPARE(info.GetTrackerIcon(nullptr, B_LARGE_ICON), B_BAD_VALUE);
    BBitmap odd(BRect(0, 0, 23, 23), B_CMAP8);
    QCOMPARE(info.GetTrackerIcon(&odd, icon_size(24)), B_BAD_VALUE);

    // A BNodeInfo with no node set gives an error; no particular code is required.
    BNodeInfo unset;
    BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
    QVERIFY(unset.GetTrackerIcon(&icon, B_LARGE_ICON) != B_OK);
}

void TrackerIconTest::applicationsShowTheirOwnIcon_data()
{
    QTest::addColumn<bool>("fromTheme");
    QTest::addColumn<int>("side");
    // Red comes from an icon file named by its path, and blue from the theme icon written in
    // initTestCase. The colour at the centre therefore shows which source was used.
    QTest::newRow("icon file") << false << int(B_LARGE_ICON);
    QTest::newRow("theme icon") << true << int(B_LARGE_ICON);
    QTest::newRow("theme icon, mini") << true << int(B_MINI_ICON);
}

void TrackerIconTest::applicationsShowTheirOwnIcon()
{
    QFETCH(bool, fromTheme);
    QFETCH(int, side);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!data.isEmpty());
    // A desktop application names its icon by a file's path or by a name in the icon theme.
    const QString file = data + QStringLiteral("/kit-icons/player.png");
    // The red file is written in every row, so only the Icon= line decides which picture the
    // application gets.
    QVERIFY(WriteSquare(file, 32, Qt::red));
    const QString app = data + QStringLiteral("/applications/kit-test-icon.desktop");
    QVERIFY(WriteFile(app,
        "[Desktop Entry]\nType=Application\nName=Kit Icon\nExec=true\nIcon="
            + (fromTheme ? QByteArray("kit-test-themed") : file.toUtf8()) + "\n"));

    BNode node(app.toUtf8().constData());
    BNodeInfo info(&node);
    BBitmap icon(BRect(0, 0, float(side - 1), float(side - 1)), B_RGBA32);
    QCOMPARE(info.GetTrackerIcon(&icon, icon_size(side)), B_OK);
    QCOMPARE(CentreColour(icon), fromTheme ? QColor(Qt::blue) : QColor(Qt::red));
}

void TrackerIconTest::foldersGetAFolderIcon()
{
    QTemporaryDir folder;
    BNode node(folder.path().toUtf8().constData());
    BNodeInfo info(&node);
    BBitmap icon(BRect(0, 0, 31, 31), B_RGBA32);
    QCOMPARE(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_OK);
    // The theme's folder colour is not fixed, so the test only checks that the centre was drawn
    // and is not fully transparent.
    QVERIFY(CentreColour(icon).alpha() > 0);
}

QTEST_MAIN(TrackerIconTest)
#include "TrackerIconTest.moc"
