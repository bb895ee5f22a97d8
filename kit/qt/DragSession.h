// Drags of messages: a message dragged out of a view, shown under the pointer, dropped on a
// view of one of the program's windows, or carried out of the program as files into a
// folder of the desktop's file manager. The dragging window learns that folder through the
// drop notice ('MNOT' with the drop point), which it answers with a request for the "Path"
// property; the kit answers with the folder's entry in "result".
#pragma once

#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Point.h>

#include "DragGlue.h"

#include <QImage>
#include <QPoint>

class BHandler;
class BView;
class QMimeData;

namespace kit_private {

// The drop notice's code and its point field.
constexpr uint32 kMsgDropNotice = 'MNOT';
extern const char kDropPointField[];

// Starts dragging a copy of message out of view, on the GUI thread. image moves under the
// pointer, which holds it at hotSpot. The drop notice goes to replyTo, or to the view's
// window when replyTo is null.
void StartDrag(
    BView* view, const BMessage& message, const QImage& image, QPoint hotSpot, BHandler* replyTo);

// True while a drag started by StartDrag is under way.
bool DragRunning();

// What one of the program's drags carries to the program's own windows; null for data
// that did not come from a drag of this program.
struct DragContents {
    BMessage message;
    // Where the notice of a drop goes.
    BMessenger replyTarget;
    // The dragging view's window.
    BMessenger sourceWindow;
    // The point of the dragged image under the pointer.
    BPoint offset;
};
const DragContents* DragContentsOf(const QMimeData* data);

// The same, waiting (a nested wait on the GUI thread, see kit_wait_while) until target has
// handled the notice, for at most timeout. True when target handled it within the time and
// took the folder.
bool ExchangeDrop(
    const BMessenger& target, BPoint point, const entry_ref* folder, bigtime_t timeout);

// How long the private folder of a drag into a file manager is kept after the drag has
// ended, so the file manager can copy the files at leisure. The folders left are removed
// when the application ends.
void SetDragFolderGrace(bigtime_t grace);

// Removes every drag folder now (the application is going).
void RemoveDragFolders();

} // namespace kit_private
