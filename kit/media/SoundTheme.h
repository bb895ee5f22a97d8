// SoundTheme: the desktop's sound themes as the freedesktop sound theme rules lay them out:
// which file the desktop plays for an event id, and the small ini files involved. Not part
// of the kit's API; Chimeleaf and the desktop sound settings use it.
#pragma once

#include <SupportDefs.h>

#include <map>
#include <string>
#include <vector>

namespace BPrivate {

// An ini-style text (index.theme, kdeglobals, settings.ini) read and changed line by line,
// so that comments, unknown keys and their order survive a change.
class IniText final {
public:
    IniText() = default;
    explicit IniText(std::string text);

    // Reads the file; a missing file gives an empty text and false.
    bool Read(const std::string& path);
    [[nodiscard]] std::string Text() const;

    // The value of key in [section], surrounding blanks removed; false when there is none.
    bool Get(const std::string& section, const std::string& key, std::string* value) const;
    // Sets key in [section], adding the key (at the section's end) or the section (at the
    // text's end) when missing.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Removes key from [section]; false when it was not there.
    bool Remove(const std::string& section, const std::string& key);

private:
    std::vector<std::string> fLines;
};

class SoundTheme final {
public:
    // The theme every lookup ends in.
    static const char kFallbackTheme[];
    // The output profile asked for: plain stereo event sounds.
    static const char kOutputProfile[];
    // The extensions of a theme's sound files, in the order they are tried.
    static const std::vector<std::string>& Extensions();

    // The base folders, in lookup order: $XDG_DATA_HOME/sounds, then <dir>/sounds for each
    // folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    [[nodiscard]] static std::vector<std::string> BaseFolders();

    // The index.theme that describes theme: the first found in the base folders, or "".
    [[nodiscard]] static std::string IndexPath(const std::string& theme);
    // Whether a folder of that name, with an index.theme, exists in any base folder.
    [[nodiscard]] static bool Exists(const std::string& theme);

    // theme, then the themes it inherits (depth first, each once), then the fallback
    // theme. Themes without an index.theme are left out, except the fallback.
    [[nodiscard]] static std::vector<std::string> Chain(const std::string& theme);

    struct Found {
        // The sound file, or "" when none is found or the event is disabled.
        std::string path;
        // A <name>.disabled file was found first: the desktop plays nothing.
        bool disabled = false;
    };

    // The file the desktop plays for event under theme. Theme folders whose profile is the
    // stereo one (or that name no profile) are tried in the order of the chain and of their
    // theme's Directories; within a folder, each base folder in turn (so a user's file goes
    // before the system's), the locale's subfolders before the folder itself, and the event
    // id then its shorter forms (cut at each last '-'); within those, <name>.disabled, .oga,
    // .ogg, .wav. Sounds directly in a base folder are the last resort.
    [[nodiscard]] static Found Find(const std::string& theme, const std::string& event);
};

} // namespace BPrivate
