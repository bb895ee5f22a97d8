// ResourceUtils: bitmaps from the program's compiled-in pictures and from other sets.
#include <ResourceUtils.h>

#include <Bitmap.h>
#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <QTest>

#include <memory>
#include <vector>

namespace {

// A flattened archive of a small B_CMAP8 bitmap, for sets made in the test.
std::vector<char> FlatBitmapArchive()
{
    // A 4 by 2 pixel bitmap with one byte per pixel.
    BBitmap bitmap(BRect(0, 0, 3, 1), B_CMAP8);
    BMessage archive;
    // An empty vector means failure; damagedResourceGivesItsError checks for it before use.
    if (bitmap.Archive(&archive) != B_OK)
        return {};
    std::vector<char> flat(size_t(archive.FlattenedSize()));
    if (archive.Flatten(flat.data(), ssize_t(flat.size())) != B_OK)
        return {};
    return flat;
}

} // namespace

class ResourceUtilsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programPicturesAreSixteenBySixteen_data();
    void programPicturesAreSixteenBySixteen();
    void missingOrMistypedNamesGiveNull();
    void threeArgumentFormReportsFailures();
    void damagedResourceGivesItsError();
    void destroyingKeepsProgramResources();
    void otherSetsAreTakenOver();
};

void ResourceUtilsTest::programPicturesAreSixteenBySixteen_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char* name :
        { "BMP:CONNECT", "BMP:ADDTRACKER", "BMP:REFRESH", "BMP:SEARCH", "BMP:SERVER", "BMP:TRASH" })
        QTest::newRow(name) << QByteArray(name);
}

void ResourceUtilsTest::programPicturesAreSixteenBySixteen()
{
    QFETCH(QByteArray, name);
    // Built from null, ResourceUtils looks up the program's compiled-in pictures.
    ResourceUtils utils(nullptr);
    std::unique_ptr<BBitmap> bitmap(utils.GetBitmapResource('BBMP', name.constData()));
    QVERIFY(bitmap != nullptr);
    QCOMPARE(bitmap->Bounds(), BRect(0, 0, 15, 15));
    QCOMPARE(bitmap->ColorSpace(), B_CMAP8);
    // 16 pixels at one byte each in B_CMAP8 gives 16 bytes per row.
    QCOMPARE(bitmap->BytesPerRow(), 16);
    QCOMPARE(bitmap->Flags(), uint32(B_BITMAP_CLEAR_TO_WHITE));
}

void ResourceUtilsTest::missingOrMistypedNamesGiveNull()
{
    ResourceUtils utils(nullptr);
    QCOMPARE(utils.GetBitmapResource('BBMP', "BMP:NOTHERE"), nullptr);
    // The right name under the wrong type is not found either.
    QCOMPARE(utils.GetBitmapResource('ICON', "BMP:CONNECT"), nullptr);
    // The version record exists, but under its own type.
    QCOMPARE(utils.GetBitmapResource('BBMP', "BEOS:APP_VERSION"), nullptr);
}

void ResourceUtilsTest::threeArgumentFormReportsFailures()
{
    ResourceUtils utils(kit_program_resources());
    // A non-null pointer that must never be used; the check below shows that a failed lookup
    // overwrites it with null.
    auto* stale = reinterpret_cast<BBitmap*>(this);
    BBitmap* bitmap = stale;
    // A missing name reports -1, kept apart from other errors.
    QCOMPARE(utils.GetBitmapResource('BBMP', "BMP:NOTHERE", &bitmap), -1);
    QCOMPARE(bitmap, nullptr);

    QCOMPARE(utils.GetBitmapResource('BBMP', "BMP:SEARCH", &bitmap), B_OK);
    QVERIFY(bitmap != nullptr);
    QCOMPARE(bitmap->InitCheck(), B_OK);
    delete bitmap;
}

void ResourceUtilsTest::damagedResourceGivesItsError()
{
    auto* resources = new BResources;
    std::vector<char> flat = FlatBitmapArchive();
    QVERIFY(!flat.empty());
    // A picture whose message is cut short, and one whose archive is not a bitmap.
    QCOMPARE(resources->AddResource('BBMP', 1, flat.data(), flat.size() / 2, "cut"), B_OK);
    BMessage notBitmap;
    notBitmap.AddString("class", "BBitmap");
    std::vector<char> other(size_t(notBitmap.FlattenedSize()));
    QCOMPARE(notBitmap.Flatten(other.data(), ssize_t(other.size())), B_OK);
    QCOMPARE(resources->AddResource('BBMP', 2, other.data(), other.size(), "empty"), B_OK);

    ResourceUtils utils(resources); // takes the set over
    BBitmap* bitmap = nullptr;
    const status_t cut = utils.GetBitmapResource('BBMP', "cut", &bitmap);
    // A truncated message gives an error of its own, distinct from both success and the -1 of a
    // missing name.
    QVERIFY(cut != B_OK && cut != -1);
    QCOMPARE(bitmap, nullptr);
    // An archive holding only a class field is rejected as B_BAD_VALUE, and the out pointer is
    // cleared again.
    QCOMPARE(utils.GetBitmapResource('BBMP', "empty", &bitmap), B_BAD_VALUE);
    QCOMPARE(bitmap, nullptr);
    // The two-argument form gives null for the same failure.
    QCOMPARE(utils.GetBitmapResource('BBMP', "cut"), nullptr);
}

void ResourceUtilsTest::destroyingKeepsProgramResources()
{
    // The program's own set must stay in place and loadable after ResourceUtils objects built from
    // null or from that set are destroyed.
    BResources* program = kit_program_resources();
    {
        ResourceUtils fromNull(nullptr);
    }
    {
        ResourceUtils fromProgram(program);
    }
    QCOMPARE(kit_program_resources(), program);
    size_t size = 0;
    QVERIFY(program->LoadResource('BBMP', "BMP:CONNECT", &size) != nullptr);
    // A 16 by 16 picture at one byte per pixel already takes 256 bytes, so the loaded data is not
    // just present but whole.
    QVERIFY(size > 256);
    ResourceUtils again(nullptr);
    std::unique_ptr<BBitmap> bitmap(again.GetBitmapResource('BBMP', "BMP:TRASH"));
    QVERIFY(bitmap != nullptr);
}

void ResourceUtilsTest::otherSetsAreTakenOver()
{
    auto* resources = new BResources;
    std::vector<char> flat = FlatBitmapArchive();
    QCOMPARE(resources->AddResource('BBMP', 7, flat.data(), flat.size(), "small"), B_OK);
    // From here utils owns the set; the test never deletes it.
    ResourceUtils utils(resources);
    std::unique_ptr<BBitmap> bitmap(utils.GetBitmapResource('BBMP', "small"));
    QVERIFY(bitmap != nullptr);
    // The 4 by 2 bitmap from FlatBitmapArchive comes back with its size intact.
    QCOMPARE(bitmap->Bounds(), BRect(0, 0, 3, 1));
    // The program's pictures are not in this set.
    QCOMPARE(utils.GetBitmapResource('BBMP', "BMP:CONNECT"), nullptr);
    // The set dies with utils; the address sanitizer build checks that it is freed once.
}

QTEST_GUILESS_MAIN(ResourceUtilsTest)
#include "ResourceUtilsTest.moc"
