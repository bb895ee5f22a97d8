// Desktop applications through GIO, which reads the desktop's .desktop files and its lists
// of preferred applications (mimeapps.list).

#include "DesktopApps.h"

#include <Message.h>
#include <MimeType.h>
#include <Path.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <set>
#include <strings.h>

namespace kit_private {

namespace {

    // Gives GIO's desktop applications the kit's signature-based form. Each .desktop file id
    // becomes a MIME-style signature. A signature leads back to its .desktop file by trying the id
    // directly, then scanning every application. Type queries gather applications for the exact
    // type and then for its supertype wildcard, naming each signature once. Launching, naming and
    // icon lookup all open the .desktop file by path, and only paths ending in ".desktop" are
    // accepted. Owned GIO objects, lists and strings sit in unique_ptr owners, so every return
    // releases them.
    constexpr char kDesktopSuffix[] = ".desktop";

    // Owners for GLib's objects, lists and strings.
    struct ObjectUnref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };
    template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

    struct ListFree {
        // Frees the list and drops one reference on each element, which matches lists handed out
        // by g_app_info_get_all and g_app_info_get_all_for_type.
        void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
    };
    using AppList = std::unique_ptr<GList, ListFree>;

    struct StringFree {
        void operator()(gchar* text) const { g_free(text); }
    };
    using OwnedText = std::unique_ptr<gchar, StringFree>;

    bool IsSignatureCharacter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || strchr("-._+", c) != nullptr;
    }

    std::string SignatureOf(GAppInfo* app)
    {
        const char* id = g_app_info_get_id(app);
        return id != nullptr ? DesktopAppSignature(id) : std::string();
    }

    // Appends the signature of every application in list not yet named; returns how many.
    int32 AddApps(GList* list, std::set<std::string>* named, BMessage* apps)
    {
        int32 added = 0;
        for (GList* item = list; item != nullptr; item = item->next) {
            const std::string signature = SignatureOf(G_APP_INFO(item->data));
            // Skips applications without a usable signature and any already added. An application
            // listed for both the exact type and its supertype therefore appears once, counted in
            // the exact group.
            if (signature.empty() || !named->insert(signature).second)
                continue;
            apps->AddString("applications", signature.c_str());
            added++;
        }
        return added;
    }

    GObjectPtr<GDesktopAppInfo> OpenDesktopFile(const char* path)
    {
        const size_t length = path != nullptr ? strlen(path) : 0;
        const size_t suffix = sizeof(kDesktopSuffix) - 1;
        // A null path gives length 0 and is refused, as is the bare name ".desktop" (length 8, not
        // above 8). "a.desktop" (length 9) passes on to GIO.
        if (length <= suffix || strcmp(path + length - suffix, kDesktopSuffix) != 0)
            return nullptr;
        return GObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new_from_filename(path));
    }

    GObjectPtr<GDesktopAppInfo> OpenDesktopFile(const entry_ref* app)
    {
        BPath path(app);
        return path.InitCheck() == B_OK ? OpenDesktopFile(path.Path()) : nullptr;
    }

} // namespace

std::string DesktopAppSignature(const char* desktopId)
{
    if (desktopId == nullptr)
        return {};
    std::string id = desktopId;
    const size_t suffix = sizeof(kDesktopSuffix) - 1;
    // The suffix is stripped only when something precedes it. Example:
    // "org.example.Player.desktop" becomes "org.example.Player", giving
    // "application/x-vnd.desktop-org.example.Player".
    if (id.size() > suffix && id.compare(id.size() - suffix, suffix, kDesktopSuffix) == 0)
        id.resize(id.size() - suffix);
    if (id.empty())
        return {};
    // Desktop file ids are letters, digits, '-', '_' and '.'; anything else cannot be part of
    // a type and is replaced, so the signature is always a valid type.
    for (char& c : id) {
        if (!IsSignatureCharacter(c))
            c = '_';
    }
    std::string signature = kDesktopAppSignaturePrefix + id;
    return BMimeType::IsValid(signature.c_str()) ? signature : std::string();
}

bool IsDesktopAppSignature(const char* signature)
{
    // Compares the prefix without regard to case, as FindDesktopApp compares whole signatures.
    return signature != nullptr
        && strncasecmp(signature, kDesktopAppSignaturePrefix, strlen(kDesktopAppSignaturePrefix))
        == 0;
}

status_t GetDesktopAppsForType(const char* type, BMessage* apps)
{
    if (apps == nullptr)
        return B_BAD_VALUE;
    BMimeType mimeType(type);
    if (mimeType.InitCheck() != B_OK)
        return B_BAD_VALUE;
    apps->MakeEmpty();

    // A supertype alone stands for all its subtypes, as "audio/*" does on the desktop.
    std::string exact = type;
    std::string super;
    if (mimeType.IsSupertypeOnly()) {
        exact += "/*";
    } else {
        BMimeType supertype;
        if (mimeType.GetSupertype(&supertype) == B_OK)
            super = std::string(supertype.Type()) + "/*";
    }

    std::set<std::string> named;
    AppList exactApps(g_app_info_get_all_for_type(exact.c_str()));
    const int32 exactCount = AddApps(exactApps.get(), &named, apps);
    int32 superCount = 0;
    if (!super.empty()) {
        AppList superApps(g_app_info_get_all_for_type(super.c_str()));
        superCount = AddApps(superApps.get(), &named, apps);
    }
    // The counts let callers split "applications": the first be:sub entries came from the exact
    // type, the next be:super from the supertype.
    apps->AddInt32("be:sub", exactCount);
    apps->AddInt32("be:super", superCount);
    return B_OK;
}

status_t FindDesktopApp(const char* signature, entry_ref* app)
{
    if (signature == nullptr || app == nullptr || !IsDesktopAppSignature(signature))
        return B_BAD_VALUE;
    // The id is usually the signature's end; ids with characters a type cannot hold are
    // found by going through every application.
    const std::string id
        = std::string(signature + strlen(kDesktopAppSignaturePrefix)) + kDesktopSuffix;
    // The guessed id cannot undo the '_' replacements. So a hit is kept only when its own id maps
    // back to this signature, compared without case.
    GObjectPtr<GDesktopAppInfo> found(g_desktop_app_info_new(id.c_str()));
    if (found != nullptr
        && strcasecmp(SignatureOf(G_APP_INFO(found.get())).c_str(), signature) != 0)
        found.reset();
    if (found == nullptr) {
        AppList all(g_app_info_get_all());
        for (GList* item = all.get(); item != nullptr; item = item->next) {
            if (G_IS_DESKTOP_APP_INFO(item->data)
                && strcasecmp(SignatureOf(G_APP_INFO(item->data)).c_str(), signature) == 0) {
                // The list's owner unrefs every element when all leaves scope, so found takes its
                // own reference before the loop ends.
                found.reset(G_DESKTOP_APP_INFO(g_object_ref(item->data)));
                break;
            }
        }
    }
    if (found == nullptr)
        return B_ENTRY_NOT_FOUND;
    const char* file = g_desktop_app_info_get_filename(found.get());
    return file != nullptr ? get_ref_for_path(file, app) : B_ENTRY_NOT_FOUND;
}

std::string DesktopAppName(const char* signature)
{
    entry_ref app;
    if (!IsDesktopAppSignature(signature) || FindDesktopApp(signature, &app) != B_OK)
        return {};
    GObjectPtr<GDesktopAppInfo> info = OpenDesktopFile(&app);
    const char* name
        = info != nullptr ? g_app_info_get_display_name(G_APP_INFO(info.get())) : nullptr;
    return name != nullptr ? name : std::string();
}

bool IsDesktopApp(const entry_ref* app)
{
    return app != nullptr && OpenDesktopFile(app) != nullptr;
}

bool IsDesktopAppFile(const char* path)
{
    return OpenDesktopFile(path) != nullptr;
}

status_t LaunchDesktopApp(const entry_ref* app, const BMessage* message)
{
    if (app == nullptr)
        return B_BAD_VALUE;
    GObjectPtr<GDesktopAppInfo> info = OpenDesktopFile(app);
    if (info == nullptr)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;

    // The files go as file URIs; GIO turns them into the arguments the application's
    // command line asks for, without a shell.
    std::vector<OwnedText> uris;
    entry_ref ref;
    // The loop stops at the first index without a "refs" entry. A ref whose path or URI cannot be
    // made is skipped, not treated as a failure.
    for (int32 index = 0; message != nullptr && message->FindRef("refs", index, &ref) == B_OK;
         index++) {
        BPath path(&ref);
        if (path.InitCheck() != B_OK)
            continue;
        if (gchar* uri = g_filename_to_uri(path.Path(), nullptr, nullptr))
            uris.emplace_back(uri);
    }
    GList* list = nullptr;
    // Prepending from the back builds the list in the message's order. The list only borrows
    // strings owned by uris, so g_list_free releases its links and never the strings.
    for (auto it = uris.rbegin(); it != uris.rend(); ++it)
        list = g_list_prepend(list, it->get());
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_uris(G_APP_INFO(info.get()), list, nullptr, &error);
    g_list_free(list);
    // The error's details are dropped; only the returned flag decides the status.
    if (error != nullptr)
        g_error_free(error);
    return launched ? B_OK : B_LAUNCH_FAILED;
}

std::vector<std::string> DesktopAppIcons(const char* path)
{
    std::vector<std::string> icons;
    if (path == nullptr)
        return icons;
    GObjectPtr<GDesktopAppInfo> info = OpenDesktopFile(path);
    if (info == nullptr)
        return icons;
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()));
    if (icon == nullptr)
        return icons;
    // Themed icons give all their names in the order GIO returns them. A file icon gives one path.
    // Any other kind of GIcon yields an empty result.
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; names != nullptr && *names != nullptr; names++)
            icons.emplace_back(*names);
    } else if (G_IS_FILE_ICON(icon)) {
        OwnedText file(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (file != nullptr)
            icons.emplace_back(file.get());
    }
    return icons;
}

} // namespace kit_private
