// BNodeInfo::GetTrackerIcon lives with the bitmaps it draws into: the node information
// itself belongs to the storage kit, which knows nothing of bitmaps or icon themes.
#include <NodeInfo.h>

#include <Bitmap.h>
#include <Node.h>
#include <Resources.h>
#include <TypeConstants.h>

#include "DesktopApps.h"
#include "IconGlue.h"

#include <sys/stat.h>

namespace {

bool IsOwnExecutable(const struct stat& node)
{
    struct stat self { };
    return stat("/proc/self/exe", &self) == 0 && self.st_dev == node.st_dev
        && self.st_ino == node.st_ino;
}

// The program's own icon of that size from its compiled-in resources, if it has one.
bool LoadOwnIcon(BBitmap* icon, icon_size which)
{
    const bool large = which == B_LARGE_ICON;
    size_t size = 0;
    const void* data
        = kit_program_resources()->LoadResource(large ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE,
            large ? "BEOS:L:STD_ICON" : "BEOS:M:STD_ICON", &size);
    if (data == nullptr || size != size_t(which) * size_t(which))
        return false;
    icon->SetBits(data, int32(size), 0, B_CMAP8);
    return true;
}

} // namespace

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const
{
    if (icon == nullptr || icon->InitCheck() != B_OK)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const int side = int(which);
    if (side != B_LARGE_ICON && side != B_MINI_ICON)
        return B_BAD_VALUE;
    if (icon->Bounds().IntegerWidth() + 1 != side || icon->Bounds().IntegerHeight() + 1 != side)
        return B_BAD_VALUE;

    struct stat node { };
    if (fNode->GetStat(&node) != B_OK)
        return B_ERROR;
    if (IsOwnExecutable(node) && LoadOwnIcon(icon, which))
        return B_OK;

    // A desktop application (its .desktop file) shows the icon it names.
    char type[B_MIME_TYPE_LENGTH] = {};
    const bool desktopApp
        = S_ISREG(node.st_mode) && kit_private::IsDesktopAppFile(fNode->NodePath().c_str());
    const bool typed = !desktopApp && GetType(type) == B_OK;
    kit_private::DrawDesktopIcon(icon, side, desktopApp ? fNode->NodePath() : std::string(),
        typed ? type : nullptr, S_ISDIR(node.st_mode));
    return B_OK;
}
