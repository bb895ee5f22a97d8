// The desktop's trash: files moved there can be restored from the desktop's file manager,
// which reads the same layout (a "files" folder beside an "info" folder of .trashinfo
// records). Not part of the kit's API.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace kit_private {

// Moves the entry at path (a link is moved as the link) into the trash of the volume it is
// on: the user's home trash when it shares the home trash's device, else the volume's
// shared ".Trash/<uid>" (only when the administrator made ".Trash" sticky) or its
// ".Trash-<uid>". The entry is renamed, never copied and never unlinked, so a volume without
// a usable trash leaves it where it was and gives an error. trashedPath, when given,
// receives the entry's new path.
[[nodiscard]] status_t MoveToTrash(const char* path, std::string* trashedPath = nullptr);

} // namespace kit_private
