// Message files: one flattened message per file, as trackers and bookmarks are kept. Files
// are written whole into a temporary file beside the target and renamed into place, so a
// reader (or a crash) meets the old file or the new one, never half of one.
#pragma once

#include <SupportDefs.h>

class BDirectory;
class BMessage;

// Whether name names a file directly inside a folder: not empty, not "." or "..", no "/".
[[nodiscard]] bool IsPlainFileName(const char* name);

// Whether name is a temporary file of an unfinished write: one that a crash left behind.
// Listings pass such files over.
[[nodiscard]] bool IsUnfinishedWrite(const char* name);

// Writes message, flattened, as the file name in folder, with the file type type when it is
// not null. With replace an existing entry of that name gives way; without, the write fails
// with B_FILE_EXISTS when the name is taken, even by a link. Nothing is left behind on a
// failure. name must satisfy IsPlainFileName.
[[nodiscard]] status_t WriteMessageFile(const BDirectory& folder, const char* name,
    const BMessage& message, const char* type, bool replace);
