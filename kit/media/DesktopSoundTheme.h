// DesktopSoundTheme: the sound theme the desktop plays its event sounds from, where each
// desktop keeps its name, and a user theme that a program writes to change single events.
// Not part of the kit's API.
//
// The stores of the active theme's name, each used only when it exists:
//   GNOME   the GSettings key org.gnome.desktop.sound theme-name (through GIO), when that
//           schema is installed; writing it also sets event-sounds to true
//   KDE     $XDG_CONFIG_HOME/kdeglobals, [Sounds] Theme, when the file exists
//   GTK     $XDG_CONFIG_HOME/gtk-3.0/settings.ini and gtk-4.0/settings.ini,
//           [Settings] gtk-sound-theme-name, when the folder exists
// Files are replaced atomically (AtomicReplace.h).
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

namespace DesktopSoundSettings {

    enum class Store {
        kGnome,
        kKde,
        kGtk3,
        kGtk4,
    };

    // The stores that exist here, in the order they are consulted: the running desktop's
    // own first (by $XDG_CURRENT_DESKTOP).
    [[nodiscard]] std::vector<Store> Stores();
    [[nodiscard]] const char* NameOf(Store store);

    // The theme name a store holds; false when it holds none of its own (a GSettings key
    // left at its default counts as none).
    bool Get(Store store, std::string* theme);
    // Writes the name to the store.
    status_t Set(Store store, const std::string& theme);

    // The desktop's active theme: the first name a store holds; else the GNOME default when
    // that schema is installed; else the fallback theme.
    [[nodiscard]] std::string ActiveTheme();
    // Makes theme the active one in every store that exists. B_OK when each took it (also
    // when there is none: B_ENTRY_NOT_FOUND then).
    status_t SetActiveTheme(const std::string& theme);

} // namespace DesktopSoundSettings

// A user sound theme in $XDG_DATA_HOME/sounds/<name>/ that inherits the theme active when it
// was made (then the fallback theme), and holds only the events given to it: each as
// stereo/<event>.<extension>, a link to the chosen file, or stereo/<event>.disabled for no
// sound. Its index.theme notes the previous theme (X-Previous-Theme), so that Restore works
// in a later run. A folder of that name that it did not write (no such note) is never
// touched: a free name with a number is taken instead.
class DesktopSoundTheme final {
public:
    // name: the theme's folder name; title: the Name shown in theme lists.
    DesktopSoundTheme(std::string name, std::string title);

    // The folder name in use: name, or name-2, name-3 ... when name is a theme of someone
    // else's.
    [[nodiscard]] std::string Name() const;
    // $XDG_DATA_HOME/sounds/<Name()>.
    [[nodiscard]] std::string Folder() const;
    // Whether the theme has been written (and not restored since).
    [[nodiscard]] bool Exists() const;
    // The theme that was active before this one was made; "" when it does not exist.
    [[nodiscard]] std::string Previous() const;

    // The file the desktop plays for event now, through the active theme; "" for none.
    [[nodiscard]] static std::string Resolve(const std::string& event);

    // Gives event the file at path, or no sound when path is empty, and makes the theme
    // the active one. The file must be a sound the desktop can play: .oga, .ogg or .wav by
    // name, else by content (B_BAD_TYPE otherwise). A file of another kind is linked under
    // the extension its content calls for.
    status_t Assign(const std::string& event, const std::string& path);

    // Makes the previous theme active again and removes this theme. B_ENTRY_NOT_FOUND when
    // there is nothing to restore.
    status_t Restore();

private:
    // Writes index.theme, inheriting the active theme unless it is this one.
    status_t WriteIndex();

    std::string fName;
    std::string fTitle;
};

} // namespace BPrivate
