// Replacing a whole file so that a reader sees either the old contents or the new, never a
// part, and a crash or a killed writer leaves the old file in place. Meant for every writer
// of the kit that rewrites a file whole. Not part of the kit's API.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <sys/types.h>

namespace BPrivate {

// The file that rewriting `path` must replace: `path` itself, or, when it is a symbolic
// link (or a chain of them), the file the last link names, which need not exist yet. A
// relative link is read from the link's own folder. B_LINK_LIMIT for a loop.
[[nodiscard]] status_t replacement_target(const std::string& path, std::string* target);

// Replaces the contents of the file at `path` with the `size` bytes at `data`. The new
// contents go to a file of a unique name in the target's folder (see temporary_name_prefix),
// are written whole and synced, and that file is renamed over the target; the folder is
// synced so the rename survives a crash too. A symbolic link stays a link: the file it names
// is replaced. The new file keeps the old one's permission bits, or takes `mode` when there
// was no file. On failure the temporary file is removed and the target is left as it was.
[[nodiscard]] status_t atomic_replace(
    const std::string& path, const void* data, size_t size, mode_t mode = 0600);

// What a writer may ask of atomic_replace beyond the bytes.
struct replace_options {
    // The permission bits of a file made anew, less those the process's umask takes away,
    // as open() would give them (an existing file's are kept).
    mode_t mode = 0600;
    // False: an existing entry of that name (a link too) is never replaced; the call fails
    // with B_FILE_EXISTS.
    bool replace = true;
    // False: a symbolic link at the path is replaced by the file, not written through.
    bool followLinks = true;
    // Called once the new contents are written and synced, before the file takes its name,
    // with the temporary file's path and descriptor (to set attributes, say); an error
    // status abandons the write.
    std::function<status_t(const std::string& temporary, int descriptor)> prepare;
};

[[nodiscard]] status_t atomic_replace(
    const std::string& path, const void* data, size_t size, const replace_options& options);

// Whether `leaf` is a name atomic_replace gives its temporary files: listings pass them over.
[[nodiscard]] bool is_temporary_name(const std::string& leaf);

// The start of the names atomic_replace gives its temporary files for `target` (a leaf name):
// "." + target + ".tmp-", followed by six random characters. A long leaf is shortened so
// the whole name stays within the file system's limit.
[[nodiscard]] std::string temporary_name_prefix(const std::string& target);

// Removes the temporary files that replacing `path` left behind when a writer was killed
// before it could rename or remove them: files of atomic_replace's names beside the target,
// last changed more than `age` seconds ago and locked by no writer (a writer holds its file
// locked until it is renamed). Returns how many were removed.
int32 remove_stale_replacements(const std::string& path, int age = 60);

} // namespace BPrivate
