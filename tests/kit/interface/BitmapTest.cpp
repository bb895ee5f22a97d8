// BBitmap: geometry, archives in the platform's byte layout, damaged archives, conversions;
// and the system colour map it converts through.
#include <Bitmap.h>
#include <Message.h>
#include <SystemPalette.h>

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Registers color_space with Qt's meta-type system so the data-driven tests below can carry it in
// QTest columns and fetch it with QFETCH.
Q_DECLARE_METATYPE(color_space)

namespace {

// Builds a flattened little-endian message by hand, field by field, so the bitmap's
// archive is checked against the documented layout rather than against our own writer.
class FlatWriter {
public:
    // Appends one field: the flags byte, the four-byte type, the data size, a one-byte name
    // length, the name without its NUL, then the raw data. When flags has bit 0x02 set the size is
    // written as a single byte, so data longer than 255 bytes must go through a four-byte field
    // instead.
    void Field(uint8 flags, uint32 type, const char* name, const std::vector<uint8>& data)
    {
        fFields.push_back(flags);
        Put32(fFields, type);
        if (flags & 0x02)
            fFields.push_back(uint8(data.size()));
        else
            Put32(fFields, uint32(data.size()));
        fFields.push_back(uint8(std::strlen(name)));
        fFields.insert(fFields.end(), name, name + std::strlen(name));
        fFields.insert(fFields.end(), data.begin(), data.end());
    }

    // The header is 17 bytes (magic, checksum, size, what, flag byte), and one zero byte closes
    // the message, so with no fields the size is 18.
    std::vector<uint8> Message(uint32 what) const
    {
        const uint32 size = uint32(17 + fFields.size() + 1);
        std::vector<uint8> checked;
        Put32(checked, size);
        Put32(checked, what);
        checked.push_back(0x01);
        // The checksum reads the size and what words back as big-endian numbers, although Put32
        // wrote them little-endian, then adds the flag byte. A size of 18 is stored as 12 00 00
        // 00, so it adds 0x12000000.
        uint32 sum = 0;
        for (int i = 0; i < 8; i += 4)
            sum += uint32(checked[i]) << 24 | uint32(checked[i + 1]) << 16
                | uint32(checked[i + 2]) << 8 | checked[i + 3];
        sum += checked[8];

        // The checksum is written in front of the bytes it covers, so it has to be computed before
        // they are appended.
        std::vector<uint8> bytes { '1', 'B', 'O', 'F' };
        Put32(bytes, sum);
        bytes.insert(bytes.end(), checked.begin(), checked.end());
        bytes.insert(bytes.end(), fFields.begin(), fFields.end());
        bytes.push_back(0);
        return bytes;
    }

    // Writes the lowest byte first, so 0x01020304 becomes 04 03 02 01.
    static void Put32(std::vector<uint8>& out, uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8(value >> shift));
    }
    static std::vector<uint8> Int32(int32 value)
    {
        std::vector<uint8> out;
        Put32(out, uint32(value));
        return out;
    }
    // Copies each float's bits into a uint32 with memcpy, which keeps the exact IEEE bits without
    // breaking aliasing rules, and writes them in the same little-endian order.
    static std::vector<uint8> Rect(float l, float t, float r, float b)
    {
        std::vector<uint8> out;
        for (float value : { l, t, r, b }) {
            uint32 bits;
            std::memcpy(&bits, &value, 4);
            Put32(out, bits);
        }
        return out;
    }

private:
    std::vector<uint8> fFields;
};

// Returns an empty vector when flattening fails, so a later comparison or Unflatten sees nothing
// rather than a partly filled buffer.
std::vector<uint8> Flatten(const BMessage& message)
{
    std::vector<uint8> bytes(size_t(message.FlattenedSize()));
    if (message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())) != B_OK)
        bytes.clear();
    return bytes;
}

// A 16 by 16 archive whose fields can be left out or altered one at a time.
struct ArchiveParts {
    bool frame = true;
    BRect frameValue { 0, 0, 15, 15 };
    bool space = true;
    int32 spaceValue = B_CMAP8;
    bool rowBytes = true;
    int32 rowBytesValue = 16;
    bool data = true;
    int32 dataLength = 256;
    // When set, the archive carries the "_view_ok" and "_contiguous" booleans in place of
    // "_bmflags".
    bool oldFlags = false;
};

BMessage MakeArchive(const ArchiveParts& parts)
{
    BMessage archive;
    archive.AddString("class", "BBitmap");
    if (parts.frame)
        archive.AddRect("_frame", parts.frameValue);
    if (parts.space)
        archive.AddInt32("_cspace", parts.spaceValue);
    if (parts.oldFlags) {
        archive.AddBool("_view_ok", true);
        archive.AddBool("_contiguous", false);
    } else {
        archive.AddInt32("_bmflags", B_BITMAP_CLEAR_TO_WHITE);
    }
    if (parts.rowBytes)
        archive.AddInt32("_rowbytes", parts.rowBytesValue);
    archive.AddInt32("_screenid", 0);
    if (parts.data) {
        // The pixels are filled with 27 only so the data is not all zero. The damaged-archive
        // tests check the length, not these values.
        std::vector<uint8> pixels(size_t(parts.dataLength), 27);
        archive.AddData("_data", B_RAW_TYPE, pixels.data(), ssize_t(pixels.size()));
    }
    return archive;
}

} // namespace

Q_DECLARE_METATYPE(ArchiveParts)
Q_DECLARE_METATYPE(BRect)

class BitmapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paletteMatchesReferenceTable();
    void paletteColorsMapBackToThemselves();

    void rowsRoundToFourBytes_data();
    void rowsRoundToFourBytes();
    void newBitmapStartsAtOriginAndWhite();
    void unusableBoundsAreRefused_data();
    void unusableBoundsAreRefused();

    void archiveHasPlatformLayout();
    void archiveRoundTrips_data();
    void archiveRoundTrips();
    void damagedArchivesAreRefused_data();
    void damagedArchivesAreRefused();
    void olderArchivesAndWiderRowsAreRead();
    void instantiateChecksClass();

    void setBitsConvertsBetweenMapAndTrueColor();
    void setBitsStaysInsideTheBitmap();
};

void BitmapTest::paletteMatchesReferenceTable()
{
    QFile file(QStringLiteral(KIT_TEST_DATA_DIR "/system-palette.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Each line of the reference file holds hexadecimal RGB words separated by single spaces, and
    // blank lines and '#' comments are skipped. Every entry is expected to be opaque except index
    // 255, whose alpha is 0.
    const rgb_color* palette = kit_system_palette();
    int index = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        for (const QByteArray& word : line.split(' ')) {
            // Checked before palette[index] is read, so an overlong file fails the test instead of
            // reading past the 256 entries.
            QVERIFY2(index < 256, "table has more than 256 entries");
            const uint value = word.toUInt(nullptr, 16);
            const rgb_color expected { uint8(value >> 16), uint8(value >> 8), uint8(value),
                uint8(index == 255 ? 0 : 255) };
            QVERIFY2(palette[index] == expected, qPrintable(QStringLiteral("entry %1").arg(index)));
            index++;
        }
    }
    // Also catches a file with too few entries, which the loop alone would accept.
    QCOMPARE(index, 256);
}

void BitmapTest::paletteColorsMapBackToThemselves()
{
    const rgb_color* palette = kit_system_palette();
    // Some colours appear twice in the map; either entry is an exact match.
    for (int index = 0; index < 255; index++) {
        const uint8 found = kit_index_for_color(palette[index]);
        QVERIFY(found != B_TRANSPARENT_MAGIC_CMAP8);
        QVERIFY2(palette[found] == palette[index], qPrintable(QString::number(index)));
    }
    // White asked for with any alpha is the opaque white entry, never the transparent one.
    QVERIFY(kit_index_for_color(rgb_color { 255, 255, 255, 0 }) != B_TRANSPARENT_MAGIC_CMAP8);
}

void BitmapTest::rowsRoundToFourBytes_data()
{
    QTest::addColumn<color_space>("space");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytesPerRow");
    // Rows are padded to a multiple of four bytes. Three CMAP8 pixels take 3 bytes, padded to 4.
    // Five RGB24 pixels take 15, padded to 16. Thirty-three GRAY1 pixels take 33 bits, which is 5
    // bytes, padded to 8.
    QTest::newRow("cmap8 width 3") << B_CMAP8 << 3 << 4;
    QTest::newRow("cmap8 width 16") << B_CMAP8 << 16 << 16;
    QTest::newRow("rgba32 width 3") << B_RGBA32 << 3 << 12;
    QTest::newRow("rgb32 width 16") << B_RGB32 << 16 << 64;
    QTest::newRow("rgb24 width 5") << B_RGB24 << 5 << 16;
    QTest::newRow("gray1 width 33") << B_GRAY1 << 33 << 8;
}

void BitmapTest::rowsRoundToFourBytes()
{
    QFETCH(color_space, space);
    QFETCH(int, width);
    QFETCH(int, bytesPerRow);
    // The frame is inclusive, so right = width - 1 gives width pixels, and rows 0 to 9 give the 10
    // rows used for BitsLength.
    BBitmap bitmap(BRect(0, 0, float(width - 1), 9), space);
    QCOMPARE(bitmap.InitCheck(), B_OK);
    QCOMPARE(bitmap.BytesPerRow(), bytesPerRow);
    QCOMPARE(bitmap.BitsLength(), bytesPerRow * 10);
    QCOMPARE(bitmap.ColorSpace(), space);
}

void BitmapTest::newBitmapStartsAtOriginAndWhite()
{
    BBitmap bitmap(BRect(10, 20, 25, 35), B_CMAP8);
    QVERIFY(bitmap.IsValid());
    // The bounds are moved to the origin but keep their size: 10..25 and 20..35 become 0..15 on
    // both axes.
    QCOMPARE(bitmap.Bounds(), BRect(0, 0, 15, 15));
    QCOMPARE(bitmap.Flags(), uint32(B_BITMAP_CLEAR_TO_WHITE));
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    const rgb_color white { 255, 255, 255, 255 };
    // Only the first and last bytes are checked; both index the palette's opaque white.
    QVERIFY(kit_system_palette()[bits[0]] == white);
    QVERIFY(kit_system_palette()[bits[bitmap.BitsLength() - 1]] == white);

    BBitmap rgba(BRect(0, 0, 1, 1), B_RGBA32);
    // A 32-bit bitmap cleared to white has every byte, alpha included, set to 0xff.
    QVERIFY(std::all_of(static_cast<const uint8*>(rgba.Bits()),
        static_cast<const uint8*>(rgba.Bits()) + rgba.BitsLength(),
        [](uint8 byte) { return byte == 0xff; }));
}

void BitmapTest::unusableBoundsAreRefused_data()
{
    QTest::addColumn<BRect>("bounds");
    QTest::addColumn<color_space>("space");
    QTest::newRow("right of left") << BRect(5, 0, 4, 9) << B_CMAP8;
    QTest::newRow("not a number") << BRect(0, 0, std::nanf(""), 9) << B_CMAP8;
    // The sides are inclusive, so this asks for about a billion by a billion 4-byte pixels, a size
    // too large to allocate, which must be refused without an attempt to allocate it.
    QTest::newRow("absurdly wide") << BRect(0, 0, 1e9f, 1e9f) << B_RGBA32;
    QTest::newRow("no colour space") << BRect(0, 0, 15, 15) << B_NO_COLOR_SPACE;
    QTest::newRow("unknown colour space") << BRect(0, 0, 15, 15) << color_space(0x0100);
}

void BitmapTest::unusableBoundsAreRefused()
{
    QFETCH(BRect, bounds);
    QFETCH(color_space, space);
    BBitmap bitmap(bounds, space);
    QCOMPARE(bitmap.InitCheck(), B_BAD_VALUE);
    QVERIFY(!bitmap.IsValid());
    // After refusal Bits is null and BitsLength is 0, so code that loops over BitsLength never
    // touches the buffer.
    QCOMPARE(bitmap.Bits(), nullptr);
    QCOMPARE(bitmap.BitsLength(), 0);
}

void BitmapTest::archiveHasPlatformLayout()
{
    BBitmap bitmap(BRect(0, 0, 15, 15), B_CMAP8);
    // Pixel i holds value i, so any reordering of the data bytes shows up in the comparison.
    std::vector<uint8> pixels(256);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint8(i);
    bitmap.SetBits(pixels.data(), 256, 0, B_CMAP8);

    BMessage archive;
    QCOMPARE(bitmap.Archive(&archive), B_OK);

    FlatWriter expected;
    // The array is zero-filled after "BBitmap", so the 12 bytes copied are the seven letters, the
    // NUL and four zero bytes. The leading 8 is the string's length including its NUL.
    const char className[16] = "BBitmap";
    std::vector<uint8> classItem = FlatWriter::Int32(8);
    classItem.insert(classItem.end(), className, className + 12); // name, NUL, padding
    // Fields are listed in the order Archive must write them, because the comparison is byte for
    // byte. "_screenid" is not expected at all.
    expected.Field(0x0b, 'CSTR', "class", classItem);
    expected.Field(0x0f, 'RECT', "_frame", FlatWriter::Rect(0, 0, 15, 15));
    expected.Field(0x0f, 'LONG', "_cspace", FlatWriter::Int32(4));
    expected.Field(0x0f, 'LONG', "_bmflags", FlatWriter::Int32(1));
    expected.Field(0x0f, 'LONG', "_rowbytes", FlatWriter::Int32(16));
    expected.Field(0x0d, 'RAWT', "_data", pixels);
    // A message built without a what value is expected to flatten with what 0.
    QCOMPARE(Flatten(archive), expected.Message(0));
}

void BitmapTest::archiveRoundTrips_data()
{
    QTest::addColumn<color_space>("space");
    QTest::addColumn<BRect>("bounds");
    QTest::newRow("cmap8 16x16") << B_CMAP8 << BRect(0, 0, 15, 15);
    QTest::newRow("cmap8 odd width") << B_CMAP8 << BRect(0, 0, 2, 4);
    QTest::newRow("rgba32 16x16") << B_RGBA32 << BRect(0, 0, 15, 15);
}

void BitmapTest::archiveRoundTrips()
{
    QFETCH(color_space, space);
    QFETCH(BRect, bounds);
    BBitmap original(bounds, space, true);
    auto* bits = static_cast<uint8*>(original.Bits());
    // i * 7 + 3 wraps modulo 256 (i = 40 gives 283, stored as 27), so neighbouring bytes and rows
    // differ and a shifted copy is detected.
    for (int32 i = 0; i < original.BitsLength(); i++)
        bits[i] = uint8(i * 7 + 3);

    BMessage archive;
    QCOMPARE(original.Archive(&archive), B_OK);
    const std::vector<uint8> flat = Flatten(archive);
    BMessage read;
    // The archive goes through the flattened byte form rather than being reused as an object, so
    // the copy is read back from exactly what the writer produces.
    QCOMPARE(read.Unflatten(reinterpret_cast<const char*>(flat.data())), B_OK);

    BBitmap copy(&read);
    QCOMPARE(copy.InitCheck(), B_OK);
    QCOMPARE(copy.Bounds(), original.Bounds());
    QCOMPARE(copy.ColorSpace(), space);
    QCOMPARE(copy.BytesPerRow(), original.BytesPerRow());
    QCOMPARE(copy.Flags(), original.Flags());
    QCOMPARE(copy.BitsLength(), original.BitsLength());
    // BitsLength includes any row padding, so the padding bytes are compared too; the "odd width"
    // row has 3 pixels in a 4-byte row.
    QVERIFY(std::memcmp(copy.Bits(), original.Bits(), size_t(copy.BitsLength())) == 0);

    // A shallow archive cannot carry child views, so it does not claim to accept them.
    BMessage shallow;
    QCOMPARE(original.Archive(&shallow, false), B_OK);
    QCOMPARE(shallow.FindInt32("_bmflags") & B_BITMAP_ACCEPTS_VIEWS, 0);
}

void BitmapTest::damagedArchivesAreRefused_data()
{
    QTest::addColumn<ArchiveParts>("parts");
    // Each row starts from the default, valid ArchiveParts and applies one change, so each failure
    // can be blamed on a single field.
    const auto row = [](const char* name, auto change) {
        ArchiveParts parts;
        change(parts);
        QTest::newRow(name) << parts;
    };
    row("no frame", [](ArchiveParts& p) { p.frame = false; });
    row("no colour space", [](ArchiveParts& p) { p.space = false; });
    row("unknown colour space", [](ArchiveParts& p) { p.spaceValue = 0x7777; });
    // The 16-by-16 frame needs 16 × 16 = 256 bytes, so 255 and 257 bytes each miss by one.
    row("data one byte short", [](ArchiveParts& p) { p.dataLength = 255; });
    row("data one byte long", [](ArchiveParts& p) { p.dataLength = 257; });
    row("no data", [](ArchiveParts& p) { p.data = false; });
    row("rows shorter than the width", [](ArchiveParts& p) {
        // The data length is adjusted to match 12 × 16, so only the row length being smaller than
        // the 16-byte width can cause the refusal.
        p.rowBytesValue = 12;
        p.dataLength = 12 * 16;
    });
    row("negative row length", [](ArchiveParts& p) { p.rowBytesValue = -16; });
    row("absurd frame", [](ArchiveParts& p) { p.frameValue = BRect(0, 0, 4e9f, 15); });
    row("inverted frame", [](ArchiveParts& p) { p.frameValue = BRect(15, 15, 0, 0); });
}

void BitmapTest::damagedArchivesAreRefused()
{
    QFETCH(ArchiveParts, parts);
    BMessage archive = MakeArchive(parts);
    BBitmap bitmap(&archive);
    QCOMPARE(bitmap.InitCheck(), B_BAD_VALUE);
    QCOMPARE(bitmap.Bits(), nullptr);
    // Instantiate must return null for the same archive, not an object that failed its own
    // InitCheck.
    QCOMPARE(BBitmap::Instantiate(&archive), nullptr);
}

void BitmapTest::olderArchivesAndWiderRowsAreRead()
{
    ArchiveParts parts;
    parts.oldFlags = true;
    // A row length wider than needed is accepted when the data length matches it: 20 × 16 = 320.
    parts.rowBytesValue = 20;
    parts.dataLength = 20 * 16;
    BMessage archive = MakeArchive(parts);
    BBitmap bitmap(&archive);
    QCOMPARE(bitmap.InitCheck(), B_OK);
    QCOMPARE(bitmap.BytesPerRow(), 20);
    QCOMPARE(bitmap.Bounds(), BRect(0, 0, 15, 15));
    // An archive with the old "_view_ok" true is read as a bitmap that accepts views.
    QVERIFY(bitmap.Flags() & B_BITMAP_ACCEPTS_VIEWS);

    // Without "_rowbytes" the rows take the width rounded to four bytes.
    ArchiveParts plain;
    plain.rowBytes = false;
    BMessage plainArchive = MakeArchive(plain);
    BBitmap plainBitmap(&plainArchive);
    QCOMPARE(plainBitmap.InitCheck(), B_OK);
    QCOMPARE(plainBitmap.BytesPerRow(), 16);
}

void BitmapTest::instantiateChecksClass()
{
    BMessage archive = MakeArchive(ArchiveParts {});
    BArchivable* object = BBitmap::Instantiate(&archive);
    // Instantiate returns a BArchivable*, so the dynamic_cast confirms the object really is a
    // BBitmap. The caller owns it and deletes it.
    QVERIFY(dynamic_cast<BBitmap*>(object) != nullptr);
    delete object;

    // Every other field is still valid, so null can only come from the class name.
    archive.ReplaceString("class", "BView");
    QCOMPARE(BBitmap::Instantiate(&archive), nullptr);
}

void BitmapTest::setBitsConvertsBetweenMapAndTrueColor()
{
    const rgb_color* palette = kit_system_palette();
    // Three pixels: a map colour, a translucent pixel, and an opaque colour off the map.
    const uint8 rgba[12] = { palette[42].blue, palette[42].green, palette[42].red, 255, //
        10, 20, 30, 40, //
        1, 2, 254, 255 };
    BBitmap mapped(BRect(0, 0, 2, 0), B_CMAP8);
    mapped.SetBits(rgba, sizeof rgba, 0, B_RGBA32);
    const auto* indexes = static_cast<const uint8*>(mapped.Bits());
    QCOMPARE(int(indexes[0]), 42);
    // A pixel with alpha below opaque becomes the transparent index, not the nearest colour.
    QCOMPARE(indexes[1], B_TRANSPARENT_MAGIC_CMAP8);
    QCOMPARE(int(indexes[2]), int(kit_index_for_color(rgb_color { 254, 2, 1, 255 })));

    // Three CMAP8 pixels fill a 4-byte row, so the fourth byte is padding.
    const uint8 source[4] = { 27, B_TRANSPARENT_MAGIC_CMAP8, 63, 0 }; // one padded row
    BBitmap rgbaBitmap(BRect(0, 0, 2, 0), B_RGBA32);
    rgbaBitmap.SetBits(source, sizeof source, 0, B_CMAP8);
    const auto* pixels = static_cast<const uint8*>(rgbaBitmap.Bits());
    // Index 27 is expected to come out as grey 216, the transparent index as all zero, and index
    // 63 as opaque white. Only some bytes of each pixel are checked.
    const uint8 expected[12] = { 216, 216, 216, 255, 0, 0, 0, 0, 255, 255, 255, 255 };
    QCOMPARE(pixels[0], expected[0]);
    QCOMPARE(pixels[3], expected[3]);
    QCOMPARE(pixels[7], uint8(0)); // transparent
    QCOMPARE(pixels[8], expected[8]);
    QCOMPARE(pixels[11], expected[11]);

    // Without an alpha channel, transparency is the magic colour.
    BBitmap rgb(BRect(0, 0, 2, 0), B_RGB32);
    rgb.SetBits(source, sizeof source, 0, B_CMAP8);
    const auto* rgbPixels = static_cast<const uint8*>(rgb.Bits());
    QCOMPARE(rgbPixels[4], B_TRANSPARENT_32_BIT.blue);
    QCOMPARE(rgbPixels[5], B_TRANSPARENT_32_BIT.green);
    QCOMPARE(rgbPixels[6], B_TRANSPARENT_32_BIT.red);
    BBitmap back(BRect(0, 0, 2, 0), B_CMAP8);
    back.SetBits(rgb.Bits(), rgb.BitsLength(), 0, B_RGB32);
    // Only the 3 pixel bytes are compared; the padding byte in source is not a pixel.
    QVERIFY(std::memcmp(back.Bits(), source, 3) == 0);
}

void BitmapTest::setBitsStaysInsideTheBitmap()
{
    // Four rows of 4 one-byte pixels make 16 bytes, all cleared to the white index 63.
    BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
    std::vector<uint8> source(64, 14);
    // A write that starts on the last row copies only what fits.
    bitmap.SetBits(source.data(), int32(source.size()), 12, B_CMAP8);
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    QCOMPARE(int(bits[11]), 63);
    QCOMPARE(int(bits[12]), 14);
    QCOMPARE(int(bits[15]), 14);

    // Converting from a source longer than the bitmap stops at its last pixel.
    std::vector<uint8> wide(4 * 4 * 8, 0xff);
    BBitmap small(BRect(0, 0, 3, 3), B_CMAP8);
    small.SetBits(wide.data(), int32(wide.size()), 4, B_RGBA32);
    QCOMPARE(int(static_cast<const uint8*>(small.Bits())[15]), 63);

    // An offset outside the bitmap writes nothing.
    bitmap.SetBits(source.data(), 4, 16, B_CMAP8);
    bitmap.SetBits(source.data(), 4, -1, B_CMAP8);
    QCOMPARE(int(bits[0]), 63);
}

QTEST_GUILESS_MAIN(BitmapTest)
#include "BitmapTest.moc"
