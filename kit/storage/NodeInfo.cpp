#include <NodeInfo.h>

#include <MimeType.h>
#include <Node.h>

#include <QMimeDatabase>
#include <QString>

#include <cstdio>
#include <string>

namespace {

constexpr char kTypeAttribute[] = "mime_type";

// A node's type from what it holds: its name can be anything ("notes.wav" may be text, a
// sound may be called "take1.txt"). The name decides only where the content says nothing
// particular (bytes of no known kind, or no bytes at all), or where it names a kind of what
// the content says (a C source is plain text too).
QMimeType GuessType(const QString& path)
{
    QMimeDatabase database;
    const QMimeType byContent = database.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    const QMimeType byName = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const bool contentSaysNothing = !byContent.isValid() || byContent.isDefault()
        || byContent.name() == QLatin1String("application/x-zerosize");
    if (byName.isValid() && !byName.isDefault()
        && (contentSaysNothing || byName.inherits(byContent.name())))
        return byName;
    return byContent;
}

} // namespace

BNodeInfo::BNodeInfo() = default;

BNodeInfo::BNodeInfo(BNode* node)
{
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
    fNode = nullptr;
    if (node == nullptr)
        return fStatus = B_BAD_VALUE;
    if (node->InitCheck() != B_OK)
        return fStatus = node->InitCheck();
    fNode = node;
    return fStatus = B_OK;
}

status_t BNodeInfo::InitCheck() const
{
    return fStatus;
}

status_t BNodeInfo::GetType(char* type) const
{
    if (type == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;

    std::string value;
    if (fNode->ReadRawAttr(kTypeAttribute, &value) == B_OK) {
        // Other programs may end the text with a NUL or a newline.
        while (!value.empty() && (value.back() == '\0' || value.back() == '\n'))
            value.pop_back();
        if (BMimeType::IsValid(value.c_str())) {
            snprintf(type, B_MIME_TYPE_LENGTH, "%s", value.c_str());
            return B_OK;
        }
    }

    const std::string& path = fNode->NodePath();
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    QByteArray guess = GuessType(QString::fromUtf8(path.c_str())).name().toUtf8();
    if (guess.isEmpty() || guess.size() >= B_MIME_TYPE_LENGTH)
        return B_ENTRY_NOT_FOUND;
    snprintf(type, B_MIME_TYPE_LENGTH, "%s", guess.constData());
    return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
    if (fStatus != B_OK)
        return fStatus;
    if (type == nullptr) {
        status_t status = fNode->RemoveRawAttr(kTypeAttribute);
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (!BMimeType::IsValid(type))
        return B_BAD_VALUE;
    return fNode->WriteRawAttr(kTypeAttribute, type);
}
