// BNode attributes: typed values on the file's extended attributes, the per-user store
// where the file system refuses them, and values that outlive the process writing them.
#include <File.h>
#include <Node.h>
#include <TypeConstants.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kChildWrite[] = "--write-attribute";

// Where attributes go for this row: the file system's own, or the per-user store (forced,
// or because the node is a link, on which Linux refuses user attributes).
enum Place {
    kOnFile,
    kStoreForced,
    kStoreForLink
};

} // namespace

class NodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keepsTypedValues_data();
    void keepsTypedValues();
    void storesTypeBeforeDataInTheFileAttribute();
    void fallbackStoreIsPerUserAndFollowsTheNode();
    void rejectsBadArguments();
    void valueWrittenByAnotherProcessIsRead_data();
    void valueWrittenByAnotherProcessIsRead();
    void runningProgramTakesAttributes();

private:
    std::string fFile;
    std::string fLink;
    QTemporaryDir fTemp;
};

void NodeTest::init()
{
    fFile = fTemp.path().toStdString() + "/node";
    fLink = fTemp.path().toStdString() + "/link";
    unlink(fFile.c_str());
    unlink(fLink.c_str());
    // Each case starts with an empty store: a node may be handed the inode of the one an
    // earlier case deleted, and on a file system without birth times it would see that
    // node's records.
    QDir(QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/kit/attributes"))
        .removeRecursively();
    BFile create(fFile.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    QCOMPARE(create.InitCheck(), B_OK);
    QCOMPARE(symlink(fFile.c_str(), fLink.c_str()), 0);
}

void NodeTest::cleanup()
{
    qunsetenv("KIT_ATTRIBUTE_STORE_ONLY");
}

void NodeTest::keepsTypedValues_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("file attributes") << int(kOnFile);
    QTest::newRow("store, forced") << int(kStoreForced);
    QTest::newRow("store, refused on a link") << int(kStoreForLink);
}

void NodeTest::keepsTypedValues()
{
    QFETCH(int, place);
    if (place == kStoreForced)
        qputenv("KIT_ATTRIBUTE_STORE_ONLY", "1");
    const std::string& path = place == kStoreForLink ? fLink : fFile;

    {
        BNode node(path.c_str());
        QCOMPARE(node.InitCheck(), B_OK);
        QCOMPARE(node.IsSymLink(), place == kStoreForLink);
        const float frame[4] = { 10, 20, 310, 220 };
        QCOMPARE(node.WriteAttr("servwinrect", B_RECT_TYPE, 0, frame, sizeof(frame)),
            ssize_t(sizeof(frame)));
        QCOMPARE(node.WriteAttr("note", B_STRING_TYPE, 0, "abc", 4), ssize_t(4));
    }

    // A fresh node sees what the first wrote.
    BNode node(path.c_str());
    attr_info info;
    QCOMPARE(node.GetAttrInfo("servwinrect", &info), B_OK);
    QCOMPARE(info.type, uint32(B_RECT_TYPE));
    QCOMPARE(info.size, off_t(16));
    float frame[4] = {};
    // The type asked for is not compared with the stored one.
    QCOMPARE(node.ReadAttr("servwinrect", B_FLOAT_TYPE, 0, frame, sizeof(frame)), ssize_t(16));
    QCOMPARE(frame[0], 10.0f);
    QCOMPARE(frame[3], 220.0f);

    // Writing past the start extends the value; writing at 0 replaces it.
    QCOMPARE(node.WriteAttr("note", B_STRING_TYPE, 6, "Z", 1), ssize_t(1));
    char text[16] = {};
    QCOMPARE(node.ReadAttr("note", B_STRING_TYPE, 0, text, sizeof(text)), ssize_t(7));
    QCOMPARE(QByteArray(text, 7), QByteArray("abc\0\0\0Z", 7));
    QCOMPARE(node.ReadAttr("note", B_STRING_TYPE, 5, text, 1), ssize_t(1));
    QCOMPARE(node.ReadAttr("note", B_STRING_TYPE, 9, text, 4), ssize_t(0));
    QCOMPARE(node.WriteAttr("note", B_INT32_TYPE, 0, "q", 1), ssize_t(1));
    QCOMPARE(node.GetAttrInfo("note", &info), B_OK);
    QCOMPARE(info.type, uint32(B_INT32_TYPE));
    QCOMPARE(info.size, off_t(1));

    QStringList names;
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK && names.size() < 10)
        names << QString::fromUtf8(name);
    names.sort();
    QCOMPARE(names, (QStringList { "note", "servwinrect" }));

    QCOMPARE(node.RemoveAttr("note"), B_OK);
    QCOMPARE(node.RemoveAttr("note"), B_ENTRY_NOT_FOUND);
    QCOMPARE(node.GetAttrInfo("note", &info), B_ENTRY_NOT_FOUND);
    QCOMPARE(node.ReadAttr("note", B_STRING_TYPE, 0, text, 4), ssize_t(B_ENTRY_NOT_FOUND));
    QCOMPARE(node.RewindAttrs(), B_OK);
    QCOMPARE(node.GetNextAttrName(name), B_OK);
    QCOMPARE(name, "servwinrect");
    QCOMPARE(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
}

void NodeTest::storesTypeBeforeDataInTheFileAttribute()
{
    BNode node(fFile.c_str());
    QCOMPARE(node.WriteAttr("width", B_FLOAT_TYPE, 0, "\x01\x02", 2), ssize_t(2));
    char raw[16];
    ssize_t size = getxattr(fFile.c_str(), "user.width", raw, sizeof(raw));
    QCOMPARE(size, ssize_t(6));
    QCOMPARE(QByteArray(raw, 6), QByteArray("FLOT\x01\x02"));
}

void NodeTest::fallbackStoreIsPerUserAndFollowsTheNode()
{
    qputenv("KIT_ATTRIBUTE_STORE_ONLY", "1");
    QDir store(QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/kit/attributes"));
    qsizetype before = store.entryList(QDir::Files).size();
    BNode node(fFile.c_str());
    QCOMPARE(node.WriteAttr("kept", B_INT32_TYPE, 0, "1234", 4), ssize_t(4));
    // Nothing on the file itself; one more record file in the user's data folder.
    char raw[16];
    QVERIFY(getxattr(fFile.c_str(), "user.kept", raw, sizeof(raw)) < 0);
    QCOMPARE(store.entryList(QDir::Files).size(), before + 1);

    // The record belongs to the node, so it survives a rename.
    std::string moved = fFile + ".moved";
    QCOMPARE(rename(fFile.c_str(), moved.c_str()), 0);
    BNode renamed(moved.c_str());
    char value[4];
    QCOMPARE(renamed.ReadAttr("kept", B_INT32_TYPE, 0, value, 4), ssize_t(4));
    QCOMPARE(QByteArray(value, 4), QByteArray("1234"));

    // Removing the last attribute removes the record file.
    QCOMPARE(renamed.RemoveAttr("kept"), B_OK);
    QCOMPARE(store.entryList(QDir::Files).size(), before);
    QCOMPARE(rename(moved.c_str(), fFile.c_str()), 0);
}

void NodeTest::rejectsBadArguments()
{
    BNode node(fFile.c_str());
    char buffer[4];
    QCOMPARE(node.WriteAttr(nullptr, B_RAW_TYPE, 0, "x", 1), ssize_t(B_BAD_VALUE));
    QCOMPARE(node.WriteAttr("", B_RAW_TYPE, 0, "x", 1), ssize_t(B_BAD_VALUE));
    QCOMPARE(node.WriteAttr("x", B_RAW_TYPE, -1, "x", 1), ssize_t(B_BAD_VALUE));
    std::string longName(B_ATTR_NAME_LENGTH, 'n');
    QCOMPARE(node.WriteAttr(longName.c_str(), B_RAW_TYPE, 0, "x", 1), ssize_t(B_NAME_TOO_LONG));

    BNode unset;
    QCOMPARE(unset.ReadAttr("x", B_RAW_TYPE, 0, buffer, 4), ssize_t(B_NO_INIT));
    BNode missing((fFile + "-none").c_str());
    QCOMPARE(missing.InitCheck(), B_ENTRY_NOT_FOUND);
}

void NodeTest::valueWrittenByAnotherProcessIsRead_data()
{
    QTest::addColumn<bool>("storeOnly");
    QTest::newRow("file attributes") << false;
    QTest::newRow("store") << true;
}

void NodeTest::valueWrittenByAnotherProcessIsRead()
{
    QFETCH(bool, storeOnly);
    if (storeOnly)
        qputenv("KIT_ATTRIBUTE_STORE_ONLY", "1");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        { QString::fromUtf8(kChildWrite), QString::fromStdString(fFile) });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    BNode node(fFile.c_str());
    float width = 0;
    QCOMPARE(node.ReadAttr("event_width", B_FLOAT_TYPE, 0, &width, sizeof(width)),
        ssize_t(sizeof(width)));
    QCOMPARE(width, 123.5f);
}

void NodeTest::runningProgramTakesAttributes()
{
    // Linux will not open a running program for writing; its attributes still work.
    QByteArray self = QCoreApplication::applicationFilePath().toUtf8();
    BFile file(self.constData(), B_WRITE_ONLY);
    QCOMPARE(file.InitCheck(), B_OK);
    QVERIFY(!file.IsWritable());
    QCOMPARE(file.Write("x", 1), ssize_t(B_NOT_ALLOWED));
    const float frame[4] = { 1, 2, 3, 4 };
    QCOMPARE(file.WriteAttr("window_rect", B_RECT_TYPE, 0, frame, sizeof(frame)), ssize_t(16));

    BFile reading(self.constData(), B_READ_ONLY);
    float back[4] = {};
    QCOMPARE(reading.ReadAttr("window_rect", B_RECT_TYPE, 0, back, sizeof(back)), ssize_t(16));
    QCOMPARE(back[2], 3.0f);
    QCOMPARE(file.RemoveAttr("window_rect"), B_OK);
}

// Run as a child, writes one attribute and exits: 0 when the write succeeded.
static int WriteAttributeAndExit(const char* path)
{
    BFile file(path, B_WRITE_ONLY);
    float width = 123.5f;
    ssize_t written = file.WriteAttr("event_width", B_FLOAT_TYPE, 0, &width, sizeof(width));
    return written == ssize_t(sizeof(width)) ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], kChildWrite) == 0)
        return WriteAttributeAndExit(argv[2]);
    QCoreApplication app(argc, argv);
    NodeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NodeTest.moc"
