// BNodeInfo and BMimeType: a file's stored or guessed type, and what makes a type valid.
#include <File.h>
#include <MimeType.h>
#include <NodeInfo.h>

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>
#include <sys/xattr.h>

// Each slot makes its own QTemporaryDir, so files from one case never reach another.
class NodeInfoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesTypeAsPlainText_data();
    void storesTypeAsPlainText();
    void guessesTypeFromContentAndName();
    void contentDecidesOverName_data();
    void contentDecidesOverName();
    void judgesTypeValidity_data();
    void judgesTypeValidity();
    void splitsAndComparesTypes();
};

// Runs the slot twice: once on the file system's extended attributes and once with
// KIT_ATTRIBUTE_STORE_ONLY set, which keeps attributes in the kit's own store instead.
void NodeInfoTest::storesTypeAsPlainText_data()
{
    QTest::addColumn<bool>("storeOnly");
    QTest::newRow("file attributes") << false;
    QTest::newRow("store") << true;
}

void NodeInfoTest::storesTypeAsPlainText()
{
    QFETCH(bool, storeOnly);
    // The variable is set before any node is opened here, and unset at the end so later slots
    // start on file attributes again.
    if (storeOnly)
        qputenv("KIT_ATTRIBUTE_STORE_ONLY", "1");
    else
        qunsetenv("KIT_ATTRIBUTE_STORE_ONLY");

    QTemporaryDir temp;
    std::string path = temp.path().toStdString() + "/bookmark";
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    BNodeInfo info(&file);
    QCOMPARE(info.InitCheck(), B_OK);
    QCOMPARE(info.SetType("text/hotline-bookmarks"), B_OK);
    // A rejected type leaves the stored one untouched: the read below still returns the type set
    // before it.
    QCOMPARE(info.SetType("not a type"), B_BAD_VALUE);

    char type[B_MIME_TYPE_LENGTH];
    QCOMPARE(info.GetType(type), B_OK);
    QCOMPARE(type, "text/hotline-bookmarks");

    // The desktop reads the same attribute, without a type header.
    char raw[64] = {};
    // In store-only mode nothing lands on the file, so getxattr fails with a negative size.
    ssize_t size = getxattr(path.c_str(), "user.mime_type", raw, sizeof(raw));
    if (storeOnly) {
        QVERIFY(size < 0);
    } else {
        // The attribute holds exactly the type text, with no type code in front, unlike values
        // written through WriteAttr.
        QCOMPARE(QByteArray(raw, int(size)), QByteArray("text/hotline-bookmarks"));
    }

    // A null type removes the stored one rather than failing.
    QCOMPARE(info.SetType(nullptr), B_OK);
    // Without a stored type the guess takes over.
    QCOMPARE(info.GetType(type), B_OK);
    // Only inequality is asserted: the guess for an empty file named "bookmark" is not pinned
    // down.
    QVERIFY(strcmp(type, "text/hotline-bookmarks") != 0);
    qunsetenv("KIT_ATTRIBUTE_STORE_ONLY");
}

void NodeInfoTest::guessesTypeFromContentAndName()
{
    QTemporaryDir temp;
    // A WAVE header under a name that says nothing.
    std::string sound = temp.path().toStdString() + "/noise";
    BFile file(sound.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    // Writing sizeof minus one drops the literal's terminating NUL, so only the header bytes reach
    // the file.
    const char header[] = "RIFF\x24\x00\x00\x00WAVEfmt ";
    QCOMPARE(file.Write(header, sizeof(header) - 1), ssize_t(sizeof(header) - 1));
    BNodeInfo info(&file);
    char type[B_MIME_TYPE_LENGTH];
    // The name "noise" has no extension, so only the content can lead to an audio type.
    QCOMPARE(info.GetType(type), B_OK);
    // The desktop's name for WAVE sound, under any of its aliases.
    QVERIFY2(QByteArrayList({ "audio/x-wav", "audio/vnd.wave", "audio/wav" }).contains(type), type);
    BMimeType mime(type);
    BMimeType super;
    QCOMPARE(mime.GetSupertype(&super), B_OK);
    QCOMPARE(super.Type(), "audio");

    // A default-constructed BNodeInfo has no node, so GetType reports B_NO_INIT instead of
    // guessing.
    BNodeInfo unset;
    QCOMPARE(unset.GetType(type), B_NO_INIT);
    BNode missing("/no/such/file");
    // SetTo passes on the node's own failure: a BNode on a missing path gives B_ENTRY_NOT_FOUND.
    QCOMPARE(unset.SetTo(&missing), B_ENTRY_NOT_FOUND);
}

void NodeInfoTest::contentDecidesOverName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The types it may read as, its aliases among them.
    QTest::addColumn<QByteArrayList>("types");

    // The length is given because the header holds NUL bytes; the plain const char* constructor
    // would stop at the first one.
    const QByteArray wave("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20);
    const QByteArrayList waveTypes = { "audio/x-wav", "audio/vnd.wave", "audio/wav" };
    // The WAVE header outweighs the .txt extension.
    QTest::newRow("a sound named as text") << "take1.txt" << wave << waveTypes;
    QTest::newRow("text named as a sound")
        << "notes.wav" << QByteArray("Not a sound at all.\n") << QByteArrayList { "text/plain" };
    QTest::newRow("a sound named as a sound") << "beep.wav" << wave << waveTypes;
    // Where the content says nothing particular, or the name narrows it down, the name counts.
    QTest::newRow("unknown bytes named as a sound")
        << "raw.wav" << QByteArray("\x01\x02\x03\xff\xfe\x00\x10", 7) << waveTypes;
    // An empty file gives the content nothing to go on, so the .txt name settles it.
    QTest::newRow("empty, named as text")
        << "empty.txt" << QByteArray() << QByteArrayList { "text/plain" };
    // The content only reads as text; the .c name narrows it to C source.
    QTest::newRow("C source") << "main.c" << QByteArray("int x;\n")
                              << QByteArrayList { "text/x-csrc" };
}

void NodeInfoTest::contentDecidesOverName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, types);
    QTemporaryDir temp;
    const std::string path = temp.filePath(name).toStdString();
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    // For the empty row this writes zero bytes, and the file still exists.
    QCOMPARE(file.Write(content.constData(), size_t(content.size())), ssize_t(content.size()));
    BNodeInfo info(&file);
    char type[B_MIME_TYPE_LENGTH];
    QCOMPARE(info.GetType(type), B_OK);
    // QVERIFY2 prints the type actually returned when it is not among the accepted ones.
    QVERIFY2(types.contains(type), type);
}

void NodeInfoTest::judgesTypeValidity_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("supertypeOnly");

    QTest::newRow("full") << QByteArray("text/plain") << true << false;
    // A bare supertype is valid and marked supertype-only.
    QTest::newRow("supertype") << QByteArray("audio") << true << true;
    QTest::newRow("vendor") << QByteArray("application/x-vnd.quenvale-velloran") << true << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("empty subtype") << QByteArray("text/") << false << false;
    QTest::newRow("empty supertype") << QByteArray("/plain") << false << false;
    QTest::newRow("two slashes") << QByteArray("a/b/c") << false << false;
    QTest::newRow("space") << QByteArray("text/pl ain") << false << false;
    QTest::newRow("separator") << QByteArray("text/plain;x") << false << false;
    // The subtype alone is B_MIME_TYPE_LENGTH bytes, so the whole string cannot fit a type buffer.
    QTest::newRow("too long") << QByteArray("a/" + QByteArray(B_MIME_TYPE_LENGTH, 'b')) << false
                              << false;
}

void NodeInfoTest::judgesTypeValidity()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, valid);
    QFETCH(bool, supertypeOnly);

    // The static check and a constructed object must agree; an invalid string leaves the object in
    // B_BAD_VALUE with a null Type().
    QCOMPARE(BMimeType::IsValid(type.constData()), valid);
    BMimeType mime(type.constData());
    QCOMPARE(mime.InitCheck(), valid ? B_OK : B_BAD_VALUE);
    QCOMPARE(mime.IsValid(), valid);
    QCOMPARE(mime.IsSupertypeOnly(), supertypeOnly);
    QCOMPARE(mime.Type() != nullptr, valid);
}

void NodeInfoTest::splitsAndComparesTypes()
{
    BMimeType wave("audio/x-wav");
    BMimeType super;
    QCOMPARE(wave.GetSupertype(&super), B_OK);
    QCOMPARE(super.Type(), "audio");
    // "audio" has no supertype of its own, so asking again fails with B_BAD_VALUE.
    QCOMPARE(super.GetSupertype(&super), B_BAD_VALUE);

    BMimeType audio("audio");
    // Containment runs one way only: a supertype contains its subtypes, never the reverse, and
    // never another supertype's subtypes.
    QVERIFY(audio.Contains(&wave));
    QVERIFY(!wave.Contains(&audio));
    BMimeType text("text");
    QVERIFY(!text.Contains(&wave));

    // Comparison with a string ignores case.
    QVERIFY(wave == "Audio/X-WAV");
    QVERIFY(!(wave == "audio/x-aiff"));
}

QTEST_APPLESS_MAIN(NodeInfoTest)
#include "NodeInfoTest.moc"
