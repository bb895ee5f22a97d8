// The file manager's service inside every kit program: what other programs' scripting
// requests to "the file manager" reach, since the desktop's own file manager does not speak
// them. Not part of the kit's API.
#pragma once

class BLooper;

namespace kit_private {

// The file manager's application signature, which messengers are made for.
extern const char kFileManagerSignature[];

// A new, running service looper; it lives until it is asked to quit.
BLooper* CreateFileManagerService();

} // namespace kit_private
