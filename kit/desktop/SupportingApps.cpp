// BMimeType::GetSupportingApps lives with the desktop's applications: the storage kit
// itself knows nothing of them.

#include <MimeType.h>

#include "DesktopApps.h"

status_t BMimeType::GetSupportingApps(BMessage* apps) const
{
    if (fStatus != B_OK)
        return fStatus;
    return kit_private::GetDesktopAppsForType(fType.c_str(), apps);
}
