/*
 * Maps each directory_which kind to a folder on a freedesktop-style system and, when asked,
 * creates it before filling the BPath. The user's folders are built from the XDG base folders and
 * the user-dirs.dirs file through the shared helpers, the system folders are fixed strings, and
 * the temporary folder follows TMPDIR. FolderFor returns an empty string for kinds with no place
 * here, and find_directory turns that into B_ENTRY_NOT_FOUND before anything is created.
 */
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include "StorageUtils.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using BPrivate::home_folder;
using BPrivate::xdg_base_folder;

// The desktop folder as user-dirs.dirs names it (XDG_DESKTOP_DIR="$HOME/Desktop").
std::string DesktopFolder()
{
    // A missing file leaves the stream failed, so the loop never runs and the home-folder fallback
    // is used.
    std::ifstream dirs(xdg_base_folder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(dirs, line)) {
        // Short-circuiting keeps back() off empty lines: an empty line fails the prefix test
        // first. For XDG_DESKTOP_DIR="$HOME/Desktop" the value taken is $HOME/Desktop.
        if (line.rfind(key, 0) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME" is five characters, so substr(5) keeps the rest from its slash: "$HOME/Desktop"
        // becomes the home folder plus "/Desktop".
        if (value.rfind("$HOME", 0) == 0)
            value = home_folder() + value.substr(5);
        // Empty or relative values are skipped and the search goes on; the first absolute value
        // found wins.
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home_folder() + "/Desktop";
}

std::string TempFolder()
{
    const char* temp = getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp.
    return temp != nullptr && temp[0] == '/' ? temp : "/tmp";
}

// The folder `which` stands for, or "" when it has none here.
std::string FolderFor(directory_which which)
{
    switch (which) {
    case B_DESKTOP_DIRECTORY:
        return DesktopFolder();
    case B_TRASH_DIRECTORY:
        return xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/Trash/files";

    case B_BEOS_DIRECTORY:
    case B_BEOS_SYSTEM_DIRECTORY:
        return "/usr";
    case B_BEOS_BOOT_DIRECTORY:
    case B_COMMON_BOOT_DIRECTORY:
        return "/";
    case B_BEOS_FONTS_DIRECTORY:
        return "/usr/share/fonts";
    case B_BEOS_LIB_DIRECTORY:
        return "/usr/lib";
    case B_BEOS_BIN_DIRECTORY:
        return "/usr/bin";
    case B_BEOS_ETC_DIRECTORY:
    case B_COMMON_ETC_DIRECTORY:
    case B_COMMON_SETTINGS_DIRECTORY:
        return "/etc";
    case B_BEOS_DOCUMENTATION_DIRECTORY:
        return "/usr/share/doc";
    case B_BEOS_SOUNDS_DIRECTORY:
        return "/usr/share/sounds";

    case B_COMMON_DIRECTORY:
    case B_COMMON_SYSTEM_DIRECTORY:
        return "/usr/local";
    case B_COMMON_FONTS_DIRECTORY:
        return "/usr/local/share/fonts";
    case B_COMMON_LIB_DIRECTORY:
        return "/usr/local/lib";
    case B_COMMON_BIN_DIRECTORY:
        return "/usr/local/bin";
    case B_COMMON_DOCUMENTATION_DIRECTORY:
        return "/usr/local/share/doc";
    case B_COMMON_DEVELOP_DIRECTORY:
        return "/usr/include";
    case B_COMMON_LOG_DIRECTORY:
        return "/var/log";
    case B_COMMON_SPOOL_DIRECTORY:
        return "/var/spool";
    case B_COMMON_TEMP_DIRECTORY:
        return TempFolder();
    case B_COMMON_VAR_DIRECTORY:
        return "/var";
    case B_COMMON_SOUNDS_DIRECTORY:
        return "/usr/local/share/sounds";

    case B_USER_DIRECTORY:
    case B_USER_BOOT_DIRECTORY:
        return home_folder();
    case B_USER_CONFIG_DIRECTORY:
    case B_USER_SETTINGS_DIRECTORY:
        return xdg_base_folder("XDG_CONFIG_HOME", ".config");
    case B_USER_FONTS_DIRECTORY:
        return xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/fonts";
    case B_USER_LIB_DIRECTORY:
        return home_folder() + "/.local/lib";
    case B_USER_SOUNDS_DIRECTORY:
        return xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/sounds";

    default:
        return std::string();
    }
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume* /*volume*/)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string folder = FolderFor(which);
    if (folder.empty())
        return B_ENTRY_NOT_FOUND;
    if (createIt) {
        // Folders of the user's own are private to the user, as the XDG conventions ask.
        bool own = which == B_DESKTOP_DIRECTORY || which == B_TRASH_DIRECTORY
            || which >= B_USER_DIRECTORY;
        // Private folders get 0700, shared system ones 0755.
        status_t status = create_directory(folder.c_str(), own ? 0700 : 0755);
        if (status != B_OK)
            return status;
    }
    return path->SetTo(folder.c_str());
}
