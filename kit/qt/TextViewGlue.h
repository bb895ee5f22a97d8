// What BTextView's Qt-free half shares with its native widget's glue. Kit only, no Qt.
#pragma once

#include <SupportDefs.h>

namespace kit_private {

// Posted by the native widget when a click gave it the keyboard focus, so the window's
// focus follows on the window's own thread of messages.
inline constexpr uint32 kMsgTakeFocus = '_KTF';

} // namespace kit_private
