// BMimeType::GetSupportingApps and GetShortDescription live with the desktop's
// applications: the storage kit itself knows nothing of them.

#include <MimeType.h>

#include "DesktopApps.h"

#include <Errors.h>
#include <StorageUtils.h>

#include <cstdio>

status_t BMimeType::GetSupportingApps(BMessage* apps) const
{
    if (fStatus != B_OK)
        return fStatus;
    return kit_private::GetDesktopAppsForType(fType.c_str(), apps);
}

status_t BMimeType::GetShortDescription(char* description) const
{
    if (description == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const std::string found = kit_private::IsDesktopAppSignature(fType.c_str())
        ? kit_private::DesktopAppName(fType.c_str())
        : BPrivate::mime_type_description(fType.c_str());
    if (found.empty())
        return B_ENTRY_NOT_FOUND;
    // Cut short at a character's start, so a long name stays valid UTF-8.
    size_t length = found.size();
    if (length >= B_MIME_TYPE_LENGTH) {
        length = B_MIME_TYPE_LENGTH - 1;
        while (length > 0 && (static_cast<unsigned char>(found[length]) & 0xC0) == 0x80)
            length--;
    }
    snprintf(description, length + 1, "%s", found.c_str());
    return B_OK;
}
