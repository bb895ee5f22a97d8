/*
 * Pins BMessage's flattened format to fixed byte vectors and checks that reading is strict.
 * Messages built by Build must flatten to the exact reference bytes. Those bytes, and variant
 * encodings of the same messages, must read back and rewrite in the canonical form. Damaged,
 * truncated or mutated input must either be refused or read to something that flattens stably.
 * Flat, Read and Hex wrap the buffer forms of Flatten and Unflatten and the hex parsing, the flat
 * helpers from FlatMessageBuilder.h assemble further encodings field by field, and each path is
 * also run through the stream overloads with BMallocIO and BMemoryIO.
 */
#include <DataIO.h>
#include <Entry.h>
#include <Message.h>
#include <Rect.h>

#include "FlatMessageBuilder.h"

#include <QtTest>

#include <cstring>

namespace {

// Reference bytes, as a little-endian writer of the format lays them out.
const char* const kEmpty = "31424f46 01000012 12000000 00000000 01 00";
const char* const kAddress = "31424f46 01000030 30000000 00000000 01"
                             "0b 52545343 10 07 61646472657373 09000000 31302e302e302e3100 000000"
                             "00";
const char* const kBookmark = "31424f46 01000068 68000000 00000000 01"
                              "0b 52545343 10 07 61646472657373 09000000 31302e302e302e3100 000000"
                              "0b 52545343 08 05 6c6f67696e 01000000 00 000000"
                              "0b 52545343 08 08 70617373776f7264 01000000 00 000000"
                              "0f 54524853 02 04 706f7274 7c15"
                              "00";
const char* const kMixed = "31424f46 554553c6 72000000 54534554 01"
                           "03 52545343 02 18 05 6e616d6573 05000000 6162636400 00000000000000"
                           "03000000 656600 00"
                           "0f 4c4f4f42 01 04 666c6167 01"
                           "07 474e4f4c 02 08 03 696473 01000000 ffffffff"
                           "0f 54434552 10 05 6672616d65 00000000 00000000 00007c42 0000f841"
                           "00";
const char* const kNested = "31424f46 01000034 34000000 00000000 01"
                            "0b 4747534d 18 03 737562 12000000"
                            "31424f460100001212000000000000000100 0000"
                            "00";
// The same message as kAddress in the 4-byte size form. readsReferenceBytes expects it to be
// rewritten as kAddress.
const char* const kAddressLongForm
    = "31424f46 01000033 33000000 00000000 01"
      "09 52545343 10000000 07 61646472657373 09000000 31302e302e302e3100 000000"
      "00";
// The same message as a big-endian writer lays it out. Reading it must rewrite as the
// little-endian kAddress.
const char* const kAddressBigEndian
    = "464f4231 00000031 00000030 00000000 01"
      "0b 43535452 10 07 61646472657373 00000009 31302e302e302e3100 000000"
      "00";

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the vectors only
// aid reading.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray Flat(const BMessage& message)
{
    // The buffer is sized from FlattenedSize, so that figure must match what Flatten writes. On
    // failure the result is empty, which makes any comparison with expected bytes fail.
    QByteArray bytes(int(message.FlattenedSize()), '\0');
    if (message.Flatten(bytes.data(), bytes.size()) != B_OK)
        return {};
    return bytes;
}

status_t Read(BMessage& message, const QByteArray& bytes)
{
    // Passes the exact byte count, so the reader may not look beyond the array.
    return message.Unflatten(bytes.constData(), bytes.size());
}

BMessage Address()
{
    BMessage message(0);
    message.AddString("address", "10.0.0.1");
    return message;
}

// Row numbers match writesReferenceBytes_data: 0 is empty, 1 is one string, 2 is the bookmark, 3
// has arrays with a bool and a rect, and 4 holds a nested empty message.
BMessage Build(int row)
{
    BMessage message(0);
    switch (row) {
    case 0:
        break;
    case 1:
        message = Address();
        break;
    case 2:
        message = Address();
        message.AddString("login", "");
        message.AddString("password", "");
        message.AddInt16("port", 5500);
        break;
    case 3:
        message.what = 'TEST';
        message.AddString("names", "abcd");
        message.AddString("names", "ef");
        message.AddBool("flag", true);
        message.AddInt32("ids", 1);
        message.AddInt32("ids", -1);
        message.AddRect("frame", BRect(0, 0, 63, 31));
        break;
    // The braces scope the local message to this case.
    case 4: {
        BMessage empty(0);
        message.AddMessage("sub", &empty);
        break;
    }
    }
    return message;
}

} // namespace

class MessageFlattenTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesReferenceBytes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << 0 << Hex(kEmpty);
        QTest::newRow("one string") << 1 << Hex(kAddress);
        QTest::newRow("bookmark") << 2 << Hex(kBookmark);
        QTest::newRow("arrays, bool, rect") << 3 << Hex(kMixed);
        QTest::newRow("nested message") << 4 << Hex(kNested);
    }
    void writesReferenceBytes()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, expected);
        BMessage message = Build(row);
        // Three paths must agree with the vector: the size estimate, the buffer form, and the
        // stream form with its written count.
        QCOMPARE(message.FlattenedSize(), ssize_t(expected.size()));
        // Comparing hex strings makes a mismatch print readably.
        QCOMPARE(Flat(message).toHex(), expected.toHex());

        BMallocIO stream;
        ssize_t written = 0;
        QCOMPARE(message.Flatten(&stream, &written), status_t(B_OK));
        QCOMPARE(written, ssize_t(expected.size()));
        QCOMPARE(QByteArray(static_cast<const char*>(stream.Buffer()), int(stream.BufferLength())),
            expected);
    }

    void readsReferenceBytes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("rewritten");
        QTest::newRow("empty") << Hex(kEmpty) << Hex(kEmpty);
        QTest::newRow("one string") << Hex(kAddress) << Hex(kAddress);
        QTest::newRow("bookmark") << Hex(kBookmark) << Hex(kBookmark);
        QTest::newRow("arrays, bool, rect") << Hex(kMixed) << Hex(kMixed);
        QTest::newRow("nested message") << Hex(kNested) << Hex(kNested);
        // Alternative encodings of a message must come back in canonical form, so their rewritten
        // column is kAddress.
        QTest::newRow("4-byte size form") << Hex(kAddressLongForm) << Hex(kAddress);
        QTest::newRow("big-endian writer") << Hex(kAddressBigEndian) << Hex(kAddress);
    }
    void readsReferenceBytes()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, rewritten);
        // Starting from a nonzero what shows that Unflatten replaces the previous header. Without
        // that, the empty row would not rewrite to its what of zero.
        BMessage message(1234);
        QCOMPARE(Read(message, input), status_t(B_OK));
        QCOMPARE(Flat(message).toHex(), rewritten.toHex());

        // Through a stream, with bytes after the message left unread.
        QByteArray file = input + QByteArray("trailing", 8);
        BMemoryIO stream(file.constData(), size_t(file.size()));
        BMessage streamed;
        QCOMPARE(streamed.Unflatten(&stream), status_t(B_OK));
        // The stream reader must stop exactly at the message end and leave the eight trailing
        // bytes unread.
        QCOMPARE(stream.Position(), off_t(input.size()));
        QCOMPARE(Flat(streamed), rewritten);

        // The form that trusts the header's size.
        BMessage trusting;
        // This call is given the file with trailing bytes, so it must still stop where the header
        // says.
        QCOMPARE(trusting.Unflatten(file.constData()), status_t(B_OK));
        QCOMPARE(Flat(trusting), rewritten);
    }

    void readsFieldValuesOfReferenceBytes()
    {
        BMessage bookmark;
        QCOMPARE(Read(bookmark, Hex(kBookmark)), status_t(B_OK));
        QCOMPARE(bookmark.what, uint32(0));
        QCOMPARE(bookmark.FindString("address"), "10.0.0.1");
        QCOMPARE(bookmark.FindString("login"), "");
        QCOMPARE(bookmark.FindString("password"), "");
        QCOMPARE(bookmark.FindInt16("port"), int16(5500));

        BMessage mixed;
        QCOMPARE(Read(mixed, Hex(kMixed)), status_t(B_OK));
        QCOMPARE(mixed.what, uint32('TEST'));
        // Index 1 selects the second item of an array field.
        QCOMPARE(mixed.FindString("names", 1), "ef");
        QCOMPARE(mixed.FindBool("flag"), true);
        QCOMPARE(mixed.FindInt32("ids", 1), -1);
        QCOMPARE(mixed.FindRect("frame"), BRect(0, 0, 63, 31));

        // A big-endian input must give the same values, not byte-swapped ones.
        BMessage big;
        QCOMPARE(Read(big, Hex(kAddressBigEndian)), status_t(B_OK));
        QCOMPARE(big.FindString("address"), "10.0.0.1");
    }

    // Numbers of every known type come out right from either byte order and size form.
    void readsTypedValuesInEitherOrder_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<bool>("mini");
        QTest::newRow("little, mini") << false << true;
        QTest::newRow("little, 4-byte") << false << false;
        QTest::newRow("big, mini") << true << true;
        QTest::newRow("big, 4-byte") << true << false;
    }
    void readsTypedValuesInEitherOrder()
    {
        QFETCH(bool, bigEndian);
        QFETCH(bool, mini);
        using flat::Number;
        const bool be = bigEndian;
        // An entry_ref item made of device 7, a 64-bit directory and the NUL-terminated name.
        // FindRef below reads these back as device, directory and name.
        QByteArray ref = flat::U32(7, be) + Number(0x1122334455667788ull, 8, be) + "leaf" + '\0';
        // A nested message whose only field n holds 42, checked through FindMessage below.
        QByteArray nested
            = flat::Message('NEST', { { 'LONG', "n", { flat::U32(42, be) }, true, mini } }, be);
        double pi = 3.25;
        uint64_t piBits = 0;
        // memcpy copies the double's bit pattern into an integer, so Number can lay out its eight
        // bytes in the chosen order.
        std::memcpy(&piBits, &pi, 8);
        // Each field lists a type code, a name and its items. mini carries the row's choice of
        // size form into every field.
        QList<flat::Field> fields = {
            { 'BYTE', "i8", { QByteArray(1, char(-5)) }, true, mini },
            { 'SHRT', "i16", { Number(0x1234, 2, be), Number(0xfffe, 2, be) }, true, mini },
            { 'LONG', "i32", { flat::U32(0x89abcdef, be) }, true, mini },
            { 'LLNG', "i64", { Number(0x0102030405060708ull, 8, be) }, true, mini },
            { 'BOOL', "yes", { QByteArray(1, '\x01') }, true, mini },
            { 'FLOT', "f", { flat::Float(1.5f, be) }, true, mini },
            { 'DBLE', "d", { Number(piBits, 8, be) }, true, mini },
            { 'PNTR', "p32", { flat::U32(0x1000, be) }, true, mini },
            { 'RECT', "r",
                { flat::Float(1, be) + flat::Float(2, be) + flat::Float(3, be)
                    + flat::Float(4, be) },
                true, mini },
            { 'BPNT', "pt", { flat::Float(-1, be) + flat::Float(0.5f, be) }, true, mini },
            { 'RREF', "ref", { ref }, false, mini },
            { 'CSTR', "s", { QByteArray("x\0", 2), QByteArray("\0", 1) }, false, mini },
            { 'MSGG', "m", { nested }, false, mini },
            { 'RAWT', "raw", { QByteArray("\x01\x02\x03", 3) }, true, mini },
        };
        BMessage message;
        QCOMPARE(Read(message, flat::Message('TYPE', fields, be)), status_t(B_OK));
        QCOMPARE(message.what, uint32('TYPE'));
        // The byte written as char(-5) reads back as int8 -5, and the 0xfffe item below reads as
        // int16 -2. Signed types must keep their sign in either byte order.
        QCOMPARE(message.FindInt8("i8"), int8(-5));
        QCOMPARE(message.FindInt16("i16", 0), int16(0x1234));
        QCOMPARE(message.FindInt16("i16", 1), int16(-2));
        QCOMPARE(message.FindInt32("i32"), int32(0x89abcdef));
        QCOMPARE(message.FindInt64("i64"), int64(0x0102030405060708ll));
        QCOMPARE(message.FindBool("yes"), true);
        QCOMPARE(message.FindFloat("f"), 1.5f);
        QCOMPARE(message.FindDouble("d"), 3.25);
        QCOMPARE(message.FindPointer("p32"), reinterpret_cast<void*>(uintptr_t(0x1000)));
        QCOMPARE(message.FindRect("r"), BRect(1, 2, 3, 4));
        QCOMPARE(message.FindPoint("pt"), BPoint(-1, 0.5f));
        entry_ref found;
        QCOMPARE(message.FindRef("ref", &found), status_t(B_OK));
        QCOMPARE(found.device, 7);
        QCOMPARE(found.directory, int64(0x1122334455667788ll));
        QCOMPARE(found.name, "leaf");
        // The second string item is only its NUL, so it reads as an empty string.
        QCOMPARE(message.FindString("s", 0), "x");
        QCOMPARE(message.FindString("s", 1), "");
        BMessage inner;
        QCOMPARE(message.FindMessage("m", &inner), status_t(B_OK));
        QCOMPARE(inner.what, uint32('NEST'));
        QCOMPARE(inner.FindInt32("n"), 42);
        const void* raw = nullptr;
        ssize_t rawSize = 0;
        // FindData returns a pointer into the message and the item's size, here the three raw
        // bytes.
        QCOMPARE(message.FindData("raw", B_RAW_TYPE, &raw, &rawSize), status_t(B_OK));
        QCOMPARE(
            QByteArray(static_cast<const char*>(raw), int(rawSize)), QByteArray("\x01\x02\x03"));
    }

    // Fields too big for the one-byte forms switch to the 4-byte ones, item by item intact.
    void roundTripsLargeFields()
    {
        BMessage message('LARG');
        // 300 int32 items, a 300-byte blob and a 1000-character string each need more than one
        // byte to state their count or size.
        QByteArray blob(300, 'b');
        for (int i = 0; i < 300; i++)
            message.AddInt32("many", i);
        message.AddData("blob", B_RAW_TYPE, blob.constData(), blob.size());
        // QByteArray keeps a NUL after its data, so constData is a C string of exactly 1000
        // characters.
        message.AddString("text", QByteArray(1000, 't').constData());
        QByteArray bytes = Flat(message);
        BMessage copy;
        QCOMPARE(Read(copy, bytes), status_t(B_OK));
        QCOMPARE(copy.FindInt32("many", 299), 299);
        int32 count = 0;
        QCOMPARE(copy.GetInfo("many", nullptr, &count), status_t(B_OK));
        QCOMPARE(count, 300);
        QCOMPARE(qstrlen(copy.FindString("text")), size_t(1000));
        // Re-flattening the copy must give the same bytes, so the large form round-trips without
        // loss.
        QCOMPARE(Flat(copy), bytes);
    }

    // Target and reply information in the header is skipped over, and written back.
    void readsHeaderExtras()
    {
        // The extras go in through flat::Message's last argument, together with a flag value of
        // 0x07.
        QByteArray target = flat::U32(uint32_t(-2));
        QByteArray reply
            = flat::U32(9) + flat::U32(3) + flat::U32(77) + QByteArray("\x00\x01\x00\x01", 4);
        QList<flat::Field> fields = { { 'LONG', "v", { flat::U32(5) } } };
        QByteArray both = flat::Message('XTRA', fields, false, 0x07, target + reply);
        BMessage message;
        QCOMPARE(Read(message, both), status_t(B_OK));
        QCOMPARE(message.FindInt32("v"), 5);
        // With these extras and flags the message is expected to read as a reply.
        QVERIFY(message.IsReply());
        QCOMPARE(Flat(message).toHex(), both.toHex());

        // The same check from a big-endian writer, with flag value 0x05 and zeroed final four
        // bytes. This input is expected not to read as a reply.
        QList<flat::Field> bigFields = { { 'LONG', "v", { flat::U32(5, true) } } };
        BMessage fromFile;
        QCOMPARE(Read(fromFile,
                     flat::Message('XTRA', bigFields, true, 0x05,
                         flat::U32(9, true) + flat::U32(3, true) + flat::U32(77, true)
                             + QByteArray(4, '\0'))),
            B_OK);
        QCOMPARE(fromFile.FindInt32("v"), 5);
        QVERIFY(!fromFile.IsReply());
    }

    void refusesDamagedInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QByteArray address = Hex(kAddress);
        // Takes its bytes by value, so each row patches a fresh copy of the vector.
        auto patched = [](QByteArray bytes, int offset, const QByteArray& with) {
            bytes.replace(offset, with.size(), with);
            return bytes;
        };
        // Wraps one field in a message whose what is 0, so each such row isolates a single bad
        // field.
        auto field = [](flat::Field f) { return flat::Message(0, { f }); };
        // A copy of the empty vector changed at offset 4, as the wrong-checksum row also does. It
        // is used as a nested message that must fail on its own.
        QByteArray nestedBad = Hex(kEmpty);
        nestedBad[4] = 0x02;

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a message") << QByteArray("hello, this is not a message");
        QTest::newRow("wrong checksum") << patched(address, 4, "\x02");
        QTest::newRow("size beyond the data") << flat::WithStatedSize(address, 49);
        QTest::newRow("size below the minimum") << flat::WithStatedSize(Hex(kEmpty), 17);
        QTest::newRow("end marker before the size") << flat::WithStatedSize(Hex(kEmpty) + '\0', 19);
        QTest::newRow("no end marker") << patched(Hex(kEmpty), 17, "\x03");
        QTest::newRow("field flags without the valid bit") << patched(address, 17, "\x0a");
        // flat::Raw wraps hand-written field bytes. Each of these rows breaks the one rule its
        // name gives.
        QTest::newRow("count of zero")
            << flat::Raw(Hex("05 474e4f4c 00000000 04000000 01 76 01000000"));
        QTest::newRow("huge count and size")
            << flat::Raw(Hex("05 474e4f4c ffffff7f ffffff7f 01 76 01000000"));
        QTest::newRow("data size below the count") << flat::Raw(Hex("07 474e4f4c 02 01 01 76 01"));
        QTest::newRow("fixed size not a multiple of the count")
            << flat::Raw(Hex("07 474e4f4c 02 05 01 76 0102030405"));
        QTest::newRow("data running past the message")
            << flat::Raw(Hex("0f 474e4f4c 7f 01 76 01000000"));
        QTest::newRow("item size past its block") << patched(address, 31, flat::U32(17));
        QTest::newRow("negative item size") << patched(address, 31, flat::U32(0xfffffff0));
        QTest::newRow("extra bytes in a block")
            << flat::Raw(Hex("0b 52545343 10 01 73 02000000 6100 0000 0000000000000000"));
        QTest::newRow("empty name") << flat::Raw(Hex("0f 474e4f4c 04 00 01000000"));
        QTest::newRow("same name, other type") << flat::Message(0,
            { { 'LONG', "v", { flat::U32(1) } }, { 'SHRT', "v", { QByteArray("\x01\x00", 2) } } });
        QTest::newRow("damaged nested message") << field({ 'MSGG', "m", { nestedBad }, false });
        // Starts from one message and wraps it 40 times, 41 levels in all.
        // readsNestedMessagesWithinTheLimit accepts 31.
        QByteArray deep = flat::Message(0, {});
        for (int level = 0; level < 40; level++)
            deep = field({ 'MSGG', "m", { deep }, false, false });
        QTest::newRow("messages nested too deep") << deep;
        // The current specifier must be an int32 field, as flattensSpecifiers writes it, but here
        // it is an int16.
        QTest::newRow("current specifier of another type") << flat::Message(
            0, { { 'SHRT', "_cur_specifier_", { QByteArray("\x01\x00", 2) } } }, false, 0x09);
        QTest::newRow("name with a NUL") << flat::Raw(Hex("0f 474e4f4c 04 02 7600 01000000"));
    }
    void refusesDamagedInput()
    {
        QFETCH(QByteArray, input);
        // The message starts with a what and a field, so the test can see that a failed read
        // clears it rather than leaving the old content.
        BMessage message('KEEP');
        message.AddInt32("old", 1);
        QVERIFY(Read(message, input) < 0);
        QVERIFY(message.IsEmpty());

        BMemoryIO stream(input.constData(), size_t(input.size()));
        BMessage streamed;
        // The stream form must refuse the same input.
        QVERIFY(streamed.Unflatten(&stream) < 0);
    }

    // Every shorter prefix of a message is refused, wherever it is cut.
    void refusesEveryTruncation()
    {
        QByteArray whole = Hex(kMixed);
        // Covers every prefix from zero bytes up to one short of the whole, through both the
        // buffer and the stream form. Each failure message carries the length.
        for (int length = 0; length < whole.size(); length++) {
            QByteArray cut = whole.left(length);
            BMessage message;
            QVERIFY2(Read(message, cut) < 0, qPrintable(QString::number(length)));
            BMemoryIO stream(cut.constData(), size_t(cut.size()));
            QVERIFY2(message.Unflatten(&stream) < 0, qPrintable(QString::number(length)));
        }
    }

    // Whatever a single changed byte does, what is read back flattens and reads again to
    // the same bytes.
    void survivesEveryByteChange()
    {
        for (const char* vector : { kMixed, kNested, kBookmark }) {
            QByteArray whole = Hex(vector);
            for (int offset = 0; offset < whole.size(); offset++) {
                // For each byte offset, tries 0x00, 0xff, 0x80 and the original value with its low
                // bit flipped.
                for (char value :
                    { char(0x00), char(0xff), char(0x80), char(whole[offset] ^ 0x01) }) {
                    QByteArray changed = whole;
                    changed[offset] = value;
                    BMessage message;
                    // Refused inputs are acceptable. An accepted one need not match the changed
                    // bytes, but its first flattening must be a fixed point that reads back and
                    // flattens to identical bytes.
                    if (Read(message, changed) != B_OK)
                        continue;
                    QByteArray again = Flat(message);
                    BMessage reread;
                    QCOMPARE(Read(reread, again), status_t(B_OK));
                    QCOMPARE(Flat(reread), again);
                }
            }
        }
    }

    // Nesting is refused only past its limit.
    void readsNestedMessagesWithinTheLimit()
    {
        QByteArray nested = flat::Message('LEAF', {});
        // One leaf plus 30 wraps gives 31 levels, ten fewer than the refused case in
        // refusesDamagedInput. Each level's what is its loop index.
        for (int level = 0; level < 30; level++)
            nested = flat::Message(uint32_t(level), { { 'MSGG', "m", { nested }, false } });
        BMessage message;
        QCOMPARE(Read(message, nested), status_t(B_OK));
        QCOMPARE(Flat(message), nested);
    }

    // A stream that claims a huge message but holds little is refused once its bytes end.
    void refusesStreamWithLyingSize()
    {
        QByteArray input = Hex(kEmpty);
        input.replace(8, 4, flat::U32(0x03ffffff));
        // The checksum is recomputed over the nine bytes from offset 8, which include the
        // rewritten size, so that only the claimed size is wrong.
        input.replace(4, 4, flat::U32(flat::Checksum(input.mid(8, 9))));
        // The stream holds only the empty message's bytes, far fewer than claimed, so the read
        // must end with B_BAD_DATA.
        BMemoryIO stream(input.constData(), size_t(input.size()));
        BMessage message;
        QCOMPARE(message.Unflatten(&stream), status_t(B_BAD_DATA));

        input.replace(8, 4, flat::U32(0x7fffffff));
        BMemoryIO huge(input.constData(), size_t(input.size()));
        QCOMPARE(message.Unflatten(&huge), status_t(B_BAD_DATA));
    }

    // Scripting messages carry the current specifier as the first field, behind flag 0x08.
    void flattensSpecifiers()
    {
        BMessage request('PGET');
        // After two AddSpecifier calls, PopSpecifier is expected to leave the current index at 0,
        // the direct Poses specifier, as GetCurrentSpecifier confirms below.
        request.AddSpecifier("Poses");
        request.AddSpecifier("Window", 1);
        QCOMPARE(request.PopSpecifier(), status_t(B_OK));

        BMessage direct(B_DIRECT_SPECIFIER);
        direct.AddString("property", "Poses");
        BMessage index(B_INDEX_SPECIFIER);
        index.AddString("property", "Window");
        index.AddInt32("index", 1);
        // The expected bytes put _cur_specifier_ first and store each specifier as a flattened
        // message item. They are built from messages that must equal what AddSpecifier produced.
        QByteArray expected = flat::Message('PGET',
            { { 'LONG', "_cur_specifier_", { flat::U32(0) } },
                { 'MSGG', "specifiers", { Flat(direct), Flat(index) }, false } },
            false, 0x09);
        QCOMPARE(Flat(request).toHex(), expected.toHex());
        // A field of the same name added by hand does not travel beside the kit's own.
        BMessage clashing(request);
        clashing.AddInt32("_cur_specifier_", 7);
        // The hand-added int32 is absent from the output, so the bytes still equal expected.
        QCOMPARE(Flat(clashing), expected);

        BMessage read;
        QCOMPARE(Read(read, expected), status_t(B_OK));
        QVERIFY(read.HasSpecifiers());
        // After reading, the current specifier is not visible as an ordinary int32 field; it is
        // reached through GetCurrentSpecifier.
        QVERIFY(!read.HasInt32("_cur_specifier_"));
        int32 current = -1;
        BMessage specifier;
        int32 kind = 0;
        const char* property = nullptr;
        QCOMPARE(read.GetCurrentSpecifier(&current, &specifier, &kind, &property), status_t(B_OK));
        QCOMPARE(current, 0);
        QCOMPARE(kind, int32(B_DIRECT_SPECIFIER));
        QCOMPARE(property, "Poses");
        // Writing the read message back must restore the same bytes, current specifier included.
        QCOMPARE(Flat(read), expected);
    }
};

QTEST_APPLESS_MAIN(MessageFlattenTest)
#include "MessageFlattenTest.moc"
