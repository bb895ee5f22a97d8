// Sound theme lookup and the ini texts of themes and desktop settings.
#include "SoundTheme.h"

#include <StorageUtils.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

    // Strips spaces, tabs and carriage returns at both ends, so lines read from CR LF files
    // compare like LF ones; a line of only those characters gives "".
    std::string Trim(const std::string& text)
    {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            return std::string();
        const size_t last = text.find_last_not_of(" \t\r");
        return text.substr(first, last - first + 1);
    }

    // The section a line opens, or "" when it opens none.
    bool SectionOf(const std::string& line, std::string* section)
    {
        const std::string trimmed = Trim(line);
        // Brackets count only after trimming, so "  [Sound Theme]\r" opens "Sound Theme", and "[]"
        // opens a section with an empty name.
        if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
            return false;
        *section = trimmed.substr(1, trimmed.size() - 2);
        return true;
    }

    // Whether line sets key; its value then goes to value.
    bool KeyOf(const std::string& line, const std::string& key, std::string* value)
    {
        const std::string trimmed = Trim(line);
        // Lines starting with '#' or ';' are comments and never set a key, even when they hold an
        // '='.
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';')
            return false;
        const size_t equals = trimmed.find('=');
        // The split is at the first '=', and both sides are trimmed: "Inherits = a=b" sets
        // Inherits to "a=b".
        if (equals == std::string::npos || Trim(trimmed.substr(0, equals)) != key)
            return false;
        if (value != nullptr)
            *value = Trim(trimmed.substr(equals + 1));
        return true;
    }

    std::vector<std::string> SplitList(const std::string& text, const char* separators)
    {
        std::vector<std::string> items;
        size_t start = 0;
        // Each character of `separators` ends an item, and items that trim to nothing are dropped:
        // "a,,b" gives a and b, and " , " gives none.
        while (start <= text.size()) {
            const size_t end = text.find_first_of(separators, start);
            const std::string item = Trim(
                text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (!item.empty())
                items.push_back(item);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return items;
    }

    bool IsFile(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    // A theme name is a folder name: no separators, not "." or "..".
    bool IsThemeName(const std::string& name)
    {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    }

    // The locale subfolders to try, most specific first: the messages locale, cut at '@',
    // cut at '_', then "C".
    std::vector<std::string> LocaleFolders()
    {
        std::string locale;
        // The first non-empty variable wins, in the precedence that applies to messages. For
        // "de_DE.UTF-8@euro" the folders are that name, "de_DE.UTF-8", "de", then "C"; `add` drops
        // a name equal to the one before it, so "de" gives only "de" and "C".
        for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* value = getenv(variable);
            if (value != nullptr && value[0] != '\0') {
                locale = value;
                break;
            }
        }
        std::vector<std::string> folders;
        auto add = [&folders](const std::string& folder) {
            if (IsThemeName(folder) && (folders.empty() || folders.back() != folder))
                folders.push_back(folder);
        };
        if (!locale.empty() && locale != "C" && locale != "POSIX") {
            add(locale);
            std::string cut = locale.substr(0, locale.find('@'));
            add(cut);
            add(cut.substr(0, cut.find('_')));
        }
        add("C");
        return folders;
    }

    // The event id, then its shorter forms: "dialog-error", "dialog".
    std::vector<std::string> NameForms(const std::string& event)
    {
        std::vector<std::string> forms;
        std::string name = event;
        // "dialog-error-x" gives "dialog-error-x", "dialog-error", "dialog"; an empty event gives
        // no forms.
        while (!name.empty()) {
            forms.push_back(name);
            const size_t dash = name.rfind('-');
            if (dash == std::string::npos)
                break;
            name.erase(dash);
        }
        return forms;
    }

    // Looks in one folder for the event's forms; true when something decided the lookup.
    bool FindIn(
        const std::string& folder, const std::vector<std::string>& forms, SoundTheme::Found* found)
    {
        // For each form, the .disabled marker is checked before any sound file, and every
        // extension of a form is tried before the next, shorter form is.
        for (const std::string& name : forms) {
            if (IsFile(folder + "/" + name + ".disabled")) {
                found->disabled = true;
                return true;
            }
            for (const std::string& extension : SoundTheme::Extensions()) {
                const std::string path = folder + "/" + name + "." + extension;
                if (IsFile(path)) {
                    found->path = path;
                    return true;
                }
            }
        }
        return false;
    }

    // Looks in a folder's locale subfolders, then in the folder itself.
    bool FindInLocales(const std::string& folder, const std::vector<std::string>& locales,
        const std::vector<std::string>& forms, SoundTheme::Found* found)
    {
        // A matching file in a locale subfolder hides one in the folder itself.
        for (const std::string& locale : locales) {
            if (FindIn(folder + "/" + locale, forms, found))
                return true;
        }
        return FindIn(folder, forms, found);
    }

    // Builds the chain depth first: a theme, then each parent in the order "Inherits" lists them,
    // with each parent's own parents before the next parent. A theme whose index cannot be read is
    // left out together with everything it inherits.
    void AddChain(const std::string& theme, std::vector<std::string>* chain, int depth)
    {
        // A theme inheriting itself, or a long loop of them, ends here.
        if (depth > 32 || !IsThemeName(theme))
            return;
        for (const std::string& seen : *chain) {
            if (seen == theme)
                return;
        }
        IniText index;
        const std::string path = SoundTheme::IndexPath(theme);
        if (path.empty() || !index.Read(path))
            return;
        chain->push_back(theme);
        std::string inherits;
        if (index.Get("Sound Theme", "Inherits", &inherits)) {
            for (const std::string& parent : SplitList(inherits, ","))
                AddChain(parent, chain, depth + 1);
        }
    }

} // namespace

// Splits on line feeds; a last line without its line end is kept, and carriage returns stay in the
// lines until Trim removes them.
IniText::IniText(std::string text)
{
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        fLines.push_back(line);
}

// The lines are cleared first, so a file that cannot be opened leaves the text empty.
bool IniText::Read(const std::string& path)
{
    fLines.clear();
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line))
        fLines.push_back(line);
    return true;
}

// Every line gets a line feed, so a text whose last line had none gains one.
std::string IniText::Text() const
{
    std::string text;
    for (const std::string& line : fLines)
        text += line + "\n";
    return text;
}

// Lines before the first header are in the section named "", so asking for section "" reads them.
// `value` is overwritten at each match.
bool IniText::Get(const std::string& section, const std::string& key, std::string* value) const
{
    std::string current;
    bool found = false;
    for (const std::string& line : fLines) {
        std::string opened;
        if (SectionOf(line, &opened)) {
            current = opened;
            continue;
        }
        // The last value given for a key counts, as in the readers of these files.
        if (current == section && KeyOf(line, key, value))
            found = true;
    }
    return found;
}

// `sectionEnd` is the index of the header that closes the first block of `section`, or the line
// count when that block runs to the end; a key not present anywhere is added to that first block.
void IniText::Set(const std::string& section, const std::string& key, const std::string& value)
{
    std::string current;
    bool inSection = false;
    size_t sectionEnd = fLines.size();
    bool sawSection = false;
    for (size_t index = 0; index < fLines.size(); index++) {
        std::string opened;
        if (SectionOf(fLines[index], &opened)) {
            if (inSection && sectionEnd == fLines.size())
                sectionEnd = index;
            current = opened;
            inSection = current == section;
            sawSection = sawSection || inSection;
            continue;
        }
        if (inSection && KeyOf(fLines[index], key, nullptr)) {
            fLines[index] = key + "=" + value;
            // Later copies of the key would win over this one.
            for (size_t later = index + 1; later < fLines.size(); later++) {
                std::string next;
                if (SectionOf(fLines[later], &next))
                    break;
                if (KeyOf(fLines[later], key, nullptr))
                    fLines.erase(fLines.begin() + long(later--));
            }
            return;
        }
    }
    // A missing section goes at the end, after one blank line when the text does not already end
    // in one.
    if (!sawSection) {
        if (!fLines.empty() && !Trim(fLines.back()).empty())
            fLines.emplace_back();
        fLines.push_back("[" + section + "]");
        fLines.push_back(key + "=" + value);
        return;
    }
    // After the section's last non-blank line.
    size_t at = sectionEnd;
    // Example: for "[A]", "x=1", "", "[B]", `sectionEnd` is 3, `at` steps back to 2, and y=2 lands
    // after x=1, keeping the blank line before [B].
    while (at > 0 && Trim(fLines[at - 1]).empty())
        at--;
    fLines.insert(fLines.begin() + long(at), key + "=" + value);
}

bool IniText::Remove(const std::string& section, const std::string& key)
{
    std::string current;
    bool removed = false;
    for (size_t index = 0; index < fLines.size(); index++) {
        std::string opened;
        if (SectionOf(fLines[index], &opened)) {
            current = opened;
            continue;
        }
        if (current == section && KeyOf(fLines[index], key, nullptr)) {
            // Every copy in every block of the section goes; stepping `index` back keeps the next
            // line from being skipped.
            fLines.erase(fLines.begin() + long(index--));
            removed = true;
        }
    }
    return removed;
}

// Every chain ends with this theme unless it is already in it.
const char SoundTheme::kFallbackTheme[] = "freedesktop";
const char SoundTheme::kOutputProfile[] = "stereo";

const std::vector<std::string>& SoundTheme::Extensions()
{
    // The order is the order of preference when one name exists with several extensions.
    static const std::vector<std::string> extensions = { "oga", "ogg", "wav" };
    return extensions;
}

std::vector<std::string> SoundTheme::BaseFolders()
{
    std::vector<std::string> folders;
    // The user's folder comes before the system folders, so the user's copy of a theme is found
    // first.
    folders.push_back(xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/sounds");
    const char* dirs = getenv("XDG_DATA_DIRS");
    const std::string list
        = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
    // SplitList never yields an empty item, so dir[0] always exists here.
    for (const std::string& dir : SplitList(list, ":")) {
        // Relative entries are not allowed there; they are skipped.
        if (dir[0] == '/')
            folders.push_back(dir + "/sounds");
    }
    return folders;
}

std::string SoundTheme::IndexPath(const std::string& theme)
{
    if (!IsThemeName(theme))
        return std::string();
    // The first base folder holding an index for the theme decides which index is read.
    for (const std::string& base : BaseFolders()) {
        const std::string path = base + "/" + theme + "/index.theme";
        if (IsFile(path))
            return path;
    }
    return std::string();
}

bool SoundTheme::Exists(const std::string& theme)
{
    return !IndexPath(theme).empty();
}

// Example: "a" inheriting "b", with "b" inheriting "freedesktop", gives a, b, freedesktop; a theme
// with no readable index gives only the fallback.
std::vector<std::string> SoundTheme::Chain(const std::string& theme)
{
    std::vector<std::string> chain;
    AddChain(theme, &chain, 0);
    bool hasFallback = false;
    for (const std::string& name : chain)
        hasFallback = hasFallback || name == kFallbackTheme;
    if (!hasFallback)
        chain.emplace_back(kFallbackTheme);
    return chain;
}

SoundTheme::Found SoundTheme::Find(const std::string& theme, const std::string& event)
{
    Found found;
    const std::vector<std::string> forms = NameForms(event);
    // An empty event or one holding '/' returns a Found with neither a path nor the disabled mark.
    if (forms.empty() || event.find('/') != std::string::npos)
        return found;
    const std::vector<std::string> bases = BaseFolders();
    const std::vector<std::string> locales = LocaleFolders();

    for (const std::string& name : Chain(theme)) {
        IniText index;
        const std::string indexPath = IndexPath(name);
        std::string directories;
        // A theme with no readable index or no Directories key adds nothing to the lookup, while
        // later themes in the chain are still searched.
        if (indexPath.empty() || !index.Read(indexPath)
            || !index.Get("Sound Theme", "Directories", &directories))
            continue;
        // Directories may be separated by commas, spaces or both. A directory whose section sets
        // no OutputProfile is used; one naming another profile, or holding "..", is passed over.
        for (const std::string& directory : SplitList(directories, ", ")) {
            std::string profile;
            if (directory.find("..") != std::string::npos
                || (index.Get(directory, "OutputProfile", &profile) && profile != kOutputProfile))
                continue;
            // The theme's directory is searched under every base folder, not only the one whose
            // index was read, so its files may be split across them.
            for (const std::string& base : bases) {
                if (FindInLocales(base + "/" + name + "/" + directory, locales, forms, &found))
                    return found;
            }
        }
    }
    // Sounds outside any theme.
    for (const std::string& base : bases) {
        if (FindInLocales(base, locales, forms, &found))
            return found;
    }
    return found;
}

} // namespace BPrivate
