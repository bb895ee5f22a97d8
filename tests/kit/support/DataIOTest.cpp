/*
 * Tests the kit's in-memory streams: BMemoryIO over a caller's fixed buffer, which refuses writes
 * when built from a const pointer, and BMallocIO, which owns a heap buffer it grows as data is
 * written. Each slot checks how reads, writes, seeks and size changes report short transfers and
 * bad offsets, and Contents copies a BMallocIO's current bytes for comparison.
 */
#include <DataIO.h>

#include <QtTest>

#include <cstring>

namespace {

QByteArray Contents(const BMallocIO& stream)
{
    return QByteArray(static_cast<const char*>(stream.Buffer()), int(stream.BufferLength()));
}

} // namespace

class DataIOTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memoryReadsAndSeeks()
    {
        const char text[] = "0123456789";
        BMemoryIO stream(text, 10);
        char buffer[8] = {};
        QCOMPARE(stream.Read(buffer, 4), ssize_t(4));
        QCOMPARE(QByteArray(buffer, 4), QByteArray("0123"));
        QCOMPARE(stream.Position(), off_t(4));
        // Seeking from the end: 10 minus 2 gives position 8, so the next read returns only the
        // last two bytes.
        QCOMPARE(stream.Seek(-2, SEEK_END), off_t(8));
        QCOMPARE(stream.Read(buffer, 8), ssize_t(2));
        QCOMPARE(QByteArray(buffer, 2), QByteArray("89"));
        QCOMPARE(stream.Read(buffer, 8), ssize_t(0));
        QCOMPARE(stream.Seek(3, SEEK_SET), off_t(3));
        QCOMPARE(stream.Seek(2, SEEK_CUR), off_t(5));
        // ReadAt from 9 finds one byte left; a seek before the start fails and leaves the position
        // at 5.
        QCOMPARE(stream.ReadAt(9, buffer, 8), ssize_t(1));
        QVERIFY(stream.Seek(-20, SEEK_CUR) < 0);
        QCOMPARE(stream.Position(), off_t(5));
        off_t size = 0;
        QCOMPARE(stream.GetSize(&size), status_t(B_OK));
        QCOMPARE(size, off_t(10));
        QCOMPARE(stream.Position(), off_t(5));
        // The const form never writes.
        QCOMPARE(stream.WriteAt(0, "x", 1), ssize_t(B_NOT_ALLOWED));
        QCOMPARE(stream.SetSize(2), status_t(B_NOT_ALLOWED));
    }

    // Writes stop at the end of the caller's buffer; the data grows up to it.
    void memoryWritesWithinItsBuffer()
    {
        char buffer[6] = {};
        BMemoryIO stream(buffer, sizeof(buffer));
        // SetSize(0) makes the data empty while the buffer stays six bytes, so writes then extend
        // the data.
        QCOMPARE(stream.SetSize(0), status_t(B_OK));
        QCOMPARE(stream.Write("abcd", 4), ssize_t(4));
        off_t size = 0;
        QCOMPARE(stream.GetSize(&size), status_t(B_OK));
        QCOMPARE(size, off_t(4));
        // Four bytes are already used, so only two of "efgh" fit.
        QCOMPARE(stream.Write("efgh", 4), ssize_t(2));
        QCOMPARE(stream.Write("ij", 2), ssize_t(0));
        QCOMPARE(QByteArray(buffer, 6), QByteArray("abcdef"));
        // The data cannot grow past the six-byte buffer.
        QCOMPARE(stream.SetSize(7), status_t(B_BAD_VALUE));
    }

    void mallocGrowsAndFillsGaps()
    {
        BMallocIO stream;
        stream.SetBlockSize(4);
        // No buffer exists until the first write.
        QVERIFY(stream.Buffer() == nullptr);
        QCOMPARE(stream.Write("hello", 5), ssize_t(5));
        // Writing at 8 past the five-byte end zero-fills bytes 5 to 7, and WriteAt leaves the
        // position at 5.
        QCOMPARE(stream.WriteAt(8, "!", 1), ssize_t(1));
        QCOMPARE(Contents(stream), QByteArray("hello\0\0\0!", 9));
        QCOMPARE(stream.Position(), off_t(5));
        char buffer[4] = {};
        QCOMPARE(stream.ReadAt(7, buffer, 4), ssize_t(2));
        QCOMPARE(stream.SetSize(2), status_t(B_OK));
        QCOMPARE(Contents(stream), QByteArray("he"));
        QCOMPARE(stream.SetSize(4), status_t(B_OK));
        // Growing with SetSize fills the new bytes with zeros.
        QCOMPARE(Contents(stream), QByteArray("he\0\0", 4));
        QCOMPARE(stream.Seek(0, SEEK_END), off_t(4));
        QCOMPARE(stream.WriteAt(-1, "x", 1), ssize_t(B_BAD_VALUE));
    }

    void readExactlyReportsShortStreams()
    {
        const char text[] = "abc";
        BMemoryIO stream(text, 3);
        char buffer[4] = {};
        size_t moved = 0;
        QCOMPARE(stream.ReadExactly(buffer, 2, &moved), status_t(B_OK));
        QCOMPARE(moved, size_t(2));
        // From position 2 only one byte remains, so the call reports B_PARTIAL_READ and sets moved
        // to 1.
        QCOMPARE(stream.ReadExactly(buffer, 4, &moved), status_t(B_PARTIAL_READ));
        QCOMPARE(moved, size_t(1));

        char small[2] = {};
        BMemoryIO full(small, 2);
        QCOMPARE(full.WriteExactly("xyz", 3, &moved), status_t(B_PARTIAL_WRITE));
        QCOMPARE(moved, size_t(2));
    }
};

QTEST_APPLESS_MAIN(DataIOTest)
#include "DataIOTest.moc"
