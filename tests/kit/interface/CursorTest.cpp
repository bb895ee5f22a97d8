// BCursor: the 68-byte cursor data, its hot spot order, and how the desktop shows it.
#include <Cursor.h>

#include "CursorPrivate.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <cstring>

namespace {

// A 16 by 16 cursor: a filled square in rows 2 to 5, columns 8 to 11, hot spot at row 3,
// column 9; the mask covers the square and one more row below it.
void MakeSquareCursor(unsigned char data[68])
{
    std::memset(data, 0, 68);
    data[0] = 16;
    data[1] = 1;
    data[2] = 3; // row
    data[3] = 9; // column
    for (int row = 2; row <= 5; row++)
        data[4 + row * 2 + 1] = 0xf0; // columns 8 to 11 live in the row's second byte
    for (int row = 2; row <= 6; row++)
        data[36 + row * 2 + 1] = 0xf0;
}

} // namespace

class CursorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRowBeforeColumn();
    void imageCursorKeepsItsPixels();
    void platformCursorsBecomeDesktopShapes();
    void malformedDataGivesOrdinaryPointer_data();
    void malformedDataGivesOrdinaryPointer();
};

void CursorTest::readsRowBeforeColumn()
{
    unsigned char data[68];
    MakeSquareCursor(data);
    BCursor cursor(data);
    QCOMPARE(BCursorPrivate::HotSpot(&cursor), QPoint(9, 3));
    QCOMPARE(BCursorPrivate::ImageRow(&cursor, 2), uint16(0x00f0));
    QCOMPARE(BCursorPrivate::MaskRow(&cursor, 6), uint16(0x00f0));
    QCOMPARE(BCursorPrivate::ImageRow(&cursor, 6), uint16(0));
}

void CursorTest::imageCursorKeepsItsPixels()
{
    unsigned char data[68];
    MakeSquareCursor(data);
    // The cursor copies its data: changing the caller's bytes afterwards changes nothing.
    BCursor cursor(data);
    std::memset(data, 0, sizeof data);

    const QCursor qtCursor = BCursorPrivate::QtCursor(&cursor);
    QCOMPARE(qtCursor.shape(), Qt::BitmapCursor);
    QCOMPARE(qtCursor.hotSpot(), QPoint(9, 3));
    const QImage image = qtCursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mask = qtCursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(16, 16));
    // Black where the image is set, and drawn exactly where the mask is set.
    QCOMPARE(qGray(image.pixel(8, 2)), 0);
    QVERIFY(qGray(image.pixel(7, 2)) > 128);
    QCOMPARE(qGray(mask.pixel(11, 6)), 0);
    QVERIFY(qGray(mask.pixel(11, 7)) > 128);
    QVERIFY(qGray(mask.pixel(12, 3)) > 128);

    BCursor copy(cursor);
    QCOMPARE(BCursorPrivate::HotSpot(&copy), QPoint(9, 3));
}

void CursorTest::platformCursorsBecomeDesktopShapes()
{
    BCursor hand(B_HAND_CURSOR);
    BCursor beam(B_I_BEAM_CURSOR);
    QCOMPARE(BCursorPrivate::QtCursor(&hand).shape(), Qt::ArrowCursor);
    QCOMPARE(BCursorPrivate::QtCursor(&beam).shape(), Qt::IBeamCursor);
    QCOMPARE(BCursorPrivate::QtCursor(B_CURSOR_SYSTEM_DEFAULT).shape(), Qt::ArrowCursor);
    QCOMPARE(BCursorPrivate::QtCursor(B_CURSOR_I_BEAM).shape(), Qt::IBeamCursor);
    // Both built-in images are themselves well formed.
    QCOMPARE(int(B_HAND_CURSOR[0]), 16);
    QCOMPARE(int(B_I_BEAM_CURSOR[1]), 1);
}

void CursorTest::malformedDataGivesOrdinaryPointer_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::newRow("size not 16") << 0 << 32;
    QTest::newRow("two bits per pixel") << 1 << 2;
    QTest::newRow("hot spot row outside") << 2 << 16;
    QTest::newRow("hot spot column outside") << 3 << 200;
}

void CursorTest::malformedDataGivesOrdinaryPointer()
{
    QFETCH(int, byte);
    QFETCH(int, value);
    unsigned char data[68];
    MakeSquareCursor(data);
    data[byte] = static_cast<unsigned char>(value);
    BCursor cursor(data);
    QCOMPARE(BCursorPrivate::QtCursor(&cursor).shape(), Qt::ArrowCursor);
    BCursor none(nullptr);
    QCOMPARE(BCursorPrivate::QtCursor(&none).shape(), Qt::ArrowCursor);
}

QTEST_MAIN(CursorTest)
#include "CursorTest.moc"
