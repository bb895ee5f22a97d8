/*
 * Exercises BMessage through Qt Test slots: adding, finding, replacing, removing and renaming
 * typed items, error statuses, flattening round trips, specifier stacks and system-command
 * detection. Helpers in the anonymous namespace build fixtures, and most equality checks go
 * through Flat, which compares messages by their flattened bytes. Copy behaviour is tested in two
 * ways: by changing one of two copies with Change, and by reading copies on worker threads while
 * the main thread changes its own. A randomized slot applies the same Sequence-driven steps to a
 * message and to a list of ModelField entries. It then checks that the message flattens the same
 * as one rebuilt from that list by Build.
 */
#include <Entry.h>
#include <Message.h>
#include <Rect.h>
#include <String.h>

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Sizes the array from FlattenedSize before flattening into it. A failed Flatten yields an empty
// array, so a comparison against a good flattening then fails instead of comparing zeros.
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
    // Only the address of marker is stored; the tests compare that pointer value and never read
    // through it.
    int marker = 0;
    message.AddString("s", "text");
    // A second item under "s" checks that index 1 survives every route alongside index 0.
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
    // The raw bytes include a zero byte, so handling that stopped at a terminator would lose the
    // second byte.
    message.AddData("raw", B_RAW_TYPE, "\x00\x01", 2);
    // Passing false marks the field variable-size, which the copy and flattening test checks
    // through GetInfo.
    message.AddData("var", 'VARI', "abc", 3, false);
    return message;
}

// The kinds of field the storage keeps differently: strings and raw bytes of any size,
// numbers and fixed-size records.
struct FieldKind {
    type_code type;
    bool fixedSize;
    int size; // fixed-size kinds only
};
// Two variable-size kinds and two fixed-size ones. The fixed sizes are exactly what Item produces,
// since AddData into a fixed-size field refuses other lengths (see refusesBadAdditions).
constexpr FieldKind kKinds[] = { { B_STRING_TYPE, false, 0 }, { B_RAW_TYPE, false, 0 },
    { B_INT32_TYPE, true, 4 }, { 'FREC', true, 12 } };

// What a message should hold: its fields in order, each with its items.
struct ModelField {
    QByteArray name;
    FieldKind kind;
    // Items in index order. A field whose last item is removed leaves the model, as it leaves the
    // message.
    QList<QByteArray> items;
};

// The message the model describes, built the plain way: each field whole, in order.
BMessage Build(const QList<ModelField>& model)
{
    BMessage message('MODL');
    // Adding fields in model order gives the order the randomized test expects the changed message
    // to keep: a field stays where it was first added, and new fields go last.
    for (const ModelField& field : model) {
        for (const QByteArray& item : field.items)
            message.AddData(field.name.constData(), field.kind.type, item.constData(), item.size(),
                field.kind.fixedSize);
    }
    return message;
}

// A deterministic generator, so a failing sequence can be replayed.
class Sequence {
public:
    explicit Sequence(uint32 seed)
        : fState(seed)
    {
    }
    int Next(int bound)
    {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32, so the same seed always
        // replays the same run.
        fState = fState * 1103515245u + 12345u;
        // The low bits of such a step repeat with short periods, so they are shifted off before
        // reducing to 0..bound-1. bound must be positive, since a modulo by zero is undefined.
        return int((fState >> 8) % uint32(bound));
    }

private:
    uint32 fState;
};

QByteArray Item(Sequence& random, const FieldKind& kind)
{
    // Variable-size items get 0 to 39 payload bytes; fixed-size ones get exactly kind.size.
    int size = kind.fixedSize ? kind.size : random.Next(40);
    QByteArray item(size, '\0');
    // Only lowercase letters are used, so no payload byte is zero and a string item's only NUL is
    // the one appended below.
    for (char& byte : item)
        byte = char('a' + random.Next(26));
    // String items carry their terminator as part of the item, so the model's bytes match what
    // AddData stores and FindData returns.
    if (kind.type == B_STRING_TYPE)
        item.append('\0');
    return item;
}

// A server record, as a tracker query posts it.
BMessage ServerRecord()
{
    // Only the address of this static is stored, giving every record the same pointer value.
    static int row = 0;
    BMessage message('REVS');
    message.AddString("tracker", "tracker.example.net");
    message.AddString("address", "10.0.0.1");
    // copiesShareFieldsUntilOneChanges keeps a pointer into this item across changes made to the
    // other copy.
    message.AddString("name", "A server with a name longer than a short string");
    message.AddString("desc", "Files, news and chat");
    message.AddInt16("users", 12);
    message.AddInt16("port", 5500);
    message.AddPointer("parent", &row);
    return message;
}

// The changes a message can go through, applied to one side of a shared pair.
void Change(BMessage& message, int change)
{
    // Each case must alter the flattened bytes, which the caller checks. The case numbers must
    // stay in step with the row names in copiesShareFieldsUntilOneChanges_data.
    switch (change) {
    case 0:
        message.AddString("extra", "added");
        break;
    case 1:
        message.AddString("name", "a second name");
        break;
    case 2:
        message.ReplaceString("name", "a replacement that is longer than the name it replaces");
        break;
    case 3:
        message.ReplaceInt16("port", 6600);
        break;
    case 4:
        message.RemoveName("address");
        break;
    case 5:
        message.Rename("desc", "description");
        break;
    case 6:
        message.MakeEmpty();
        break;
    case 7:
        // Unflattening an empty message with another what code replaces every field and the
        // command at once.
        message.Unflatten(Flat(BMessage('NEW ')).constData());
        break;
    }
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
        // Route 0 uses assignment, route 1 the pointer-taking constructor, and route 2 a flatten
        // and unflatten round trip. The checks that follow are the same for all three.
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
        // The pointer item must come back as the same address, not as a copy of what it points to.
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
        // B_ANY_TYPE matches the field whatever its type code.
        QCOMPARE(message.FindData("var", B_ANY_TYPE, &data, &size), status_t(B_OK));
        QCOMPARE(QByteArray(static_cast<const char*>(data), int(size)), QByteArray("abc"));
        bool fixedSize = true;
        type_code type = 0;
        QCOMPARE(message.GetInfo("var", &type, &fixedSize), status_t(B_OK));
        QCOMPARE(type, type_code('VARI'));
        QVERIFY(!fixedSize);
        // Equal flattenings also show that field order and item order came through unchanged.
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
        // The value forms report only a zero result, whichever of the three errors the status form
        // gives.
        QCOMPARE(message.FindInt32(name.constData(), index), 0);
        QVERIFY(!message.HasInt32(name.constData(), index));
        QCOMPARE(message.FindBool(name.constData(), index), false);
        QCOMPARE(message.FindInt16(name.constData(), index), int16(0));
        // "text" holds a string at index 0, so FindString would succeed there; the null check is
        // made only for the other rows.
        if (name != "text")
            QVERIFY(message.FindString(name.constData(), index) == nullptr);
        QCOMPARE(message.FindRect(name.constData(), index), BRect());
        // ReplaceInt32 fails with the same status as FindInt32, so a replacement never creates a
        // missing item.
        QCOMPARE(message.ReplaceInt32(name.constData(), index, 5), expected);
    }

    void refusesBadAdditions()
    {
        BMessage message;
        QCOMPARE(message.AddInt32("n", 1), status_t(B_OK));
        // Once "n" holds int32 items, items of another type are refused.
        QCOMPARE(message.AddString("n", "x"), status_t(B_BAD_TYPE));
        // Two bytes offered to a four-byte fixed-size field give B_BAD_VALUE, not B_BAD_TYPE.
        QCOMPARE(message.AddData("n", B_INT32_TYPE, "ab", 2), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32("", 1), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32(nullptr, 1), status_t(B_BAD_VALUE));
        // 255 bytes is the longest name accepted; 256 is refused.
        QCOMPARE(message.AddInt32(QByteArray(256, 'n').constData(), 1), status_t(B_BAD_VALUE));
        QCOMPARE(message.AddInt32(QByteArray(255, 'n').constData(), 1), status_t(B_OK));
        QCOMPARE(message.AddString("s", static_cast<const char*>(nullptr)), status_t(B_BAD_VALUE));
        // Raw bytes claiming to be a message must be one.
        QByteArray damaged = Flat(BMessage('ABCD'));
        // Overwriting one byte of a valid flattening makes AddData reject the bytes as a message.
        damaged[5] = 0x55;
        QCOMPARE(message.AddData("m", B_MESSAGE_TYPE, damaged.constData(), damaged.size(), false),
            status_t(B_NOT_A_MESSAGE));
        // A refused addition leaves no field behind.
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

        // A longer replacement for the middle item leaves its neighbours in place.
        QCOMPARE(message.ReplaceString("s", 1, "a much longer second string"), status_t(B_OK));
        QCOMPARE(message.FindString("s", 0), "one");
        QCOMPARE(message.FindString("s", 1), "a much longer second string");
        QCOMPARE(message.FindString("s", 2), "three");
        QCOMPARE(message.ReplaceInt32("n", 1, 20), status_t(B_OK));
        QCOMPARE(message.FindInt32("n", 1), 20);

        // Removing index 0 shifts the later items down one index.
        QCOMPARE(message.RemoveData("s", 0), status_t(B_OK));
        QCOMPARE(message.FindString("s", 0), "a much longer second string");
        QCOMPARE(message.FindString("s", 1), "three");
        QCOMPARE(message.RemoveData("n", 0), status_t(B_OK));
        QCOMPARE(message.FindInt32("n"), 20);
        QCOMPARE(message.RemoveData("n", 0), status_t(B_OK));
        QVERIFY(!message.HasInt32("n"));
        // Removing the last item removed the field itself, so the name is gone rather than left
        // empty.
        QCOMPARE(message.RemoveData("n", 0), status_t(B_NAME_NOT_FOUND));
        QCOMPARE(message.RemoveData("s", 5), status_t(B_BAD_INDEX));
        QCOMPARE(message.RemoveName("s"), status_t(B_OK));
        QVERIFY(message.IsEmpty());

        message.AddInt32("again", 1);
        QCOMPARE(message.MakeEmpty(), status_t(B_OK));
        QVERIFY(message.IsEmpty());
        // MakeEmpty drops names as well as items.
        QCOMPARE(message.RemoveName("again"), status_t(B_NAME_NOT_FOUND));
    }

    void describesFields()
    {
        BMessage message;
        message.AddInt32("first", 1);
        message.AddString("second", "a");
        message.AddInt32("third", 3);
        message.AddInt32("third", 4);
        // CountNames counts fields, not items: "third" has two items but counts once.
        QCOMPARE(message.CountNames(B_ANY_TYPE), 3);
        QCOMPARE(message.CountNames(B_INT32_TYPE), 2);
        QCOMPARE(message.CountNames(B_RECT_TYPE), 0);

        char* name = nullptr;
        type_code type = 0;
        int32 count = 0;
        // The index counts only fields of the given type, in order of first addition. The int32
        // fields are "first" (0) and "third" (1).
        QCOMPARE(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), status_t(B_OK));
        QCOMPARE(name, "third");
        QCOMPARE(type, type_code(B_INT32_TYPE));
        QCOMPARE(count, 2);
        QCOMPARE(message.GetInfo(B_ANY_TYPE, 1, &name, &type), status_t(B_OK));
        QCOMPARE(name, "second");
        // Three fields give indices 0 to 2.
        QCOMPARE(message.GetInfo(B_ANY_TYPE, 3, &name, &type), status_t(B_BAD_INDEX));
        // With no field of the type at all, B_BAD_TYPE is reported rather than B_BAD_INDEX.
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
        // Changing the copy's item and its what code must not reach the original; assigning back
        // then carries both over.
        copy.ReplaceString("s", "changed");
        copy.what = 'COPY';
        QCOMPARE(original.FindString("s"), "kept");
        QCOMPARE(original.what, uint32('ORIG'));
        original = copy;
        QCOMPARE(original.FindString("s"), "changed");
    }

    // Copies share their fields until one of them changes; the other never sees it, and
    // what was found in it stays where it was.
    void copiesShareFieldsUntilOneChanges_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("changeTheCopy");
        const char* const names[] = { "add a field", "append to a field", "replace a string",
            "replace a number", "remove a field", "rename a field", "make empty", "unflatten" };
        // Eight changes, each applied once to the copy and once to the original, give sixteen
        // rows.
        for (int change = 0; change < 8; change++) {
            QTest::addRow("%s in the copy", names[change]) << change << true;
            QTest::addRow("%s in the original", names[change]) << change << false;
        }
    }
    void copiesShareFieldsUntilOneChanges()
    {
        QFETCH(int, change);
        QFETCH(bool, changeTheCopy);
        BMessage original = ServerRecord();
        const QByteArray bytes = Flat(original);
        BMessage copy(original);
        // Exactly one of the pair is changed; kept is only read, through a const reference.
        BMessage& changed = changeTheCopy ? copy : original;
        const BMessage& kept = changeTheCopy ? original : copy;
        // These pointers into kept's items are taken before the change and compared after it. The
        // change must therefore not move or free storage that kept still uses.
        const char* name = kept.FindString("name");
        const char* address = kept.FindString("address");

        Change(changed, change);
        // Every case in Change must alter the flattening, or this check fails.
        QVERIFY(Flat(changed) != bytes);
        QCOMPARE(Flat(kept), bytes);
        QCOMPARE(kept.FindString("name"), name);
        QCOMPARE(name, "A server with a name longer than a short string");
        QCOMPARE(address, "10.0.0.1");
    }

    // Messages handed to other threads are read there while their sender goes on
    // changing, copying and dropping its own copy.
    void readsSharedCopiesFromManyThreads()
    {
        BMessage original = ServerRecord();
        const QByteArray bytes = Flat(original);
        std::atomic<int> failures { 0 };
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 4; reader++) {
            // Each reader owns a copy made before the changing loop below starts, so its contents
            // are fixed at the ServerRecord values.
            readers.emplace_back([copy = BMessage(original), &bytes, &failures] {
                for (int round = 0; round < 500; round++) {
                    // Copying inside the thread makes and drops references while the main thread
                    // changes and copies the original.
                    BMessage again(copy);
                    // Failures are only counted here and are checked after the join, on the test
                    // thread.
                    if (Flat(again) != bytes || qstrcmp(again.FindString("address"), "10.0.0.1")
                        || again.FindInt16("port") != 5500)
                        failures++;
                }
            });
        }
        for (int round = 0; round < 500; round++) {
            // A copy made and dropped each round, before the original changes.
            BMessage hop(original);
            // Alternating between two addresses of different lengths means every round really
            // changes the item.
            original.ReplaceString("address", round % 2 ? "192.168.100.200" : "10.0.0.2");
            original.AddInt32("round", round);
            // A temporary copy is changed and destroyed at once; its addition must not reach
            // original.
            BMessage(original).AddInt32("round", round);
        }
        for (std::thread& reader : readers)
            reader.join();
        QCOMPARE(failures.load(), 0);
        int32 rounds = 0;
        // One "round" item is added per pass, so a count of 500 shows no pass's addition was lost
        // or doubled.
        QCOMPARE(original.GetInfo("round", nullptr, &rounds), status_t(B_OK));
        QCOMPARE(rounds, 500);
    }

    // Whatever order items are added, replaced and removed in, and however many fields
    // there are, the message reads and flattens as if built field by field.
    void keepsItemsWhateverTheOrderOfChanges_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("names");
        QTest::newRow("a few fields") << 1u << 6;
        QTest::newRow("around the indexed size") << 2u << 24;
        QTest::newRow("hundreds of fields") << 3u << 400;
    }
    void keepsItemsWhateverTheOrderOfChanges()
    {
        QFETCH(uint, seed);
        QFETCH(int, names);
        Sequence random(seed);
        QList<ModelField> model;
        BMessage message('MODL');
        // Each snapshot pairs a message copy with its flattening at that moment. The pair is
        // checked at the end to show that later steps never reached the copy.
        QList<QPair<BMessage, QByteArray>> snapshots;
        auto indexOf = [&](const QByteArray& name) {
            for (int i = 0; i < model.size(); i++) {
                if (model[i].name == name)
                    return i;
            }
            return -1;
        };
        for (int step = 0; step < 4000; step++) {
            QByteArray name = "field " + QByteArray::number(random.Next(names));
            int found = indexOf(name);
            // Next(12) splits the steps: 0-5 add (half of them), 6-7 replace, 8-9 remove, 10
            // rename, and 11 takes a snapshot or a self-copy. An unknown name always falls back to
            // adding, since the other steps need an existing field.
            int action = random.Next(12);
            if (action < 6 || found < 0) {
                // An existing field keeps its kind; only a new field draws one from kKinds.
                FieldKind kind = found >= 0 ? model[found].kind : kKinds[random.Next(4)];
                QByteArray item = Item(random, kind);
                QCOMPARE(message.AddData(name.constData(), kind.type, item.constData(), item.size(),
                             kind.fixedSize),
                    status_t(B_OK));
                if (found < 0)
                    model.append({ name, kind, {} });
                // A new field was just appended, so its items sit at the model's last index.
                model[found >= 0 ? found : model.size() - 1].items.append(item);
            } else if (action < 8) {
                ModelField& field = model[found];
                // Fields in the model always have at least one item, so the bound is positive.
                int index = random.Next(int(field.items.size()));
                QByteArray item = Item(random, field.kind);
                QCOMPARE(message.ReplaceData(name.constData(), field.kind.type, index,
                             item.constData(), item.size()),
                    status_t(B_OK));
                field.items[index] = item;
            } else if (action < 10) {
                int index = random.Next(int(model[found].items.size()));
                QCOMPARE(message.RemoveData(name.constData(), index), status_t(B_OK));
                model[found].items.removeAt(index);
                // Mirrors the message, which drops the field when its last item is removed.
                if (model[found].items.isEmpty())
                    model.removeAt(found);
            } else if (action == 10) {
                // Rename targets are "renamed N", never "field N". A renamed field is therefore
                // never picked by name again and keeps its items from then on.
                QByteArray newName = "renamed " + QByteArray::number(random.Next(names));
                // A clash with an existing "renamed N" must fail and leave the model unchanged.
                status_t expected = indexOf(newName) >= 0 ? B_NAME_IN_USE : B_OK;
                QCOMPARE(message.Rename(name.constData(), newName.constData()), expected);
                if (expected == B_OK)
                    model[found].name = newName;
            } else if (random.Next(2) == 0) {
                snapshots.append({ message, Flat(message) });
            } else {
                // Assigning a fresh copy back checks that copying keeps the contents and that
                // later changes still apply.
                message = BMessage(message);
            }
            // The check runs at steps 0, 50, ..., 3950 and 3999. Each time, the field count and
            // the whole flattening must match a message built directly from the model.
            if (step % 50 == 0 || step == 3999) {
                QCOMPARE(message.CountNames(B_ANY_TYPE), int32(model.size()));
                QCOMPARE(Flat(message), Flat(Build(model)));
            }
        }
        // Finally, every item is read back by name, type and index.
        for (const ModelField& field : model) {
            for (int index = 0; index < field.items.size(); index++) {
                const void* data = nullptr;
                ssize_t size = 0;
                QCOMPARE(
                    message.FindData(field.name.constData(), field.kind.type, index, &data, &size),
                    status_t(B_OK));
                QCOMPARE(QByteArray(static_cast<const char*>(data), int(size)), field.items[index]);
            }
        }
        for (const auto& [snapshot, bytes] : snapshots)
            QCOMPARE(Flat(snapshot), bytes);
    }

    // Items may be added from the message's own items, even when adding moves them.
    void addsItemsTakenFromItself()
    {
        BMessage message;
        QByteArray text(200, 'x');
        message.AddString("a", text.constData());
        // Each pass adds a copy of item i through a pointer into the message's own storage, which
        // can move as the field grows. After the loop, "a" holds 41 equal items.
        for (int i = 0; i < 40; i++)
            QCOMPARE(message.AddString("a", message.FindString("a", i)), status_t(B_OK));
        // The 200-byte text serves as both the name and the value of a new field, both taken from
        // item 0.
        QCOMPARE(
            message.AddString(message.FindString("a"), message.FindString("a")), status_t(B_OK));
        // shared keeps the state before the replacement, for the check on index 40 below.
        BMessage shared(message);
        // The replacement starts one byte into item 3, so index 40 becomes 199 x's while shared
        // still reads 200.
        QCOMPARE(message.ReplaceString("a", 40, message.FindString("a", 3) + 1), status_t(B_OK));
        QCOMPARE(message.FindString("a", 39), text.constData());
        QCOMPARE(message.FindString("a", 40), text.mid(1).constData());
        QCOMPARE(message.FindString(text.constData()), text.constData());
        QCOMPARE(shared.FindString("a", 40), text.constData());

        BMessage before(message);
        // Adding the message to itself must store its state from before the addition, which before
        // was copied to show.
        QCOMPARE(message.AddMessage("self", &message), status_t(B_OK));
        BMessage nested;
        QCOMPARE(message.FindMessage("self", &nested), status_t(B_OK));
        QCOMPARE(Flat(nested), Flat(before));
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
        // The rows show that an underscore followed by upper case counts as a system command,
        // while lower case after it, zero and ordinary codes do not.
        QCOMPARE(BMessage(command).IsSystem(), system);
    }

    // Each form of AddSpecifier pushes one specifier message of its kind.
    void addsSpecifiers()
    {
        entry_ref ref(1, 2, "tracker");
        // A specifier message passed whole keeps its own what code and fields.
        BMessage byRef('sref');
        byRef.AddRef("refs", &ref);
        byRef.AddString("property", "Entry");

        BMessage request('DELE');
        QVERIFY(!request.HasSpecifiers());
        QCOMPARE(request.AddSpecifier(&byRef), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Poses"), status_t(B_OK));
        QCOMPARE(request.AddSpecifier("Window", 1), status_t(B_OK));
        // Index 2 with range 3; only the range is checked below.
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
        // The current specifier is the last one pushed, so the loop walks from index 4 down,
        // popping one each pass.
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
        // Popping with none left fails.
        QCOMPARE(request.PopSpecifier(), status_t(B_BAD_VALUE));
        // Popping only moved the current index, and the five specifiers are still stored. So 3 is
        // accepted, and 5, one past the last, is not.
        QCOMPARE(request.SetCurrentSpecifier(3), status_t(B_OK));
        QCOMPARE(request.GetCurrentSpecifier(&index), status_t(B_OK));
        QCOMPARE(index, 3);
        QCOMPARE(request.SetCurrentSpecifier(5), status_t(B_BAD_INDEX));
    }

    void messageWithoutSpecifiersHasNoCurrentOne()
    {
        BMessage message('PLAN');
        int32 index = 5;
        // The index is set to -1 even though the call fails, overwriting the 5.
        QCOMPARE(message.GetCurrentSpecifier(&index), status_t(B_BAD_SCRIPT_SYNTAX));
        QCOMPARE(index, -1);
        QCOMPARE(message.PopSpecifier(), status_t(B_BAD_VALUE));
    }
};

// Runs the slots without creating a Qt application object. The .moc include supplies the
// meta-object code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_APPLESS_MAIN(MessageTest)
#include "MessageTest.moc"
