// MediaRegistry: the file behind BMediaFiles, shared by every program of the user.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

struct MediaEntry {
    std::string type;
    std::string name;
    std::string path; // absolute path of the file; empty for an entry without one
};

// The registry lives in $XDG_CONFIG_HOME/kit/media-registry. Every access takes an
// exclusive flock on media-registry.lock beside it, reads the file, and for a change
// writes the whole new table to a temporary file in the same folder, syncs it and renames
// it over the old one. Readers thus never see half a file, and two programs changing the
// registry at once each apply their change to the other's result.
//
// A missing file is created with the three system sound events. A file that does not
// parse (damaged, truncated or not ours) is renamed to media-registry.damaged (then
// .damaged-2, -3, ...) and a fresh registry with the three system events takes its place.
//
// File format, UTF-8 or any bytes, one record per line, fields separated by a tab:
//     kit-media-registry 1
//     <type> TAB <name> TAB <path>
//     ...
//     end
// In a field, a backslash, tab, line feed and carriage return are written \\ \t \n \r.
// The type is never empty; the path is empty for an event without a file. The "end" line
// tells a whole file from a truncated one. A (type, name) pair occurs at most once.
class MediaRegistry final {
public:
    // Runs `change` on the table under the lock. When it returns true the table is written
    // back; the result is then the status of that write. `change` may be null to read only.
    static status_t Access(const std::function<bool(std::vector<MediaEntry>&)>& change,
        std::vector<MediaEntry>* result = nullptr);

    // The registry file's path and the folder it lives in.
    static std::string FilePath();
    static std::string Folder();

    // Exposed for tests: the file's text for a table, and the table for a text (false when
    // the text is not a whole registry).
    static std::string Format(const std::vector<MediaEntry>& entries);
    static bool Parse(const std::string& text, std::vector<MediaEntry>* entries);
    static std::vector<MediaEntry> Defaults();
};

} // namespace BPrivate
