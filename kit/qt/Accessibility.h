// Kit-private: what screen readers see of the kit's windows and views. The kit draws its
// views itself inside one widget per window, so the window widget's accessible interface
// shows the views as virtual children, found again by handler token at each question and
// read under the kit lock; a view that has gone is never reached. Actions asked for by a
// screen reader run on the window's looper, as input would. No Qt in this header: the
// kit's classes call the notices below.
#pragma once

#include <SupportDefs.h>

class BMessage;
class BView;
class BWindow;

namespace kit_private {

enum class AccessibleChange {
    Focus, // the view took the keyboard focus
    Name, // its text or label changed
    State, // enabled, pressed, checked, marked
    Value, // a scroll bar's value
    Selection, // a list's selection
    Rows, // a list's rows
    Gone, // the view left its window
};

// Tells screen readers that view changed. From any thread, with the kit lock held (as
// every change of a view is); nothing happens until a screen reader has asked about the
// program. The notices are sent later on the GUI thread.
// For a menu, index names the item that changed (Focus: the item the menus select).
void AccessibleNotify(const BView* view, AccessibleChange change, int32 index = -1);

// Installs the interfaces; after the Qt application object exists.
void InstallAccessibility();

// The message that carries a screen reader's action to a window's looper; the window hands
// it to RunAccessibleAction, with the window locked.
constexpr uint32 kAccessibleActionMessage = '_KAA';
void RunAccessibleAction(BMessage* message);

} // namespace kit_private
