/*
 * Tests convert_to_utf8 and convert_from_utf8 through two helpers that make one call on a
 * zero-filled buffer and pack the status, the output cut to the length the call reports, the
 * source bytes consumed and the shift state into a Result. Each `_data` slot builds rows that its
 * twin slot reads back with QFETCH. The cases cover one sample per encoding, conversion numbers
 * outside the table, substitution of the 0x1A byte for input that has no mapping, a full output
 * buffer, a truncated last character, JIS state carried across calls and null pointers.
 */
#include <UTF8.h>

#include <QtTest>

namespace {

// One table row; source and utf8 are NUL-terminated literals, so a row cannot hold a zero byte,
// because QByteArray(const char*) stops at the first one.
struct ConversionCase {
    const char* label;
    uint32 conversion;
    const char* source;
    const char* utf8;
};

// One character of each encoding that lies outside ASCII, and its UTF-8 form.
constexpr ConversionCase kConversionCases[] = {
    { "ISO 8859-1 e acute", B_ISO1_CONVERSION, "\xE9", "\xC3\xA9" },
    { "ISO 8859-2 L stroke", B_ISO2_CONVERSION, "\xA3", "\xC5\x81" },
    { "ISO 8859-3 H stroke", B_ISO3_CONVERSION, "\xA1", "\xC4\xA6" },
    { "ISO 8859-4 kra", B_ISO4_CONVERSION, "\xA2", "\xC4\xB8" },
    { "ISO 8859-5 Cyrillic A", B_ISO5_CONVERSION, "\xB0", "\xD0\x90" },
    { "ISO 8859-6 alef", B_ISO6_CONVERSION, "\xC7", "\xD8\xA7" },
    { "ISO 8859-7 Alpha", B_ISO7_CONVERSION, "\xC1", "\xCE\x91" },
    { "ISO 8859-8 alef", B_ISO8_CONVERSION, "\xE0", "\xD7\x90" },
    { "ISO 8859-9 S cedilla", B_ISO9_CONVERSION, "\xDE", "\xC5\x9E" },
    { "ISO 8859-10 A ogonek", B_ISO10_CONVERSION, "\xA1", "\xC4\x84" },
    { "Mac Roman e acute", B_MAC_ROMAN_CONVERSION, "\x8E", "\xC3\xA9" },
    { "Shift-JIS hiragana a", B_SJIS_CONVERSION, "\x82\xA0", "\xE3\x81\x82" },
    { "EUC-JP hiragana a", B_EUC_CONVERSION, "\xA4\xA2", "\xE3\x81\x82" },
    { "JIS hiragana a", B_JIS_CONVERSION, "\x1B$B$\"\x1B(B", "\xE3\x81\x82" },
    { "Windows 1252 euro", B_MS_WINDOWS_CONVERSION, "\x80", "\xE2\x82\xAC" },
    { "UCS-2 big-endian euro", B_UNICODE_CONVERSION, "\x20\xAC", "\xE2\x82\xAC" },
    { "KOI8-R small a", B_KOI8R_CONVERSION, "\xC1", "\xD0\xB0" },
    { "Windows 1251 A", B_MS_WINDOWS_1251_CONVERSION, "\xC0", "\xD0\x90" },
    { "DOS 866 A", B_MS_DOS_866_CONVERSION, "\x80", "\xD0\x90" },
    { "DOS 437 e acute", B_MS_DOS_CONVERSION, "\x82", "\xC3\xA9" },
    { "EUC-KR ga", B_EUC_KR_CONVERSION, "\xB0\xA1", "\xEA\xB0\x80" },
    { "ISO 8859-13 A ogonek", B_ISO13_CONVERSION, "\xC0", "\xC4\x84" },
    { "ISO 8859-14 B dot", B_ISO14_CONVERSION, "\xA1", "\xE1\xB8\x82" },
    { "ISO 8859-15 euro", B_ISO15_CONVERSION, "\xA4", "\xE2\x82\xAC" },
};

// consumed and text come from the lengths the call writes back through its in/out pointers, so
// consumed can be less than the source size when the call stops early.
struct Result {
    status_t status;
    QByteArray text;
    int32 consumed;
    int32 state;
};

// capacity bounds the output buffer, and the state passed in is returned updated so one call's
// state can be fed to the next.
Result ToUTF8(uint32 conversion, const QByteArray& source, int32 capacity = 64, int32 state = 0)
{
    QByteArray buffer(capacity, '\0');
    int32 sourceLength = source.size();
    int32 destinationLength = capacity;
    const status_t status = convert_to_utf8(
        conversion, source.constData(), &sourceLength, buffer.data(), &destinationLength, &state);
    // left() drops the unused zero padding beyond the length the converter reported.
    return { status, buffer.left(destinationLength), sourceLength, state };
}

// Always starts from state 0 with 64 bytes of room, so each call stands alone.
Result FromUTF8(uint32 conversion, const QByteArray& source)
{
    QByteArray buffer(64, '\0');
    int32 sourceLength = source.size();
    int32 destinationLength = buffer.size();
    int32 state = 0;
    const status_t status = convert_from_utf8(
        conversion, source.constData(), &sourceLength, buffer.data(), &destinationLength, &state);
    return { status, buffer.left(destinationLength), sourceLength, state };
}

} // namespace

class TextEncodingTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyConversionReadsItsEncoding_data()
    {
        QTest::addColumn<uint>("conversion");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("utf8");
        // Fails the run if a row is added or dropped, keeping the table in step with the value 24
        // that unknownConversionFails uses as one past the table.
        QCOMPARE(std::size(kConversionCases), size_t(24));
        for (const ConversionCase& row : kConversionCases) {
            QTest::newRow(row.label)
                << uint(row.conversion) << QByteArray(row.source) << QByteArray(row.utf8);
        }
    }

    void everyConversionReadsItsEncoding()
    {
        QFETCH(uint, conversion);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, utf8);
        // ASCII around the sample must come through too (two bytes each in UCS-2).
        const bool wide = conversion == B_UNICODE_CONVERSION;
        // The brackets are added here and not in the table because UCS-2 ASCII needs a zero high
        // byte, which the NUL-terminated table cannot hold.
        const QByteArray open = wide ? QByteArray("\0<", 2) : QByteArray("<");
        const QByteArray close = wide ? QByteArray("\0>", 2) : QByteArray(">");
        // For the UCS-2 row the input is 0x00 '<' 0x20 0xAC 0x00 '>', six bytes, and the expected
        // output is '<' followed by the three euro bytes and '>', with all six bytes consumed.
        const Result result = ToUTF8(conversion, open + source + close);
        QCOMPARE(result.status, status_t(B_OK));
        QCOMPARE(result.text, "<" + utf8 + ">");
        QCOMPARE(result.consumed, int32(open.size() + source.size() + close.size()));
    }

    void unknownConversionFails_data()
    {
        QTest::addColumn<uint>("conversion");
        // uint(-1) wraps to the largest unsigned value, so this row checks the top of the range,
        // not a real negative.
        QTest::newRow("one past the table") << 24u;
        QTest::newRow("far past the table") << 1000u;
        QTest::newRow("negative index") << uint(-1);
    }

    void unknownConversionFails()
    {
        QFETCH(uint, conversion);
        // Error codes in status_t are negative and B_OK is zero, so any failure passes; both
        // directions must refuse.
        QVERIFY(ToUTF8(conversion, "abc").status < B_OK);
        QVERIFY(FromUTF8(conversion, "abc").status < B_OK);
    }

    void unconvertibleInputBecomesTheSubstitute_data()
    {
        QTest::addColumn<uint>("conversion");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("unassigned Windows 1252 byte")
            << uint(B_MS_WINDOWS_CONVERSION) << QByteArray("a\x81z") << QByteArray("a\x1Az");
        // The explicit length 6 keeps the embedded zero bytes that the const char* constructor
        // would cut off.
        QTest::newRow("lone UCS-2 surrogate")
            << uint(B_UNICODE_CONVERSION) << QByteArray("\x00\x61\xD8\x00\x00\x7A", 6)
            << QByteArray("a\x1Az");
        QTest::newRow("invalid Shift-JIS lead byte")
            << uint(B_SJIS_CONVERSION) << QByteArray("a\xFFz") << QByteArray("a\x1Az");
    }

    void unconvertibleInputBecomesTheSubstitute()
    {
        QFETCH(uint, conversion);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, utf8);
        // Unmapped input still returns B_OK and consumes every byte, with one substitute byte per
        // bad character.
        const Result result = ToUTF8(conversion, source);
        QCOMPARE(result.status, status_t(B_OK));
        QCOMPARE(result.text, utf8);
        QCOMPARE(result.consumed, int32(source.size()));
    }

    void fullDestinationStopsAfterTheLastWholeCharacter()
    {
        // Capacity 3 fits the first two-byte e acute; the second would need four bytes in all, so
        // the call stops with one source byte consumed and still reports B_OK.
        const Result result = ToUTF8(B_ISO1_CONVERSION, "\xE9\xE9", 3);
        QCOMPARE(result.status, status_t(B_OK));
        QCOMPARE(result.text, QByteArray("\xC3\xA9"));
        QCOMPARE(result.consumed, int32(1));
    }

    void incompleteCharacterAtTheEndStaysUnconsumed()
    {
        // The lone trailing lead byte is left unconsumed, so a caller can keep it and resend it
        // with the bytes that follow.
        const Result result = ToUTF8(B_SJIS_CONVERSION, "a\x82");
        QCOMPARE(result.status, status_t(B_OK));
        QCOMPARE(result.text, QByteArray("a"));
        QCOMPARE(result.consumed, int32(1));
    }

    void jisShiftStateCarriesOverToTheNextCall()
    {
        // No closing escape here, so the converter ends in double-byte mode and reports that in a
        // nonzero state.
        const Result first = ToUTF8(B_JIS_CONVERSION, "\x1B$B$\"");
        QCOMPARE(first.status, status_t(B_OK));
        QCOMPARE(first.text, QByteArray("\xE3\x81\x82"));
        QVERIFY(first.state != 0);
        // The next text goes on in double-byte mode: "$$" is hiragana i.
        const Result second = ToUTF8(B_JIS_CONVERSION, "$$\x1B(Bz", 64, first.state);
        QCOMPARE(second.status, status_t(B_OK));
        QCOMPARE(second.text, QByteArray("\xE3\x81\x84z"));
        // The escape back to ASCII in the second input returns the state to 0.
        QCOMPARE(second.state, int32(0));
    }

    void convertsFromUTF8WithSubstitutes_data()
    {
        QTest::addColumn<uint>("conversion");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Latin 1 e acute")
            << uint(B_ISO1_CONVERSION) << QByteArray("\xC3\xA9") << QByteArray("\xE9");
        QTest::newRow("euro has no Latin 1 form")
            << uint(B_ISO1_CONVERSION) << QByteArray("a\xE2\x82\xACz") << QByteArray("a\x1Az");
        // A four-byte UTF-8 character has no UCS-2 form, so it becomes a two-byte big-endian
        // substitute; the length 2 keeps the leading zero.
        QTest::newRow("UCS-2 substitute is two bytes")
            << uint(B_UNICODE_CONVERSION) << QByteArray("\xF0\x9F\x98\x80")
            << QByteArray("\x00\x1A", 2);
        // The output ends with the escape back to ASCII, so a string converted on its own leaves
        // no shift state open.
        QTest::newRow("JIS ends back in ASCII")
            << uint(B_JIS_CONVERSION) << QByteArray("\xE3\x81\x82")
            << QByteArray("\x1B$B$\"\x1B(B");
    }

    void convertsFromUTF8WithSubstitutes()
    {
        QFETCH(uint, conversion);
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, expected);
        const Result result = FromUTF8(conversion, utf8);
        QCOMPARE(result.status, status_t(B_OK));
        QCOMPARE(result.text, expected);
        QCOMPARE(result.consumed, int32(utf8.size()));
    }

    // Each call sets exactly one pointer to null while the others stay valid, so B_BAD_VALUE can
    // only come from that pointer.
    void missingArgumentsAreRefused()
    {
        char buffer[8];
        int32 length = 3;
        int32 capacity = sizeof(buffer);
        int32 state = 0;
        QCOMPARE(convert_to_utf8(B_ISO1_CONVERSION, nullptr, &length, buffer, &capacity, &state),
            status_t(B_BAD_VALUE));
        QCOMPARE(convert_to_utf8(B_ISO1_CONVERSION, "abc", &length, nullptr, &capacity, &state),
            status_t(B_BAD_VALUE));
    }
};

// Builds main without creating an application object; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TextEncodingTest)
#include "TextEncodingTest.moc"
