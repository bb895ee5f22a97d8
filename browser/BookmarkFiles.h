// Bookmark files: one flattened message naming a Hotline server by address, login,
// password and port, of file type "text/hotline-bookmarks". Read from the program's
// Bookmarks folder for the Connect dialog, written where server rows are dropped.
#pragma once

#include <MessageFiles.h>

#include <String.h>
#include <SupportDefs.h>

class BDirectory;
struct entry_ref;

inline constexpr char kBookmarkType[] = "text/hotline-bookmarks";

// What a bookmark holds; a missing text is empty, a missing port 0.
struct BookmarkFields {
    BString address;
    BString login;
    BString password;
    int16 port = 0;
};

// A port text read by PortFromText (HTrackerItem.h), as the message field keeps it: ports
// above 32767 travel negative.
[[nodiscard]] int16 PortFieldFromText(const char* text);

// A port as the user reads it, the 16 bits taken as unsigned: "40000", never "-25536".
[[nodiscard]] BString PortText(int16 port);

// Reads the bookmark name in folder into fields. A file that holds no message gives empty
// fields; only a file that cannot be opened is an error, with fields untouched.
[[nodiscard]] status_t ReadBookmark(
    const BDirectory& folder, const char* name, BookmarkFields* fields);

// Whether the entry name in folder is a regular file or a link to one.
[[nodiscard]] bool IsRegularFile(const BDirectory& folder, const char* name);

// Writes a bookmark for a server dropped into folder, with empty login and password. A
// name that is not a plain file name writes nothing. The file is created when the name is
// free and replaced when it already is a bookmark (by its type, or because it reads as
// one); a link, a folder or any other file of that name is left alone (B_NOT_ALLOWED).
status_t WriteBookmark(const entry_ref& folder, const char* name, const char* address, int16 port);
