// BFile: the open modes and the stream operations.
#include <File.h>

#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

// One Read of at most 256 bytes; a failed open or read gives an empty string, the same as an empty
// file.
std::string Contents(const std::string& path)
{
    BFile file(path.c_str(), B_READ_ONLY);
    char buffer[256];
    ssize_t count = file.Read(buffer, sizeof(buffer));
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

} // namespace

// Each test function makes its own temporary folder, so no state passes between them.
class FileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithEachMode_data();
    void opensWithEachMode();
    void readsWritesAndSeeks();
    void refusesFolders();
};

void FileTest::opensWithEachMode_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("writable");
    // What the file holds after writing "XY" at the position the open left.
    QTest::addColumn<QByteArray>("after");

    // Each row seeds "hello" when exists is true, then opens with mode and writes "XY" at the
    // position the open left.
    QTest::newRow("read missing") << false << uint(B_READ_ONLY) << int(B_ENTRY_NOT_FOUND) << false
                                  << false << QByteArray();
    QTest::newRow("read existing")
        << true << uint(B_READ_ONLY) << int(B_OK) << true << false << QByteArray("hello");
    // Without create, erase or at-end flags the file opens at its start, so "XY" overwrites "he"
    // of "hello".
    QTest::newRow("write keeps content")
        << true << uint(B_WRITE_ONLY) << int(B_OK) << false << true << QByteArray("XYllo");
    QTest::newRow("create missing") << false << uint(B_WRITE_ONLY | B_CREATE_FILE) << int(B_OK)
                                    << false << true << QByteArray("XY");
    QTest::newRow("create existing keeps content")
        << true << uint(B_READ_WRITE | B_CREATE_FILE) << int(B_OK) << true << true
        << QByteArray("XYllo");
    QTest::newRow("erase") << true << uint(B_READ_WRITE | B_ERASE_FILE) << int(B_OK) << true << true
                           << QByteArray("XY");
    // The open fails, so the write after it changes nothing and "hello" stays.
    QTest::newRow("fail if exists") << true << uint(B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS)
                                    << int(B_FILE_EXISTS) << false << false << QByteArray("hello");
    QTest::newRow("fail if exists, missing")
        << false << uint(B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS) << int(B_OK) << false
        << true << QByteArray("XY");
    // At end, writing starts after the five seeded bytes and "XY" is appended.
    QTest::newRow("at end") << true << uint(B_WRITE_ONLY | B_OPEN_AT_END) << int(B_OK) << false
                            << true << QByteArray("helloXY");
}

void FileTest::opensWithEachMode()
{
    QFETCH(bool, exists);
    QFETCH(uint, mode);
    QFETCH(int, status);
    QFETCH(bool, readable);
    QFETCH(bool, writable);
    QFETCH(QByteArray, after);

    QTemporaryDir temp;
    std::string path = temp.path().toStdString() + "/file";
    if (exists) {
        // The seed file is closed when this block ends, before the file under test is opened.
        BFile seed(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        QCOMPARE(seed.Write("hello", 5), ssize_t(5));
    }

    BFile file(path.c_str(), mode);
    QCOMPARE(file.InitCheck(), status);
    QCOMPARE(file.IsReadable(), readable);
    QCOMPARE(file.IsWritable(), writable);
    // A writable file writes both bytes; otherwise Write returns the open's error when the open
    // failed, and B_NOT_ALLOWED when the file is open for reading only.
    QCOMPARE(file.Write("XY", 2),
        writable ? ssize_t(2) : ssize_t(status != B_OK ? status : B_NOT_ALLOWED));
    // Closes the file so the check below reads the contents on disk.
    file.Unset();
    QCOMPARE(QByteArray::fromStdString(Contents(path)), after);
}

void FileTest::readsWritesAndSeeks()
{
    QTemporaryDir temp;
    std::string path = temp.path().toStdString() + "/data";
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    QCOMPARE(file.InitCheck(), B_OK);

    QCOMPARE(file.Write("0123456789", 10), ssize_t(10));
    QCOMPARE(file.Position(), off_t(10));
    QCOMPARE(file.Seek(2, SEEK_SET), off_t(2));
    char buffer[4] = {};
    QCOMPARE(file.Read(buffer, 3), ssize_t(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("234"));
    // Seeking -1 from the end of the 10 bytes gives position 9.
    QCOMPARE(file.Seek(-1, SEEK_END), off_t(9));

    // The positioned calls leave the stream's position alone.
    QCOMPARE(file.WriteAt(12, "AB", 2), ssize_t(2));
    QCOMPARE(file.ReadAt(0, buffer, 2), ssize_t(2));
    QCOMPARE(QByteArray(buffer, 2), QByteArray("01"));
    QCOMPARE(file.Position(), off_t(9));

    off_t size = 0;
    QCOMPARE(file.GetSize(&size), B_OK);
    QCOMPARE(size, off_t(14));
    // Shrinking to 4 bytes cuts the data, so a read at 10 lies past the end and returns 0.
    QCOMPARE(file.SetSize(4), B_OK);
    QCOMPARE(file.GetSize(&size), B_OK);
    QCOMPARE(size, off_t(4));
    QCOMPARE(file.ReadAt(10, buffer, 2), ssize_t(0));
}

void FileTest::refusesFolders()
{
    QTemporaryDir temp;
    QByteArray folder = temp.path().toUtf8();
    // Opening a folder for reading, or for writing with create, both fail.
    BFile reading(folder.constData(), B_READ_ONLY);
    QVERIFY(reading.InitCheck() != B_OK);
    BFile writing(folder.constData(), B_WRITE_ONLY | B_CREATE_FILE);
    QVERIFY(writing.InitCheck() != B_OK);
    // A write on a file that failed to open returns the same error as InitCheck.
    QCOMPARE(writing.Write("x", 1), ssize_t(writing.InitCheck()));
}

QTEST_APPLESS_MAIN(FileTest)
#include "FileTest.moc"
