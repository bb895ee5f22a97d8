// AppUtils: the program's folder from its app_info.

#include <AppUtils.h>

#include <Application.h>
#include <Entry.h>
#include <Roster.h>

BPath AppUtils::GetAppDirPath(BApplication* app)
{
    if (app == nullptr)
        app = be_app;
    BPath path;
    if (app == nullptr)
        return path;
    app_info info;
    if (app->GetAppInfo(&info) != B_OK)
        return path;
    // The program's own entry, not what a link to it points at: the data folders live
    // beside the file the user started.
    BEntry entry(&info.ref, false);
    BPath file;
    if (entry.GetPath(&file) != B_OK)
        return path;
    file.GetParent(&path);
    return path;
}
