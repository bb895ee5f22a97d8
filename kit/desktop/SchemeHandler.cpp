// The desktop's applications for a scheme, through GIO, which reads them from the
// desktop's lists of preferred applications (mimeapps.list) and the .desktop files' cache
// (mimeinfo.cache, written by update-desktop-database).

#include <SchemeHandler.h>

#include <Errors.h>

#include <gio/gio.h>

#include <memory>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

AppInfoPtr HandlerFor(const char* scheme)
{
    if (scheme == nullptr || *scheme == '\0')
        return nullptr;
    return AppInfoPtr(g_app_info_get_default_for_uri_scheme(scheme));
}

} // namespace

bool has_scheme_handler(const char* scheme)
{
    return HandlerFor(scheme) != nullptr;
}

status_t launch_scheme_handler(const char* address)
{
    if (address == nullptr)
        return B_BAD_VALUE;
    // An interned text, lowercase, that GLib keeps.
    const char* scheme = g_uri_peek_scheme(address);
    if (scheme == nullptr)
        return B_BAD_VALUE;
    AppInfoPtr handler = HandlerFor(scheme);
    if (handler == nullptr)
        return B_LAUNCH_FAILED_NO_PREFERRED_APP;

    // GIO puts the address into the application's command line as one argument.
    GList list = { const_cast<gchar*>(address), nullptr, nullptr };
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_uris(handler.get(), &list, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return launched ? B_OK : B_LAUNCH_FAILED;
}
