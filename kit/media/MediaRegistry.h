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
// writes the whole new table to a temporary file beside the file it replaces, syncs it and
// renames it over the old one (AtomicReplace.h). Readers thus never see half a file, and two
// programs changing the registry at once each apply their change to the other's result.
// A registry kept as a symbolic link stays one: the file it names is replaced.
//
// The file is read leniently, as a text a user may have edited by hand: CR LF or LF line
// ends, a last line without its line end, blank lines, a missing header or "end" line. A
// line that cannot be read (a wrong number of fields, a bad escape, an empty type, a second
// line for the same event) is skipped; the rest is used. The skipped lines are appended, as
// they were, to media-registry.skipped before the registry is next written, so none is
// lost. Only a file in which nothing can be read (not ours, or another version) is set
// aside: renamed to media-registry.damaged (then .damaged-2, -3, ...) and a fresh registry
// with the three system sound events takes its place. A missing file is created with them.
//
// When the lock cannot be created (a read-only folder), the registry is read without it,
// which is safe as writers only ever rename whole files into place, and every change is
// refused.
//
// File format, UTF-8 or any bytes, one record per line, fields separated by a tab:
//     kit-media-registry 1
//     <type> TAB <name> TAB <path>
//     ...
//     end
// In a field, a backslash, tab, line feed and carriage return are written \\ \t \n \r.
// The type is never empty; the path is empty for an event without a file, and a relative
// path (written by hand) is taken from the registry's folder. A (type, name) pair occurs at
// most once. Lines are written as shown, with LF line ends.
class MediaRegistry final {
public:
    // What an access did besides reading, for the user to be told.
    struct Note {
        // Where a registry in which nothing could be read was moved; empty when none was.
        std::string movedTo;
    };

    // Runs `change` on the table under the lock. When it returns true the table is written
    // back; the result is then the status of that write. `change` may be null to read only.
    // `repair` false leaves a registry in which nothing can be read where it is and fails
    // with B_BAD_DATA, for readers that cannot tell the user (the beep player).
    static status_t Access(const std::function<bool(std::vector<MediaEntry>&)>& change,
        std::vector<MediaEntry>* result = nullptr, Note* note = nullptr, bool repair = true);

    // The registry file's path and the folder it lives in.
    static std::string FilePath();
    static std::string Folder();
    // The full path of a stored path: a relative one is taken from the registry's folder.
    static std::string FullPath(const std::string& stored);

    // Exposed for tests: the file's text for a table, and the table for a text. Parse
    // returns false when nothing in the text can be read; the lines it skipped go to
    // `skipped` (without their line ends) when given.
    static std::string Format(const std::vector<MediaEntry>& entries);
    static bool Parse(const std::string& text, std::vector<MediaEntry>* entries,
        std::vector<std::string>* skipped = nullptr);
    static std::vector<MediaEntry> Defaults();
};

} // namespace BPrivate
