/*
 * BMimeType holds a type string only after IsValid accepts it: one or two non-empty runs of token
 * characters joined by a single slash, shorter than B_MIME_TYPE_LENGTH. fStatus records whether a
 * type is held, and Type, the queries and the comparisons treat any other state as holding
 * nothing. Supertype handling works on the text before the slash, and mime_type_description asks
 * Qt's MIME database for a type's readable comment.
 */
#include <MimeType.h>

#include <StorageUtils.h>

#include <QMimeDatabase>
#include <QString>

#include <cstring>
#include <strings.h>

namespace {

// A token character: printable ASCII other than space and the separators.
bool IsTokenCharacter(char character)
{
    unsigned char code = static_cast<unsigned char>(character);
    // Space and control bytes (0x20 and below) and DEL and every non-ASCII byte (0x7f and up) are
    // refused.
    if (code <= 0x20 || code >= 0x7f)
        return false;
    // The slash is in the separator list too, so IsValid deals with it before calling this.
    return strchr("()<>@,;:\\\"/[]?=", character) == nullptr;
}

} // namespace

BMimeType::BMimeType() = default;

BMimeType::BMimeType(const char* type)
{
    SetTo(type);
}

BMimeType::~BMimeType() = default;

status_t BMimeType::SetTo(const char* type)
{
    Unset();
    if (type == nullptr || !IsValid(type))
        return fStatus = B_BAD_VALUE;
    fType = type;
    return fStatus = B_OK;
}

void BMimeType::Unset()
{
    fType.clear();
    fStatus = B_NO_INIT;
}

status_t BMimeType::InitCheck() const
{
    return fStatus;
}

const char* BMimeType::Type() const
{
    return fStatus == B_OK ? fType.c_str() : nullptr;
}

bool BMimeType::IsValid() const
{
    return fStatus == B_OK;
}

bool BMimeType::IsSupertypeOnly() const
{
    return fStatus == B_OK && fType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const
{
    if (supertype == nullptr)
        return B_BAD_VALUE;
    // `supertype` may be this very object: take what is needed before changing it.
    status_t status = fStatus;
    size_t slash = fType.find('/');
    // Without a slash substr copies the whole text, but that case returns B_BAD_VALUE below
    // anyway.
    std::string super = fType.substr(0, slash);
    supertype->Unset();
    if (status != B_OK)
        return status;
    if (slash == std::string::npos)
        return B_BAD_VALUE;
    return supertype->SetTo(super.c_str());
}

bool BMimeType::Contains(const BMimeType* type) const
{
    if (type == nullptr || fStatus != B_OK || type->fStatus != B_OK)
        return false;
    if (*this == *type)
        return true;
    // Only a bare supertype contains other types: "audio" contains "audio/wav" because that type's
    // supertype compares equal, while "audio/wav" contains only itself.
    if (!IsSupertypeOnly())
        return false;
    BMimeType super;
    return type->GetSupertype(&super) == B_OK && *this == super;
}

bool BMimeType::operator==(const BMimeType& type) const
{
    return *this == type.Type();
}

bool BMimeType::operator==(const char* type) const
{
    if (fStatus != B_OK || type == nullptr)
        return fStatus != B_OK && type == nullptr;
    return strcasecmp(fType.c_str(), type) == 0;
}

bool BMimeType::IsValid(const char* type)
{
    if (type == nullptr)
        return false;
    size_t length = strlen(type);
    if (length == 0 || length >= B_MIME_TYPE_LENGTH)
        return false;
    int slashes = 0;
    size_t partLength = 0;
    for (size_t index = 0; index < length; index++) {
        if (type[index] == '/') {
            // Both halves must be present, and there is only one slash.
            if (++slashes > 1 || partLength == 0)
                return false;
            partLength = 0;
            continue;
        }
        if (!IsTokenCharacter(type[index]))
            return false;
        partLength++;
    }
    // Catches a trailing slash: "text/" ends with partLength 0 and is refused.
    return partLength > 0;
}

std::string BPrivate::mime_type_description(const char* type)
{
    if (type == nullptr)
        return {};
    const QMimeType known = QMimeDatabase().mimeTypeForName(QString::fromUtf8(type));
    // A name the database does not know yields an empty string.
    return known.isValid() ? known.comment().toStdString() : std::string();
}
