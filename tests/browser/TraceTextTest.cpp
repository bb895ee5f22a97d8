// EscapeControlCharacters: what a trace line lets through to the terminal.
#include <TraceText.h>

#include <QTest>

class TraceTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapesEveryControlCharacter_data();
    void escapesEveryControlCharacter();
};

void TraceTextTest::escapesEveryControlCharacter_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray("Retro Den 2") << QByteArray("Retro Den 2");
    QTest::newRow("C0 and delete")
        << QByteArray("a\x1b[2J\x07\x7f") << QByteArray("a\\x1B[2J\\x07\\x7F");
    // U+0093 and U+009B (the one-character CSI), as UTF-8.
    QTest::newRow("C1 controls") << QByteArray("a\xc2\x93z\xc2\x9b")
                                 << QByteArray("a\\xC2\\x93z\\xC2\\x9B");
    // The characters next to them, and others whose bytes hold 0x80 to 0x9F, pass.
    QTest::newRow("neighbours and other scripts")
        << QByteArray("\xc2\xa0\xc3\xa9\xe2\x80\x94\xe6\x97\xa5\xf0\x9f\x8e\xb5")
        << QByteArray("\xc2\xa0\xc3\xa9\xe2\x80\x94\xe6\x97\xa5\xf0\x9f\x8e\xb5");
    // Bytes outside any character: those a terminal takes for C1 controls are escaped.
    QTest::newRow("stray bytes") << QByteArray("a\x9b"
                                               "1m\xe9t\xc2")
                                 << QByteArray("a\\x9B1m\xe9t\xc2");
    QTest::newRow("cut character") << QByteArray("\xe2\x80") << QByteArray("\xe2\\x80");
}

void TraceTextTest::escapesEveryControlCharacter()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    QCOMPARE(QByteArray::fromStdString(EscapeControlCharacters(text.constData())), written);
}

QTEST_APPLESS_MAIN(TraceTextTest)
#include "TraceTextTest.moc"
