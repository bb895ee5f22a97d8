// Data folders: where Quillmere keeps its Trackers and Bookmarks folders. They lie beside
// the program's file whenever its folder can be written: a build tree, a copy of the
// program folder, an install into the user's own prefix. A program installed for every user
// cannot write there, so it keeps them in the user's data folder, $XDG_DATA_HOME/Quillmere,
// which the first start fills with a copy of what the program folder holds.
#pragma once

#include <Path.h>

constexpr const char* kTrackersFolderName = "Trackers";
constexpr const char* kBookmarksFolderName = "Bookmarks";

// The data folder name (kTrackersFolderName or kBookmarksFolderName) of the running
// program; an uninitialised path when the program's folder is unknown.
[[nodiscard]] BPath DataFolder(const char* name);

// The data folder name for a program whose folder is programFolder: programFolder/name when
// that folder can be written; otherwise userFolder/name, laid out first as a copy of the
// files of programFolder/name when it does not exist yet (empty when that is missing too).
// When the user's folder cannot be laid out, programFolder/name, which can still be read.
[[nodiscard]] BPath DataFolderFor(const BPath& programFolder, bool programFolderWritable,
    const BPath& userFolder, const char* name);

// Whether the running user may add and remove entries in the folder path.
[[nodiscard]] bool CanWriteFolder(const char* path);

// The user's own folder for Quillmere's data: $XDG_DATA_HOME/Quillmere, or
// ~/.local/share/Quillmere when that variable holds no absolute path.
[[nodiscard]] BPath UserDataFolder();
