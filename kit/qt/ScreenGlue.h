// The desktop's screens for BScreen, without Qt types. Ids count the desktop's screens,
// the main (primary) screen first.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

namespace kit_private {

// Whether a screen of that id is on the desktop now.
bool ScreenExists(int32 id);
// The screen's frame on the desktop, in pixels; an invalid rectangle when it is not there.
BRect ScreenFrame(int32 id);

} // namespace kit_private
