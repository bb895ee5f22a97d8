// Path and status helpers shared by the storage kit's classes. Not part of the kit's API.
#pragma once

#include <StorageDefs.h>

#include <string>
#include <sys/stat.h>

namespace BPrivate {

// Makes `path` absolute against the working folder and drops empty and "." components.
// With `collapseParents`, ".." removes the component before it, without asking the file
// system (so a link followed by ".." is not resolved).
[[nodiscard]] std::string absolute_path(const std::string& path, bool collapseParents);

// B_NAME_TOO_LONG when the path or one of its components exceeds the kit's limits.
[[nodiscard]] status_t check_path_length(const std::string& path);

// The canonical path of an existing folder (links and ".." resolved).
[[nodiscard]] status_t canonical_directory(const std::string& path, std::string* result);

// Splits a normalised absolute path into its folder ("/" for the root's children) and leaf.
void split_path(const std::string& path, std::string* directory, std::string* leaf);

// Joins a folder and a relative name with exactly one slash.
[[nodiscard]] std::string join_path(const std::string& directory, const std::string& name);

// The user's home folder: $HOME when it holds an absolute path, else the one the password
// database gives, else "/".
[[nodiscard]] std::string home_folder();

// An XDG base folder: the variable when it holds an absolute path, else `fallback` below the
// home folder; for instance ("XDG_DATA_HOME", ".local/share").
[[nodiscard]] std::string xdg_base_folder(const char* variable, const char* fallback);

// Makes the folder `path` (absolute) and every missing folder above it, each private to the
// user (mode 0700); folders that exist are left as they are.
[[nodiscard]] status_t make_folders(const std::string& path);

// The kit's status for the current errno.
[[nodiscard]] status_t status_from_errno();

// The desktop's description of a MIME type ("WAV audio" for "audio/x-wav"), from the shared
// MIME database; empty for a type the database does not know.
[[nodiscard]] std::string mime_type_description(const char* type);

// The (device, inode) pair of a stat result in the kit's widths.
[[nodiscard]] node_ref node_ref_for(const struct stat& status);

} // namespace BPrivate
