#include <Entry.h>
#include <Message.h>
#include <Rect.h>
#include <String.h>

#include <QtTest>

namespace {

QByteArray Flat(const BMessage& message)
{
    QByteArray bytes(int(message.FlattenedSize()), '\0');
    if (message.Flatten(bytes.data(), bytes.size()) != B_OK)
        return {};
    return bytes;
}

// One of each kind of item, so every typed form is used.
BMessage EveryType()
{
    BMessage message('EVRY');
    BMessage nested('NEST');
    nested.AddString("inner", "deep");
    entry_ref ref(3, 99, "file.txt");
    int marker = 0;
    message.AddString("s", "text");
    message.AddString("s", BString("more"));
    message.AddInt8("i8", -8);
    message.AddInt16("i16", -16);
    message.AddInt32("i32", -32);
    message.AddInt64("i64", -64000000000ll);
    message.AddBool("b", true);
    message.AddFloat("f", 0.25f);
    message.AddDouble("d", -2.5);
    message.AddPointer("p", &marker);
    message.AddRect("r", BRect(1, 2, 3, 4));
    message.AddPoint("pt", BPoint(5, 6));
    message.AddRef("ref", &ref);
    message.AddMessage("m", &nested);
    message.AddData("raw", B_RAW_TYPE, "\x00\x01", 2);
    message.AddData("var", 'VARI', "abc", 3, false);
    return message;
}

} // namespace

class MessageTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsEveryTypeAfterCopyAndFlattening_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("as added") << 0;
        QTest::newRow("copied") << 1;
        QTest::newRow("flattened and read back") << 2;
    }
    void findsEveryTypeAfterCopyAndFlattening()
    {
        QFETCH(int, route);
        BMessage original = EveryType();
        BMessage message;
        if (route == 0)
            message = original;
        else if (route == 1)
            message = BMessage(&original);
        else
            QCOMPARE(message.Unflatten(Flat(original).constData()), status_t(B_OK));

        QCOMPARE(message.what, uint32('EVRY'));
        QCOMPARE(message.FindString("s"), "text");
        BString second;
        QCOMPARE(message.FindString("s", 1, &second), status_t(B_OK));
        QCOMPARE(second.String(), "more");
        QCOMPARE(message.FindInt8("i8"), int8(-8));
        QCOMPARE(message.FindInt16("i16"), int16(-16));
        QCOMPARE(message.FindInt32("i32"), int32(-32));
        QCOMPARE(message.FindInt64("i64"), int64(-64000000000ll));
        QCOMPARE(message.FindBool("b"), true);
        QCOMPARE(message.FindFloat("f"), 0.25f);
        QCOMPARE(message.FindDouble("d"), -2.5);
        QVERIFY(message.FindPointer("p") != nullptr);
        QCOMPARE(message.FindPointer("p"), original.FindPointer("p"));
        QCOMPARE(message.FindRect("r"), BRect(1, 2, 3, 4));
        QCOMPARE(message.FindPoint("pt"), BPoint(5, 6));
        entry_ref ref;
        QCOMPARE(message.FindRef("ref", &ref), status_t(B_OK));
        QVERIFY(ref == entry_ref(3, 99, "file.txt"));
        BMessage nested;
        QCOMPARE(message.FindMessage("m", &nested), status_t(B_OK));
        QCOMPARE(nested.what, uint32('NEST'));
        QCOMPARE(nested.FindString("inner"), "deep");
        const void* data = nullptr;
        ssize_t size = 0;
        QCOMPARE(message.FindData("raw", B_RAW_TYPE, &data, &size), status_t(B_OK));
        QCOMPARE(QByteArray(static_cast<const char*>(data), int(size)), QByteArray("\x00\x01", 2));
        QCOMPARE(message.FindData("var", B_ANY_TYPE, &data, &size), status_t(B_OK));
        QCOMPARE(QByteArray(static_cast<const char*>(data), int(size)), QByteArray("abc"));
        bool fixedSize = true;
        type_code type = 0;
        QCOMPARE(message.GetInfo("var", &type, &fixedSize), status_t(B_OK));
        QCOMPARE(type, type_code('VARI'));
        QVERIFY(!fixedSize);
        QCOMPARE(Flat(message), Flat(original));
    }

    // The status forms tell what is wrong; the value forms give null, 0 or false.
    void reportsMissingItems_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<status_t>("expected");
        QTest::newRow("no such name") << QByteArray("none") << 0 << status_t(B_NAME_NOT_FOUND);
        QTest::newRow("other type") << QByteArray("text") << 0 << status_t(B_BAD_TYPE);
        QTest::newRow("past the last item") << QByteArray("number") << 2 << status_t(B_BAD_INDEX);
        QTest::newRow("negative index") << QByteArray("number") << -1 << status_t(B_BAD_INDEX);
    }
    void reportsMissingItems()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, index);
        QFETCH(status_t, expected);
        BMessage message;
        message.AddString("text", "a");
        message.AddInt32("number", 1);
        message.AddInt32("number", 2);
        int32 value = 77;
        QCOMPARE(message.FindInt32(name.constData(), index, &value), expected);
        QCOMPARE(message.FindInt32(name.constData(), index), 0);
        QVERIFY(!message.HasInt32(name.constData(), index));
        QCOMPARE(message.FindBool(name.constData(), index), false);
        QCOMPARE(message.FindInt16(name.constData(), index), int16(0));
        if (name != "text")
            QVERIFY(message.FindString(name.constData(), index) == nullptr);
        QCOMPARE(message.FindRect(name.constData(), index), BRect());
        QCOMPARE(message.ReplaceInt32(name.constData(), index, 5), expected);
    }

    void refusesBadAdditions()
    {
        BMessage message;
        QCOMPARE(message.AddInt32("n", 1), status_t(B_OK));
        QCOMPARE(message.AddString("n", "x"), status_t(B_BAD_TYPE));
        QCOMPARE(message.AddData("n", B_INT32_TYPE, "ab", 2), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32("", 1), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32(nullptr, 1), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32(QByteArray(256, 'n').constData(), 1), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32(QByteArray(255, 'n').constData(), 1), status_t(B_OK));
        QCOMPARE(message.AddString("s", static_cast<const char*>(nullptr)), status_t(B_BAD_VALUE));
        // Raw bytes claiming to be a message must be one.
        QByteArray damaged = Flat(BMessage('ABCD'));
        damaged[5] = 0x55;
        QCOMPARE(message.AddData("m", B_MESSAGE_TYPE, damaged.constData(), damaged.size(), false),
            status_t(B_NOT_A_MESSAGE));
        QVERIFY(!message.HasMessage("m"));
    }

    void replacesAndRemovesItems()
    {
        BMessage message;
        message.AddString("s", "one");
        message.AddString("s", "two");
        message.AddString("s", "three");
        message.AddInt32("n", 1);
        message.AddInt32("n", 2);

        QCOMPARE(message.ReplaceString("s", 1, "a much longer second string"), status_t(B_OK));
        QCOMPARE(message.FindString("s", 0), "one");
        QCOMPARE(message.FindString("s", 1), "a much longer second string");
        QCOMPARE(message.FindString("s", 2), "three");
        QCOMPARE(message.ReplaceInt32("n", 1, 20), status_t(B_OK));
        QCOMPARE(message.FindInt32("n", 1), 20);

        QCOMPARE(message.RemoveData("s", 0), status_t(B_OK));
        QCOMPARE(message.FindString("s", 0), "a much longer second string");
        QCOMPARE(message.FindString("s", 1), "three");
        QCOMPARE(message.RemoveData("n", 0), status_t(B_OK));
        QCOMPARE(message.FindInt32("n"), 20);
        QCOMPARE(message.RemoveData("n", 0), status_t(B_OK));
        QVERIFY(!message.HasInt32("n"));
        QCOMPARE(message.RemoveData("n", 0), status_t(B_NAME_NOT_FOUND));
        QCOMPARE(message.RemoveData("s", 5), status_t(B_BAD_INDEX));
        QCOMPARE(message.RemoveName("s"), status_t(B_OK));
        QVERIFY(message.IsEmpty());

        message.AddInt32("again", 1);
        QCOMPARE(message.MakeEmpty(), status_t(B_OK));
        QVERIFY(message.IsEmpty());
        QCOMPARE(message.RemoveName("again"), status_t(B_NAME_NOT_FOUND));
    }

    void describesFields()
    {
        BMessage message;
        message.AddInt32("first", 1);
        message.AddString("second", "a");
        message.AddInt32("third", 3);
        message.AddInt32("third", 4);
        QCOMPARE(message.CountNames(B_ANY_TYPE), 3);
        QCOMPARE(message.CountNames(B_INT32_TYPE), 2);
        QCOMPARE(message.CountNames(B_RECT_TYPE), 0);

        char* name = nullptr;
        type_code type = 0;
        int32 count = 0;
        QCOMPARE(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), status_t(B_OK));
        QCOMPARE(name, "third");
        QCOMPARE(type, type_code(B_INT32_TYPE));
        QCOMPARE(count, 2);
        QCOMPARE(message.GetInfo(B_ANY_TYPE, 1, &name, &type), status_t(B_OK));
        QCOMPARE(name, "second");
        QCOMPARE(message.GetInfo(B_ANY_TYPE, 3, &name, &type), status_t(B_BAD_INDEX));
        QCOMPARE(message.GetInfo(B_RECT_TYPE, 0, &name, &type), status_t(B_BAD_TYPE));
        bool fixedSize = false;
        QCOMPARE(message.GetInfo("first", &type, &count, &fixedSize), status_t(B_OK));
        QVERIFY(fixedSize);
        QCOMPARE(message.GetInfo("none", &type, &count), status_t(B_NAME_NOT_FOUND));

        QCOMPARE(message.Rename("first", "renamed"), status_t(B_OK));
        QCOMPARE(message.FindInt32("renamed"), 1);
        QCOMPARE(message.Rename("renamed", "second"), status_t(B_NAME_IN_USE));
    }

    void copiesAreIndependent()
    {
        BMessage original('ORIG');
        original.AddString("s", "kept");
        BMessage copy(original);
        copy.ReplaceString("s", "changed");
        copy.what = 'COPY';
        QCOMPARE(original.FindString("s"), "kept");
        QCOMPARE(original.what, uint32('ORIG'));
        original = copy;
        QCOMPARE(original.FindString("s"), "changed");
    }

    void recognisesSystemCommands_data()
    {
        QTest::addColumn<uint32>("command");
        QTest::addColumn<bool>("system");
        QTest::newRow("quit request") << uint32('_QRQ') << true;
        QTest::newRow("application code") << uint32('MSRC') << false;
        QTest::newRow("lower case after the underscore") << uint32('_abc') << false;
        QTest::newRow("zero") << uint32(0) << false;
    }
    void recognisesSystemCommands()
    {
        QFETCH(uint32, command);
        QFETCH(bool, system);
        QCOMPARE(BMessage(command).IsSystem(), system);
    }

    // Each form of AddSpecifier pushes one specifier message of its kind.
    void addsSpecifiers()
    {
        entry_ref ref(1, 2, "tracker");
        BMessage byRef('sref');
        byRef.AddRef("refs", &ref);
        byRef.AddString("property", "Entry");

        BMessage request('DELE');
        QVERIFY(!request.HasSpecifiers());
        QCOMPARE(request.AddSpecifier(&byRef), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Poses"), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Window", 1), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Items", 2, 3), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Menu", "File"), status_t(B_OK));
        QVERIFY(request.HasSpecifiers());

        struct Expected {
            int32 what;
            const char* property;
        };
        const Expected expected[] = { { 'sref', "Entry" }, { B_DIRECT_SPECIFIER, "Poses" },
            { B_INDEX_SPECIFIER, "Window" }, { B_RANGE_SPECIFIER, "Items" },
            { B_NAME_SPECIFIER, "Menu" } };
        for (int32 i = 4; i >= 0; i--) {
            int32 index = -1;
            int32 what = 0;
            const char* property = nullptr;
            BMessage specifier;
            QCOMPARE(
                request.GetCurrentSpecifier(&index, &specifier, &what, &property), status_t(B_OK));
            QCOMPARE(index, i);
            QCOMPARE(what, expected[i].what);
            QCOMPARE(property, expected[i].property);
            if (i == 2)
                QCOMPARE(specifier.FindInt32("index"), 1);
            if (i == 3)
                QCOMPARE(specifier.FindInt32("range"), 3);
            if (i == 4)
                QCOMPARE(specifier.FindString("name"), "File");
            if (i == 0)
                QVERIFY(specifier.HasRef("refs"));
            QCOMPARE(request.PopSpecifier(), status_t(B_OK));
        }
        int32 index = 0;
        QCOMPARE(request.GetCurrentSpecifier(&index), status_t(B_BAD_SCRIPT_SYNTAX));
        QCOMPARE(index, -1);
        QCOMPARE(request.PopSpecifier(), status_t(B_BAD_VALUE));
        QCOMPARE(request.SetCurrentSpecifier(3), status_t(B_OK));
        QCOMPARE(request.GetCurrentSpecifier(&index), status_t(B_OK));
        QCOMPARE(index, 3);
        QCOMPARE(request.SetCurrentSpecifier(5), status_t(B_BAD_INDEX));
    }

    void messageWithoutSpecifiersHasNoCurrentOne()
    {
        BMessage message('PLAN');
        int32 index = 5;
        QCOMPARE(message.GetCurrentSpecifier(&index), status_t(B_BAD_SCRIPT_SYNTAX));
        QCOMPARE(index, -1);
        QCOMPARE(message.PopSpecifier(), status_t(B_BAD_VALUE));
    }
};

QTEST_APPLESS_MAIN(MessageTest)
#include "MessageTest.moc"
