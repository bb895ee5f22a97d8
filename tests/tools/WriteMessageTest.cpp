// writemessage: the files it writes read back as the message asked for (a tracker entry, the
// client's preferences), --keep leaves an existing file alone, and a malformed field writes
// nothing.

#include <Message.h>

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

constexpr int kTimeout = 10000;

// Returns the tool's exit code, or -1 when it did not finish within kTimeout or crashed, so
// neither a hang nor a crash can pass as the 0 or 2 the tests expect.
int WriteMessage(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(WRITE_MESSAGE), arguments);
    if (!tool.waitForFinished(kTimeout))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// False when the file is missing or its bytes do not unflatten; a test that expects no file checks
// QFile::exists instead.
bool ReadMessage(const QString& path, BMessage* message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    return message->Unflatten(data.constData(), data.size()) == B_OK;
}

QStringList FieldNames(const BMessage& message)
{
    QStringList names;
    const char* name = nullptr;
    type_code type = 0;
    // GetInfo is asked for each index in turn until it fails past the last field, so the names
    // come in the order the fields were added.
    for (int32 index = 0; message.GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; index++)
        names << QString::fromUtf8(name);
    return names;
}

} // namespace

class WriteMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test uses the same path under KIT_TEST_ROOT and cleanup removes it, so each test
    // starts with no file there, which keepLeavesAnExistingFile needs for its first call.
    void init() { fPath = qEnvironmentVariable("KIT_TEST_ROOT") + QStringLiteral("/message"); }
    void cleanup() { QFile::remove(fPath); }

    void trackerEntryReadsBack()
    {
        // The arguments are the file's path and then fields written as type:name=value; exit code
        // 0 means written.
        QCOMPARE(WriteMessage({ fPath, QStringLiteral("string:address=tracker.example.org") }), 0);
        BMessage entry;
        QVERIFY(ReadMessage(fPath, &entry));
        QCOMPARE(entry.what, uint32(0));
        QCOMPARE(FieldNames(entry), QStringList { QStringLiteral("address") });
        QCOMPARE(entry.FindString("address"), "tracker.example.org");
    }

    void fieldsKeepTheirTypesAndOrder()
    {
        // -25536 is within int16; in 'firewall=a=b' only the first '=' splits the name from the
        // value, so the value is 'a=b'.
        QCOMPARE(WriteMessage({ fPath, QStringLiteral("int32:encoding=0"),
                     QStringLiteral("bool:sock5=false"), QStringLiteral("int16:port=-25536"),
                     QStringLiteral("string:firewall=a=b") }),
            0);
        BMessage preferences;
        QVERIFY(ReadMessage(fPath, &preferences));
        // The field order must follow the order of the arguments.
        QCOMPARE(FieldNames(preferences),
            QStringList({ QStringLiteral("encoding"), QStringLiteral("sock5"),
                QStringLiteral("port"), QStringLiteral("firewall") }));
        int32 encoding = -1;
        QCOMPARE(preferences.FindInt32("encoding", &encoding), B_OK);
        QCOMPARE(encoding, 0);
        bool sock5 = true;
        QCOMPARE(preferences.FindBool("sock5", &sock5), B_OK);
        QVERIFY(!sock5);
        QCOMPARE(preferences.FindInt16("port"), int16(-25536));
        QCOMPARE(preferences.FindString("firewall"), "a=b");
    }

    void keepLeavesAnExistingFile()
    {
        // With --keep and no file yet, the file is written as usual; the second --keep call finds
        // it and must leave encoding at 0.
        QCOMPARE(
            WriteMessage({ QStringLiteral("--keep"), fPath, QStringLiteral("int32:encoding=0") }),
            0);
        BMessage first;
        QVERIFY(ReadMessage(fPath, &first));
        QCOMPARE(first.FindInt32("encoding"), 0);
        QCOMPARE(
            WriteMessage({ QStringLiteral("--keep"), fPath, QStringLiteral("int32:encoding=3") }),
            0);
        BMessage kept;
        QVERIFY(ReadMessage(fPath, &kept));
        QCOMPARE(kept.FindInt32("encoding"), 0);
        // Without --keep the file is replaced.
        QCOMPARE(WriteMessage({ fPath, QStringLiteral("int32:encoding=3") }), 0);
        BMessage replaced;
        QVERIFY(ReadMessage(fPath, &replaced));
        QCOMPARE(replaced.FindInt32("encoding"), 3);
    }

    void malformedFieldWritesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("no type") << QStringLiteral("address=x");
        QTest::newRow("unknown type") << QStringLiteral("float:x=1");
        // 40000 is above 32767, the largest int16.
        QTest::newRow("int16 out of range") << QStringLiteral("int16:port=40000");
        QTest::newRow("not a number") << QStringLiteral("int32:encoding=one");
        QTest::newRow("not a bool") << QStringLiteral("bool:sock5=yes");
        // An empty name is refused even though the type and value are valid.
        QTest::newRow("no name") << QStringLiteral("string:=x");
    }

    void malformedFieldWritesNothing()
    {
        QFETCH(QString, field);
        // Each malformed field must give exit code 2 and leave no file behind, not even an empty
        // one.
        QCOMPARE(WriteMessage({ fPath, field }), 2);
        QVERIFY(!QFile::exists(fPath));
    }

private:
    QString fPath;
};

QTEST_GUILESS_MAIN(WriteMessageTest)
#include "WriteMessageTest.moc"
