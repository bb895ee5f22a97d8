// The desktop's icons for BNodeInfo::GetTrackerIcon, without Qt types.
#pragma once

#include <SupportDefs.h>

#include <string>

class BBitmap;

namespace kit_private {

// Draws into icon (side by side pixels) the desktop's icon for a node: the icon that the
// desktop application at appPath names when appPath is not empty, else the icon theme's
// icon for type (when not null), a folder's icon for a folder, and a plain document when
// the desktop has none of these.
void DrawDesktopIcon(
    BBitmap* icon, int side, const std::string& appPath, const char* type, bool folder);

} // namespace kit_private
