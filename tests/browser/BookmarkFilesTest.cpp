// Bookmark files: ports read from text the way every sender reads them, and bookmarks
// written into a dropped-on folder, where the file names come from a remote tracker:
// nothing but a new file or an old bookmark is ever written, and never half of one.
#include "DialogTestSupport.h"

#include <BookmarkFiles.h>

#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>

#include <QtTest>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace dialog_test;

namespace {

// What sits under the bookmark's name before the drop.
enum class Before {
    // Rows that name a bookmark set its type attribute; the others have no type, so only their
    // content can mark them as bookmarks.
    Nothing,
    LongerBookmarkByType,
    BookmarkByContent,
    OtherFile,
    LinkToBookmark,
    LinkToNowhere,
    Folder,
};

// Text that cannot pass for a flattened message; the refused row checks the file still holds
// exactly these bytes.
const std::string kOtherText = "my notes, not a bookmark\n";

// Builds a bookmark message with a zero what code and four fields, the same set the written-file
// check expects to find.
BMessage Bookmark(const char* address, int16 port)
{
    // The cast makes the plain 0 select the what-code constructor.
    BMessage bookmark(static_cast<uint32>(0));
    bookmark.AddString("address", address);
    bookmark.AddString("login", "");
    bookmark.AddString("password", "");
    bookmark.AddInt16("port", port);
    return bookmark;
}

// Returns the node's MIME type attribute, or an empty string when it cannot be read, so an untyped
// file never equals kBookmarkType.
std::string TypeOf(const fs::path& path)
{
    BNode node(path.c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = "";
    if (info.GetType(type) != B_OK)
        return std::string();
    return type;
}

} // namespace

// Registers Before so QTest data columns can carry it.
Q_DECLARE_METATYPE(Before)

class BookmarkFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void portTextKeepsTheLow16Bits_data();
    void portTextKeepsTheLow16Bits();
    void portsShowUnsigned();
    void dropWritesOnlyNewFilesAndOldBookmarks_data();
    void dropWritesOnlyNewFilesAndOldBookmarks();
    void namesThatLeaveTheFolderWriteNothing_data();
    void namesThatLeaveTheFolderWriteNothing();
    void sameNameTwiceKeepsTheLaterServer();
    void missingFolderWritesNothing();
    void readingTakesTheFieldsOrNothing();

private:
    entry_ref FolderRef() const;

    // Removed whole by cleanup, so every test function and data row starts from two empty folders.
    fs::path fScratch;
    fs::path fFolder;
    // Sibling of the drop folder: links point here, and a name that climbs out would land here.
    fs::path fElsewhere;
};

void BookmarkFilesTest::init()
{
    fScratch = ProgramFolder() / "scratch";
    fFolder = fScratch / "Drop here";
    fElsewhere = fScratch / "elsewhere";
    fs::create_directories(fFolder);
    fs::create_directories(fElsewhere);
}

void BookmarkFilesTest::cleanup()
{
    fs::remove_all(fScratch);
}

entry_ref BookmarkFilesTest::FolderRef() const
{
    entry_ref ref;
    get_ref_for_path(fFolder.c_str(), &ref);
    return ref;
}

// Rows show the parser skipping blanks and a sign, stopping at the first non-digit, and keeping
// the low 16 bits as int16: 40000 - 65536 = -25536 and 70000 - 65536 = 4464; an overflowing number
// comes out as -1, all sixteen bits set.
void BookmarkFilesTest::portTextKeepsTheLow16Bits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << QByteArray("5500") << 5500;
    QTest::newRow("blanks, sign, trailing letter") << QByteArray("  +5500x") << 5500;
    QTest::newRow("no digits") << QByteArray("port") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("above 32767 travels negative") << QByteArray("40000") << -25536;
    QTest::newRow("above 65535") << QByteArray("70000") << 4464;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("longer than any integer") << QByteArray("99999999999999999999") << -1;
}

void BookmarkFilesTest::portTextKeepsTheLow16Bits()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    QCOMPARE(int(PortFieldFromText(text.constData())), port);
}

// Shows the int16 back as its unsigned value: -25536 + 65536 = 40000.
void BookmarkFilesTest::portsShowUnsigned()
{
    QCOMPARE(QByteArray(PortText(5500).String()), QByteArray("5500"));
    QCOMPARE(QByteArray(PortText(-25536).String()), QByteArray("40000"));
    QCOMPARE(QByteArray(PortText(0).String()), QByteArray("0"));
}

// Only a free name or an existing bookmark, known by its type or by its content, may be
// overwritten; any other file, any link and any folder is refused.
void BookmarkFilesTest::dropWritesOnlyNewFilesAndOldBookmarks_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("written");

    QTest::newRow("free name") << Before::Nothing << true;
    QTest::newRow("longer bookmark, by type") << Before::LongerBookmarkByType << true;
    QTest::newRow("bookmark without type, by content") << Before::BookmarkByContent << true;
    QTest::newRow("other file") << Before::OtherFile << false;
    QTest::newRow("link to a bookmark elsewhere") << Before::LinkToBookmark << false;
    QTest::newRow("link to nowhere") << Before::LinkToNowhere << false;
    QTest::newRow("folder") << Before::Folder << false;
}

void BookmarkFilesTest::dropWritesOnlyNewFilesAndOldBookmarks()
{
    QFETCH(Before, before);
    QFETCH(bool, written);

    const fs::path target = fFolder / "Retro Den";
    const fs::path outside = fElsewhere / "target";
    // Old address and port differ from the new ones, so a replaced file is told apart from one
    // left alone.
    const std::string oldBookmark = Flattened(Bookmark("old.example.org", 5500));
    switch (before) {
    case Before::Nothing:
        break;
    case Before::LongerBookmarkByType: {
        // Stray bytes behind the message make the old file longer than the new one.
        WriteFile(target, oldBookmark + std::string(500, 'x'));
        // The type, not the content, marks this file as a bookmark; it is 500 bytes longer than
        // the new one.
        BNode node(target.c_str());
        BNodeInfo info(&node);
        QCOMPARE(info.SetType(kBookmarkType), B_OK);
        break;
    }
    case Before::BookmarkByContent:
        WriteFile(target, oldBookmark);
        break;
    case Before::OtherFile:
        WriteFile(target, kOtherText);
        break;
    // The link leads out of the drop folder, so following it would write into fElsewhere.
    case Before::LinkToBookmark:
        WriteFile(outside, oldBookmark);
        fs::create_symlink(outside, target);
        break;
    case Before::LinkToNowhere:
        fs::create_symlink(outside, target);
        break;
    case Before::Folder:
        fs::create_directory(target);
        break;
    }

    // -25536 is the int16 form of port 40000.
    status_t status = WriteBookmark(FolderRef(), "Retro Den", "den.example.org", -25536);

    // Whatever happened, nothing else is left in the folder.
    QCOMPARE(Listing(fFolder), std::vector<std::string> { "Retro Den" });
    if (written) {
        QCOMPARE(status, B_OK);
        // symlink_status keeps a link at the target from passing: the name itself must now be a
        // regular file.
        QVERIFY(fs::is_regular_file(fs::symlink_status(target)));
        const std::string expected = Flattened(Bookmark("den.example.org", -25536));
        // Equal sizes prove the longer old file was replaced whole, with no tail of stray bytes
        // left behind.
        QCOMPARE(ReadFile(target).size(), expected.size());
        BMessage bookmark = MessageInFile(target);
        QCOMPARE(bookmark.what, uint32(0));
        QCOMPARE(
            FieldNames(bookmark), (QList<QByteArray> { "address", "login", "password", "port" }));
        QCOMPARE(QByteArray(bookmark.FindString("address")), QByteArray("den.example.org"));
        QCOMPARE(QByteArray(bookmark.FindString("login")), QByteArray(""));
        QCOMPARE(QByteArray(bookmark.FindString("password")), QByteArray(""));
        QCOMPARE(int(bookmark.FindInt16("port")), -25536);
        QCOMPARE(TypeOf(target), std::string(kBookmarkType));
        return;
    }

    // Each refused row checks its old contents are untouched.
    QVERIFY(status != B_OK);
    switch (before) {
    case Before::OtherFile:
        QCOMPARE(ReadFile(target), kOtherText);
        break;
    case Before::LinkToBookmark:
        QVERIFY(fs::is_symlink(target));
        QCOMPARE(ReadFile(outside), oldBookmark);
        break;
    case Before::LinkToNowhere:
        QVERIFY(fs::is_symlink(target));
        QVERIFY(!fs::exists(outside));
        break;
    case Before::Folder:
        QVERIFY(fs::is_directory(target));
        QVERIFY(fs::is_empty(target));
        break;
    // Written rows returned above, so reaching here means the data table and this switch disagree.
    default:
        QFAIL("unexpected row");
    }
    // Only the link-to-bookmark row put a file in fElsewhere; any other count means a write
    // followed a link or left a stray file.
    QCOMPARE(Listing(fElsewhere).size(), before == Before::LinkToBookmark ? size_t(1) : size_t(0));
}

// Each name is empty, a dot entry or holds a slash, so it is not a plain file name and must write
// nothing anywhere.
void BookmarkFilesTest::namesThatLeaveTheFolderWriteNothing_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("dot") << QByteArray(".");
    QTest::newRow("two dots") << QByteArray("..");
    QTest::newRow("slash") << QByteArray("AC/DC fans");
    QTest::newRow("climbs out") << QByteArray("../elsewhere/evil");
}

void BookmarkFilesTest::namesThatLeaveTheFolderWriteNothing()
{
    QFETCH(QByteArray, name);
    QVERIFY(!IsPlainFileName(name.constData()));
    QVERIFY(WriteBookmark(FolderRef(), name.constData(), "den.example.org", 5500) != B_OK);
    QVERIFY(Listing(fFolder).empty());
    QVERIFY(Listing(fElsewhere).empty());
    // The exact scratch listing catches a file written beside the two folders, where "../" would
    // lead.
    QCOMPARE(Listing(fScratch), (std::vector<std::string> { "Drop here", "elsewhere" }));
}

// The second write finds the bookmark the first one made and replaces it rather than adding a
// second file.
void BookmarkFilesTest::sameNameTwiceKeepsTheLaterServer()
{
    QCOMPARE(WriteBookmark(FolderRef(), "Den", "first.example.org", 5500), B_OK);
    QCOMPARE(WriteBookmark(FolderRef(), "Den", "second.example.org", 5501), B_OK);
    QCOMPARE(Listing(fFolder), std::vector<std::string> { "Den" });
    BMessage bookmark = MessageInFile(fFolder / "Den");
    QCOMPARE(QByteArray(bookmark.FindString("address")), QByteArray("second.example.org"));
    QCOMPARE(int(bookmark.FindInt16("port")), 5501);
}

void BookmarkFilesTest::missingFolderWritesNothing()
{
    // With the folder gone, the write must fail and must not create the folder again.
    fs::remove_all(fFolder);
    QVERIFY(WriteBookmark(FolderRef(), "Den", "den.example.org", 5500) != B_OK);
    QVERIFY(!fs::exists(fFolder));
}

void BookmarkFilesTest::readingTakesTheFieldsOrNothing()
{
    BMessage full(static_cast<uint32>(0));
    full.AddString("address", "den.example.org");
    full.AddString("login", "guest");
    full.AddString("password", "");
    full.AddInt16("port", -25536);
    WriteFile(fFolder / "Den", Flattened(full));
    WriteFile(fFolder / "Junk", kOtherText);
    BDirectory folder(fFolder.c_str());

    BookmarkFields fields;
    // The file holds all four fields, so each comes back with its stored value, the port still as
    // int16.
    QCOMPARE(ReadBookmark(folder, "Den", &fields), B_OK);
    QCOMPARE(QByteArray(fields.address.String()), QByteArray("den.example.org"));
    QCOMPARE(QByteArray(fields.login.String()), QByteArray("guest"));
    QCOMPARE(QByteArray(fields.password.String()), QByteArray(""));
    QCOMPARE(int(fields.port), -25536);

    // A file without a message reads as a bookmark without values.
    QCOMPARE(ReadBookmark(folder, "Junk", &fields), B_OK);
    QCOMPARE(QByteArray(fields.address.String()), QByteArray(""));
    QCOMPARE(QByteArray(fields.login.String()), QByteArray(""));
    QCOMPARE(int(fields.port), 0);

    // A file that cannot be opened leaves the fields alone.
    fields.address = "kept";
    QVERIFY(ReadBookmark(folder, "Missing", &fields) != B_OK);
    QCOMPARE(QByteArray(fields.address.String()), QByteArray("kept"));
}

DIALOG_TEST_MAIN(BookmarkFilesTest)

#include "BookmarkFilesTest.moc"
