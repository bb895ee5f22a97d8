// The desktop's sound theme settings (GSettings through GIO, kdeglobals, GTK's settings.ini)
// and the user sound theme a program writes.
#include "DesktopSoundTheme.h"

#include "SoundTheme.h"

#include <AtomicReplace.h>
#include <Errors.h>
#include <StorageUtils.h>

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

    // GSettings schema and keys of the GNOME store; the schema only counts as installed when it
    // has kGnomeThemeKey (see GnomeSchema).
    const char kGnomeSchema[] = "org.gnome.desktop.sound";
    const char kGnomeThemeKey[] = "theme-name";
    const char kGnomeEventSoundsKey[] = "event-sounds";
    // Section and key in index.theme; a file with kPreviousKey in kIndexSection is treated as
    // written by this class, even when the value is empty (see IsOurs).
    const char kIndexSection[] = "Sound Theme";
    const char kPreviousKey[] = "X-Previous-Theme";
    // The theme's only entry in Directories; every event file of the theme lives in this
    // subfolder.
    const char kSoundFolder[] = "stereo";
    // Extension of an empty event file that stands for no sound; Assign and Restore handle it like
    // the sound extensions.
    const char kDisabled[] = "disabled";

    std::string ConfigFolder()
    {
        return xdg_base_folder("XDG_CONFIG_HOME", ".config");
    }

    std::string UserSounds()
    {
        return xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/sounds";
    }

    bool IsFolder(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool IsFile(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    // The ini file and its section and key behind a file store.
    struct FileStore {
        // Checked instead of the file for the GTK stores, where settings.ini may not exist yet and
        // Set creates it.
        std::string folder; // must exist for the store to exist
        std::string path;
        const char* section;
        const char* key;
        // True only for KDE: kdeglobals must already exist, while a GTK store needs just its
        // gtk-3.0 or gtk-4.0 folder.
        bool needsFile; // the file itself must exist
    };

    FileStore FileStoreOf(DesktopSoundSettings::Store store)
    {
        using DesktopSoundSettings::Store;
        const std::string config = ConfigFolder();
        // Any value that is not kKde or kGtk3 falls through to the GTK 4 store.
        switch (store) {
        case Store::kKde:
            return { config, config + "/kdeglobals", "Sounds", "Theme", true };
        case Store::kGtk3:
            return { config + "/gtk-3.0", config + "/gtk-3.0/settings.ini", "Settings",
                "gtk-sound-theme-name", false };
        case Store::kGtk4:
        default:
            return { config + "/gtk-4.0", config + "/gtk-4.0/settings.ini", "Settings",
                "gtk-sound-theme-name", false };
        }
    }

    // The schema of the GNOME sound settings, or null when it is not installed. The caller
    // unrefs it.
    GSettingsSchema* GnomeSchema()
    {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr)
            return nullptr;
        // Recursive lookup, so the schema is found in parent sources too; a schema without the
        // theme key is handled as not installed.
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
        if (schema != nullptr && !g_settings_schema_has_key(schema, kGnomeThemeKey)) {
            g_settings_schema_unref(schema);
            return nullptr;
        }
        return schema;
    }

    // The GNOME sound settings, or null without the schema. The caller unrefs them.
    GSettings* GnomeSettings()
    {
        GSettingsSchema* schema = GnomeSchema();
        if (schema == nullptr)
            return nullptr;
        // The settings object takes its own reference to the schema, so the one from GnomeSchema
        // can be released right away.
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        return settings;
    }

    bool StoreExists(DesktopSoundSettings::Store store)
    {
        if (store == DesktopSoundSettings::Store::kGnome) {
            GSettingsSchema* schema = GnomeSchema();
            if (schema == nullptr)
                return false;
            g_settings_schema_unref(schema);
            return true;
        }
        const FileStore file = FileStoreOf(store);
        return file.needsFile ? IsFile(file.path) : IsFolder(file.folder);
    }

    // A name unlikely to be taken, beside path, for a file that is then renamed over it.
    std::string TemporaryBeside(const std::string& path)
    {
        static thread_local std::mt19937 random { std::random_device {}() };
        // With no slash rfind gives npos, and npos + 1 wraps to 0, so folder is empty and leaf is
        // the whole path; for /a/b/index.theme folder is /a/b/ and leaf is index.theme.
        const size_t slash = path.rfind('/');
        const std::string folder = path.substr(0, slash + 1);
        const std::string leaf = path.substr(slash + 1);
        char suffix[16];
        // Eight hex digits of one 32-bit draw; the generator is per thread, so threads share no
        // state here.
        snprintf(suffix, sizeof(suffix), "%08x", unsigned(random()));
        return folder + temporary_name_prefix(leaf) + suffix;
    }

    // Makes path a symbolic link to target, replacing what was there in one step.
    status_t ReplaceWithLink(const std::string& path, const std::string& target)
    {
        // Up to eight temporary names are tried when one is already taken; any other symlink error
        // ends at once, and eight collisions give B_FILE_EXISTS.
        for (int attempt = 0; attempt < 8; attempt++) {
            const std::string temporary = TemporaryBeside(path);
            if (symlink(target.c_str(), temporary.c_str()) != 0) {
                if (errno == EEXIST)
                    continue;
                return kit_status_from_errno(errno);
            }
            // rename replaces a file or link already at path in one step, so readers see either
            // the old entry or the new link; on failure the temporary link is removed.
            if (rename(temporary.c_str(), path.c_str()) != 0) {
                const status_t status = kit_status_from_errno(errno);
                unlink(temporary.c_str());
                return status;
            }
            return B_OK;
        }
        return B_FILE_EXISTS;
    }

    status_t MakeFolder(const std::string& path)
    {
        // Each missing folder on the way, as mkdir -p does.
        for (size_t slash = 1; slash != std::string::npos;) {
            // Searching from slash + 1 skips the root slash; for /h/u/x the parts are /h, /h/u and
            // then, when find gives npos, the whole path, after which the loop ends.
            slash = path.find('/', slash + 1);
            const std::string part = path.substr(0, slash);
            // An existing folder gives EEXIST and is passed over; a file at the last part also
            // gives EEXIST, which the final IsFolder check reports as B_NOT_A_DIRECTORY.
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return kit_status_from_errno(errno);
        }
        return IsFolder(path) ? B_OK : B_NOT_A_DIRECTORY;
    }

    // The extension the desktop needs for the file: its own when it is one of the theme
    // extensions, else what its content is; "" when it is no sound the desktop plays.
    std::string SoundExtension(const std::string& path)
    {
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('/');
        // The dot counts only after the last slash, so /a.d/beep has no extension; the match
        // ignores case, so /x/Beep.WAV gives wav when wav is one of the theme extensions.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            std::string extension = path.substr(dot + 1);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                [](unsigned char c) { return char(tolower(c)); });
            for (const std::string& known : SoundTheme::Extensions()) {
                if (extension == known)
                    return extension;
            }
        }
        // Otherwise the first twelve bytes decide: RIFF at 0 with WAVE at 8 gives wav, OggS at 0
        // gives oga; an unopenable file or any other content gives empty.
        char head[12] = {};
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return std::string();
        const size_t count = fread(head, 1, sizeof(head), file);
        fclose(file);
        if (count >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0)
            return "wav";
        if (count >= 4 && memcmp(head, "OggS", 4) == 0)
            return "oga";
        return std::string();
    }

    // Whether the index.theme at path was written by a DesktopSoundTheme.
    bool IsOurs(const std::string& indexPath)
    {
        IniText index;
        std::string previous;
        // Only the presence of the key matters; an empty value still marks the theme as written
        // here.
        return index.Read(indexPath) && index.Get(kIndexSection, kPreviousKey, &previous);
    }

} // namespace

namespace DesktopSoundSettings {

    std::vector<Store> Stores()
    {
        // GNOME first by default; any XDG_CURRENT_DESKTOP containing KDE, alone or in a colon
        // list, puts KDE first. Stores that do not exist are dropped, so the result may be empty.
        std::vector<Store> order = { Store::kGnome, Store::kKde, Store::kGtk3, Store::kGtk4 };
        const char* desktop = getenv("XDG_CURRENT_DESKTOP");
        if (desktop != nullptr && strstr(desktop, "KDE") != nullptr)
            order = { Store::kKde, Store::kGnome, Store::kGtk3, Store::kGtk4 };
        std::vector<Store> stores;
        for (Store store : order) {
            if (StoreExists(store))
                stores.push_back(store);
        }
        return stores;
    }

    const char* NameOf(Store store)
    {
        switch (store) {
        case Store::kGnome:
            return "GNOME";
        case Store::kKde:
            return "KDE";
        case Store::kGtk3:
            return "GTK 3";
        case Store::kGtk4:
        default:
            return "GTK 4";
        }
    }

    bool Get(Store store, std::string* theme)
    {
        if (store == Store::kGnome) {
            GSettings* settings = GnomeSettings();
            if (settings == nullptr)
                return false;
            // g_settings_get_user_value gives null for a key left at its default, so a default
            // theme name counts as none, as does an empty string.
            GVariant* value = g_settings_get_user_value(settings, kGnomeThemeKey);
            bool found = false;
            if (value != nullptr) {
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                    *theme = g_variant_get_string(value, nullptr);
                    found = !theme->empty();
                }
                g_variant_unref(value);
            }
            g_object_unref(settings);
            return found;
        }
        const FileStore file = FileStoreOf(store);
        IniText text;
        // An unreadable file, a missing key or an empty value all give false; theme may already
        // have been overwritten by then.
        return text.Read(file.path) && text.Get(file.section, file.key, theme) && !theme->empty();
    }

    status_t Set(Store store, const std::string& theme)
    {
        if (store == Store::kGnome) {
            GSettingsSchema* schema = GnomeSchema();
            if (schema == nullptr)
                return B_ENTRY_NOT_FOUND;
            // The event-sounds switch is only written on schemas that have that key.
            const bool hasSwitch = g_settings_schema_has_key(schema, kGnomeEventSoundsKey);
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            g_settings_schema_unref(schema);
            // Both writes are made: the boolean write sits before && done so it runs even when the
            // theme write failed, and either failure gives B_NOT_ALLOWED.
            bool done = g_settings_set_string(settings, kGnomeThemeKey, theme.c_str());
            // A theme chosen for event sounds is meant to be heard.
            if (hasSwitch)
                done = g_settings_set_boolean(settings, kGnomeEventSoundsKey, TRUE) && done;
            // Flushes pending writes to the settings backend before the object is released, so a
            // program that exits soon after does not lose them.
            g_settings_sync();
            g_object_unref(settings);
            return done ? B_OK : B_NOT_ALLOWED;
        }
        const FileStore file = FileStoreOf(store);
        IniText text;
        (void)text.Read(file.path);
        text.Set(file.section, file.key, theme);
        const std::string contents = text.Text();
        return atomic_replace(file.path, contents.data(), contents.size(), 0644);
    }

    std::string ActiveTheme()
    {
        for (Store store : Stores()) {
            std::string theme;
            if (Get(store, &theme))
                return theme;
        }
        // Reached when no store holds a name of its own; g_settings_get_string then gives the
        // key's default value.
        if (GSettings* settings = GnomeSettings()) {
            gchar* value = g_settings_get_string(settings, kGnomeThemeKey);
            std::string theme = value != nullptr ? value : "";
            g_free(value);
            g_object_unref(settings);
            if (!theme.empty())
                return theme;
        }
        return SoundTheme::kFallbackTheme;
    }

    status_t SetActiveTheme(const std::string& theme)
    {
        const std::vector<Store> stores = Stores();
        // No store at all is reported as B_ENTRY_NOT_FOUND, which Assign turns into success.
        if (stores.empty())
            return B_ENTRY_NOT_FOUND;
        status_t result = B_OK;
        // Every store is written even after one fails; the last failing status is the one
        // returned.
        for (Store store : stores) {
            const status_t status = Set(store, theme);
            if (status != B_OK)
                result = status;
        }
        return result;
    }

} // namespace DesktopSoundSettings

// Touches no files; the folder name actually used is worked out by Name on each call.
DesktopSoundTheme::DesktopSoundTheme(std::string name, std::string title)
    : fName(std::move(name))
    , fTitle(std::move(title))
{
}

std::string DesktopSoundTheme::Name() const
{
    // Computed from the file system on every call: the first of fName, fName-2 ... fName-99 that
    // is free or carries this class's index; a foreign custom folder and a free custom-2 give
    // custom-2.
    const std::string base = UserSounds();
    for (int number = 1; number < 100; number++) {
        const std::string name = number == 1 ? fName : fName + "-" + std::to_string(number);
        // A folder of that name that is not a theme written here is someone else's, even
        // without an index.
        const std::string folder = base + "/" + name;
        // access failing, as for a missing folder, makes the name free; Folder, Exists and
        // Previous repeat this search each time they run.
        if (access(folder.c_str(), F_OK) != 0 || IsOurs(folder + "/index.theme"))
            return name;
    }
    // After 99 taken names fName-100 is returned without being checked.
    return fName + "-100";
}

std::string DesktopSoundTheme::Folder() const
{
    return UserSounds() + "/" + Name();
}

bool DesktopSoundTheme::Exists() const
{
    return IsFile(Folder() + "/index.theme");
}

std::string DesktopSoundTheme::Previous() const
{
    IniText index;
    std::string previous;
    if (!index.Read(Folder() + "/index.theme")
        || !index.Get(kIndexSection, kPreviousKey, &previous))
        return std::string();
    // A missing index or key gives empty; an empty recorded value stands for the fallback theme.
    return previous.empty() ? std::string(SoundTheme::kFallbackTheme) : previous;
}

std::string DesktopSoundTheme::Resolve(const std::string& event)
{
    // The event's file as found through the active theme and the themes it inherits.
    std::string path = SoundTheme::Find(DesktopSoundSettings::ActiveTheme(), event).path;
    // The links of a theme written here stand for the files chosen; a theme's own links
    // (dialog-error to dialog-warning) are its files.
    const size_t soundFolder = path.rfind('/');
    // For .../sounds/mine/stereo/bell.oga, soundFolder is the slash before bell.oga and
    // themeFolder the one before stereo, so the index checked is .../sounds/mine/index.theme.
    const size_t themeFolder
        = soundFolder == std::string::npos ? std::string::npos : path.rfind('/', soundFolder - 1);
    if (themeFolder == std::string::npos || !IsOurs(path.substr(0, themeFolder) + "/index.theme"))
        return path;
    // Links are followed at most 16 times, stopping when the path is no link; a relative target is
    // joined to the link's own folder, so stereo/bell.oga pointing at ../x.oga becomes
    // stereo/../x.oga.
    for (int depth = 0; depth < 16 && !path.empty(); depth++) {
        char target[4096];
        // readlink does not end the text with a null, so one byte is kept free for it.
        const ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
        if (length <= 0)
            break;
        target[length] = '\0';
        path
            = target[0] == '/' ? std::string(target) : path.substr(0, path.rfind('/') + 1) + target;
    }
    return path;
}

status_t DesktopSoundTheme::WriteIndex()
{
    const std::string name = Name();
    const std::string folder = UserSounds() + "/" + name;
    const std::string path = folder + "/index.theme";
    const std::string active = DesktopSoundSettings::ActiveTheme();

    IniText index;
    std::string previous;
    // existed is true only when the index can be read and carries the previous theme.
    const bool existed = index.Read(path) && index.Get(kIndexSection, kPreviousKey, &previous);
    // Made now, or the user chose another theme since: inherit the one active now.
    if (!existed || active != name)
        previous = active == name ? std::string(SoundTheme::kFallbackTheme) : active;
    if (previous.empty())
        previous = SoundTheme::kFallbackTheme;

    std::string inherits = previous;
    // The fallback is appended after any other previous theme and never repeated: previous ocean
    // gives ocean,<fallback>, while previous equal to the fallback gives it alone.
    if (previous != SoundTheme::kFallbackTheme)
        inherits += std::string(",") + SoundTheme::kFallbackTheme;
    index.Set(kIndexSection, "Name", fTitle);
    index.Set(kIndexSection, "Comment", "Event sounds chosen by the user, over " + previous);
    index.Set(kIndexSection, "Inherits", inherits);
    index.Set(kIndexSection, "Directories", kSoundFolder);
    index.Set(kIndexSection, kPreviousKey, previous);
    index.Set(kSoundFolder, "OutputProfile", SoundTheme::kOutputProfile);

    // Creates the theme folder and its sound folder before the index is written into it.
    status_t status = MakeFolder(folder + "/" + kSoundFolder);
    if (status != B_OK)
        return status;
    IniText current;
    // An unchanged index is left as it is, so the file is not rewritten on every Assign.
    if (current.Read(path) && current.Text() == index.Text())
        return B_OK;
    const std::string contents = index.Text();
    return atomic_replace(path, contents.data(), contents.size(), 0644);
}

status_t DesktopSoundTheme::Assign(const std::string& event, const std::string& path)
{
    // Rejects empty names, names with a slash and names starting with a dot, so the event file
    // stays a visible entry directly in the sound folder.
    if (event.empty() || event.find('/') != std::string::npos || event[0] == '.')
        return B_BAD_VALUE;
    std::string extension = kDisabled;
    if (!path.empty()) {
        // Only absolute paths are taken, since a relative link target would be read from the sound
        // folder; IsFile follows links to a regular file.
        if (path[0] != '/' || !IsFile(path))
            return B_ENTRY_NOT_FOUND;
        extension = SoundExtension(path);
        if (extension.empty())
            return B_BAD_TYPE;
    }
    // The index comes first, so the Folder and Name calls below find this folder marked and keep
    // the same name.
    status_t status = WriteIndex();
    if (status != B_OK)
        return status;

    const std::string folder = Folder() + "/" + kSoundFolder + "/";
    const std::string file = folder + event + "." + extension;
    if (path.empty()) {
        // No sound is an empty file named event.disabled.
        status = atomic_replace(file, "", 0, 0644);
    } else {
        // Links to the chosen file under the extension found, so a WAV file named beep.snd becomes
        // event.wav.
        status = ReplaceWithLink(file, path);
    }
    if (status != B_OK)
        return status;
    // The other forms of the event would win over the new one, or shadow it later.
    std::vector<std::string> others = SoundTheme::Extensions();
    others.emplace_back(kDisabled);
    for (const std::string& other : others) {
        // Assigning a wav removes event.oga, event.ogg and event.disabled; unlinking a missing
        // file is ignored.
        if (other != extension)
            unlink((folder + event + "." + other).c_str());
    }

    const std::string name = Name();
    // Points every existing store at this theme.
    status = DesktopSoundSettings::SetActiveTheme(name);
    // No desktop store here: the theme is written; nothing names it yet.
    return status == B_ENTRY_NOT_FOUND ? B_OK : status;
}

status_t DesktopSoundTheme::Restore()
{
    // Nothing to restore unless index.theme exists under the current Name.
    if (!Exists())
        return B_ENTRY_NOT_FOUND;
    const std::string name = Name();
    const std::string previous = Previous();
    status_t result = B_OK;
    for (DesktopSoundSettings::Store store : DesktopSoundSettings::Stores()) {
        std::string theme;
        // A store the user has pointed elsewhere since keeps its choice.
        if (!DesktopSoundSettings::Get(store, &theme) || theme != name)
            continue;
        // Set back to the theme recorded when this one was made, or the fallback when that was
        // empty.
        const status_t status = DesktopSoundSettings::Set(store, previous);
        if (status != B_OK)
            result = status;
    }
    // When any store could not be reset the files stay, so no store is left naming a deleted
    // theme.
    if (result != B_OK)
        return result;

    // Only what the theme is made of goes: the events' files and the index.
    const std::string folder = Folder();
    const std::string sounds = folder + "/" + kSoundFolder;
    if (DIR* directory = opendir(sounds.c_str())) {
        std::vector<std::string> leaves;
        // Names are collected first and removed after closedir, so the directory is not changed
        // while it is read.
        while (dirent* entry = readdir(directory)) {
            const std::string leaf = entry->d_name;
            const size_t dot = leaf.rfind('.');
            // Hidden entries, including . and .., and names without an extension stay.
            if (leaf[0] == '.' || dot == std::string::npos)
                continue;
            const std::string extension = leaf.substr(dot + 1);
            if (extension == kDisabled
                || std::find(
                       SoundTheme::Extensions().begin(), SoundTheme::Extensions().end(), extension)
                    != SoundTheme::Extensions().end())
                leaves.push_back(leaf);
        }
        closedir(directory);
        for (const std::string& leaf : leaves)
            unlink((sounds + "/" + leaf).c_str());
    }
    (void)remove_stale_replacements(folder + "/index.theme", 0);
    // rmdir fails and leaves the folder when anything else is still in it; that is not treated as
    // an error.
    rmdir(sounds.c_str());
    // A missing index is fine; other unlink errors are returned, after the event files are already
    // gone.
    if (unlink((folder + "/index.theme").c_str()) != 0 && errno != ENOENT)
        return kit_status_from_errno(errno);
    rmdir(folder.c_str());
    return B_OK;
}

} // namespace BPrivate
