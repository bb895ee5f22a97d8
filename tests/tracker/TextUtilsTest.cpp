/*
 * Checks TextUtils against heap texts built the way the tracker client builds them. ConvertToUTF8
 * gets a pointer to the caller's buffer and a table index from 0 to 23. On success it returns B_OK
 * and the pointer names a different buffer. For -1, or an index past the table, the pointer and
 * its bytes must stay as they were. ConvertReturnsToLF rewrites a text in place, and each test
 * frees the buffer it finally holds with delete[].
 */
#include <TextUtils.h>

#include <QtTest>
#include <cstring>

namespace {

// A heap text as the tracker client makes them: new[], NUL-terminated.
char* HeapText(const QByteArray& bytes)
{
    // Copies size plus one bytes, so the NUL that QByteArray keeps after its data also ends the
    // copy; an empty array gives a one-byte buffer holding only the NUL.
    char* text = new char[static_cast<size_t>(bytes.size()) + 1];
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return text;
}

} // namespace

class TextUtilsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertsIntoANewBuffer_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty text") << 0 << QByteArray("") << QByteArray("");
        QTest::newRow("Latin 1 e acute") << 0 << QByteArray("caf\xE9") << QByteArray("caf\xC3\xA9");
        QTest::newRow("plain ASCII")
            << 0 << QByteArray("Retro Den 1.0") << QByteArray("Retro Den 1.0");
        QTest::newRow("Mac Roman e acute") << 10 << QByteArray("\x8E") << QByteArray("\xC3\xA9");
        QTest::newRow("Shift-JIS") << 11 << QByteArray("\x82\xA0") << QByteArray("\xE3\x81\x82");
        QTest::newRow("no UTF-8 form becomes SUB")
            << 14 << QByteArray("a\x81z") << QByteArray("a\x1Az");
        QTest::newRow("last entry, Latin 9 euro")
            << 23 << QByteArray("\xA4") << QByteArray("\xE2\x82\xAC");
    }

    void convertsIntoANewBuffer()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, utf8);
        char* text = HeapText(source);
        // Kept only to compare addresses: a successful conversion must hand back a new buffer, and
        // the test frees just the one it ends with.
        const char* original = text;
        TextUtils utils;
        QCOMPARE(utils.ConvertToUTF8(&text, index), int32(B_OK));
        QVERIFY(text != original);
        QCOMPARE(QByteArray(text), utf8);
        delete[] text;
    }

    void noConversionOrABadIndexLeavesTheText_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("returnsIndex");
        // -1 means no conversion; the call must return the index itself, here -1, rather than an
        // error.
        QTest::newRow("no encoding chosen") << -1 << true;
        // The table holds indexes 0 to 23, so 24 is the first index that must be refused with a
        // negative status.
        QTest::newRow("one past the table") << 24 << false;
        QTest::newRow("far past the table") << 200 << false;
    }

    void noConversionOrABadIndexLeavesTheText()
    {
        QFETCH(int, index);
        QFETCH(bool, returnsIndex);
        char* text = HeapText("caf\xE9");
        char* original = text;
        TextUtils utils;
        const int32 status = utils.ConvertToUTF8(&text, index);
        if (returnsIndex)
            QCOMPARE(status, int32(index));
        else
            QVERIFY(status < B_OK);
        QCOMPARE(text, original);
        QCOMPARE(QByteArray(text), QByteArray("caf\xE9"));
        delete[] text;
    }

    void tableMapsEachIndexToTheSameConstant()
    {
        for (int32 index = 0; index < 24; ++index)
            QCOMPARE(coding_translation_table[index], index);
    }

    void nullTextIsRefused()
    {
        char* text = nullptr;
        TextUtils utils;
        QVERIFY(utils.ConvertToUTF8(&text, 0) < B_OK);
        QVERIFY(text == nullptr);
        // p_ConvertToUTF8 must also refuse a null text with a negative status.
        QVERIFY(utils.p_ConvertToUTF8(0, nullptr) < B_OK);
    }

    void returnsBecomeLineFeeds_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("CR LF folds") << QByteArray("a\r\nb") << QByteArray("a\nb");
        QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\nb");
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\n\nb");
        // Traced: the first CR has no LF after it and becomes one LF, then the CR LF pair folds
        // into a second LF, so three bytes give two line feeds.
        QTest::newRow("CR then CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n");
        QTest::newRow("CR at the end") << QByteArray("ab\r") << QByteArray("ab\n");
        QTest::newRow("no CR") << QByteArray("plain\ttext") << QByteArray("plain\ttext");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }

    void returnsBecomeLineFeeds()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        char* text = HeapText(source);
        TextUtils().ConvertReturnsToLF(text);
        QCOMPARE(QByteArray(text), expected);
        delete[] text;
    }
};

// Builds main without creating a QApplication; these tests need no event loop.
QTEST_APPLESS_MAIN(TextUtilsTest)
#include "TextUtilsTest.moc"
