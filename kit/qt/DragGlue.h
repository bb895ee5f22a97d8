// The drop notice of a drag, without Qt types: what a window sends when one of the program's
// drags is dropped on it. DragSession.h holds the rest of the drags.
#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <OS.h>
#include <Point.h>

namespace kit_private {

// Sends the drop notice with point (screen coordinates) to target. When target asks for the
// "Path" property in reply, the answer holds folder as "result", or no result when folder is
// null. Returns at once; the kit stops answering once target has handled the notice, or
// after timeout.
void NotifyDrop(const BMessenger& target, BPoint point, const entry_ref* folder, bigtime_t timeout);

} // namespace kit_private
