// The alerts' icons, without Qt types.
#pragma once

#include <Alert.h>

class BBitmap;

namespace kit_private {

// Paints the icon of an alert type into icon, a 32 by 32 B_RGBA32 bitmap, with transparent
// corners.
void PaintAlertIcon(alert_type type, BBitmap* icon);

} // namespace kit_private
