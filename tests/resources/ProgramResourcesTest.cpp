// A program's compiled-in resources: its pictures, version record and icons, as the
// program finds them. Built once per program (PROGRAM_QUILLMERE says which).
#include <Bitmap.h>
#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <QTest>

#include <cstring>
#include <vector>

namespace {

struct Picture {
    const char* name;
    int32 id;
};

#if PROGRAM_QUILLMERE
// Each picture must be found both by this name and by this id under type 'BBMP'.
constexpr Picture kPictures[] = { { "BMP:CONNECT", 1 }, { "BMP:ADDTRACKER", 2 },
    { "BMP:REFRESH", 3 }, { "BMP:SEARCH", 4 }, { "BMP:SERVER", 5 }, { "BMP:TRASH", 18 } };
constexpr color_space kPictureSpace = B_CMAP8;
constexpr uint32 kVersion[5] = { 1, 2, 5, 5, 0 };
#else
constexpr Picture kPictures[] = { { "Sound Bitmap", 1 } };
constexpr color_space kPictureSpace = B_RGBA32;
constexpr uint32 kVersion[5] = { 1, 0, 0, 5, 0 };
#endif

// Little-endian: the bytes 05 00 00 00 give 5.
uint32 Little32(const uint8* bytes)
{
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16
        | uint32(bytes[3]) << 24;
}

// Counts transparent and drawn pixels, so a blank or fully transparent picture shows.
void CountPixels(const BBitmap& bitmap, int* transparent, int* drawn)
{
    *transparent = *drawn = 0;
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    const int32 width = bitmap.Bounds().IntegerWidth() + 1;
    for (int32 y = 0; y <= bitmap.Bounds().IntegerHeight(); y++) {
        for (int32 x = 0; x < width; x++) {
            // Start of row y; the pixel offset inside it depends on the color space.
            const uint8* pixel = bits + y * bitmap.BytesPerRow();
            // A CMAP8 pixel is clear when its index is the transparent magic value; a 32-bit pixel
            // is clear when its fourth byte, the alpha, is 0.
            const bool clear = bitmap.ColorSpace() == B_CMAP8
                ? pixel[x] == B_TRANSPARENT_MAGIC_CMAP8
                : pixel[x * 4 + 3] == 0;
            (clear ? *transparent : *drawn) += 1;
        }
    }
}

} // namespace

class ProgramResourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesAreArchivedBitmaps();
    void picturesArchiveBackToTheSameBytes();
    void versionRecordDecodes();
    void iconsAreColorMapped();
    void programSetIsFixed();
};

void ProgramResourcesTest::picturesAreArchivedBitmaps()
{
    // Every test here uses the set returned by kit_program_resources().
    BResources* resources = kit_program_resources();
    for (const Picture& picture : kPictures) {
        size_t size = 0;
        const void* data = resources->LoadResource('BBMP', picture.name, &size);
        QVERIFY2(data != nullptr, picture.name);
        // The same picture is found by its id.
        QCOMPARE(resources->LoadResource('BBMP', picture.id, nullptr), data);

        BMessage archive;
        QCOMPARE(archive.Unflatten(static_cast<const char*>(data), ssize_t(size)), B_OK);
        QCOMPARE(QByteArray(archive.FindString("class")), QByteArray("BBitmap"));
        // Rebuilds the bitmap from its archive message; InitCheck below confirms the archive was
        // complete.
        BBitmap bitmap(&archive);
        QCOMPARE(bitmap.InitCheck(), B_OK);
        QCOMPARE(bitmap.Bounds(), BRect(0, 0, 15, 15));
        QCOMPARE(bitmap.ColorSpace(), kPictureSpace);
        // A 16 by 16 picture needs 1 byte per pixel in CMAP8 (16 per row, 256 in all) and 4 in
        // RGBA32 (64 per row, 1024), with no row padding.
        QCOMPARE(bitmap.BytesPerRow(), kPictureSpace == B_CMAP8 ? 16 : 64);
        QCOMPARE(bitmap.BitsLength(), kPictureSpace == B_CMAP8 ? 256 : 1024);
        QCOMPARE(archive.FindInt32("_bmflags"), int32(B_BITMAP_CLEAR_TO_WHITE));

        int transparent = 0;
        int drawn = 0;
        CountPixels(bitmap, &transparent, &drawn);
        // Needs both counts above zero, which rules out a picture that is all drawn or all
        // transparent.
        QVERIFY2(transparent > 0 && drawn > 0, picture.name);
    }
}

void ProgramResourcesTest::picturesArchiveBackToTheSameBytes()
{
    // The build tool and the kit write the same archive, so a picture read and archived
    // again is byte for byte what the program carries.
    BResources* resources = kit_program_resources();
    for (const Picture& picture : kPictures) {
        size_t size = 0;
        const char* data
            = static_cast<const char*>(resources->LoadResource('BBMP', picture.name, &size));
        QVERIFY(data != nullptr);
        BMessage archive;
        QCOMPARE(archive.Unflatten(data, ssize_t(size)), B_OK);
        BBitmap bitmap(&archive);
        BMessage again;
        QCOMPARE(bitmap.Archive(&again), B_OK);
        // FlattenedSize sizes the buffer exactly, so the comparison below also checks the length.
        std::vector<char> flat(size_t(again.FlattenedSize()));
        QCOMPARE(again.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
        // Compared as whole byte arrays, so any difference in field order or padding fails.
        QCOMPARE(
            QByteArray(flat.data(), qsizetype(flat.size())), QByteArray(data, qsizetype(size)));
    }
}

void ProgramResourcesTest::versionRecordDecodes()
{
    size_t size = 0;
    const auto* record = static_cast<const uint8*>(
        kit_program_resources()->LoadResource('APPV', "BEOS:APP_VERSION", &size));
    QVERIFY(record != nullptr);
    // 20 bytes of five 32-bit fields, then a 64-byte text at offset 20 and a 256-byte text at
    // offset 84: 20 + 64 + 256 = 340.
    QCOMPARE(size, size_t(340));
    for (int field = 0; field < 5; field++)
        QCOMPARE(Little32(record + field * 4), kVersion[field]);
    // Both texts end inside their fixed fields.
    QVERIFY(std::memchr(record + 20, 0, 64) != nullptr);
    // memchr finds a 0 inside each field, so neither text runs past its slot.
    QVERIFY(std::memchr(record + 84, 0, 256) != nullptr);
}

void ProgramResourcesTest::iconsAreColorMapped()
{
    struct Icon {
        type_code type;
        const char* name;
        int32 side;
    };
    for (const Icon& icon :
        { Icon { 'ICON', "BEOS:L:STD_ICON", 32 }, Icon { 'MICN', "BEOS:M:STD_ICON", 16 } }) {
        size_t size = 0;
        const void* data = kit_program_resources()->LoadResource(icon.type, icon.name, &size);
        QVERIFY2(data != nullptr, icon.name);
        // Raw icon data is one CMAP8 byte per pixel with no archive: 32 × 32 = 1024 and 16 × 16 =
        // 256.
        QCOMPARE(size, size_t(icon.side * icon.side));
        // A bitmap of the icon's size receives the raw bytes, so CountPixels can inspect them.
        BBitmap bitmap(BRect(0, 0, float(icon.side - 1), float(icon.side - 1)), B_CMAP8);
        bitmap.SetBits(data, int32(size), 0, B_CMAP8);
        int transparent = 0;
        int drawn = 0;
        CountPixels(bitmap, &transparent, &drawn);
        // Requires that more than a quarter of the pixels are drawn: over 256 for the 32-pixel
        // icon and over 64 for the 16-pixel one.
        QVERIFY2(transparent > 0 && drawn > icon.side * icon.side / 4, icon.name);
    }
}

void ProgramResourcesTest::programSetIsFixed()
{
    BResources* resources = kit_program_resources();
    const char byte = 0;
    // The program's set rejects both additions and removals, and the picture is still there
    // afterwards.
    QCOMPARE(resources->AddResource('BBMP', 99, &byte, 1, "extra"), B_NOT_ALLOWED);
    QCOMPARE(resources->RemoveResource('BBMP', kPictures[0].id), B_NOT_ALLOWED);
    QVERIFY(resources->HasResource('BBMP', kPictures[0].name));

    // Walking the whole set meets every picture once.
    int pictures = 0;
    type_code type = 0;
    const char* name = nullptr;
    // GetResourceInfo by overall index returns false once index passes the last resource, which
    // ends the loop.
    for (int32 index = 0; resources->GetResourceInfo(index, &type, nullptr, &name, nullptr);
         index++) {
        if (type == 'BBMP')
            pictures++;
    }
    // The number of 'BBMP' entries must match kPictures exactly, so an extra or missing picture
    // fails.
    QCOMPARE(pictures, int(std::size(kPictures)));
}

QTEST_GUILESS_MAIN(ProgramResourcesTest)
#include "ProgramResourcesTest.moc"
