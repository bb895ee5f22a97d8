// RectUtils: screen centring and the window frame attribute (type RECT, 16 bytes: left,
// top, right, bottom as 32-bit floats in the machine's byte order).

#include <RectUtils.h>

#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <Roster.h>
#include <Screen.h>
#include <TypeConstants.h>
#include <fs_attr.h>

namespace {

constexpr size_t kFrameSize = 4 * sizeof(float);
static_assert(sizeof(BRect) == kFrameSize, "a stored frame is four floats");

// The program's own file, opened without following links.
bool OpenAppFile(BFile* file, uint32 mode)
{
    if (be_app == nullptr)
        return false;
    app_info info;
    if (be_app->GetAppInfo(&info) != B_OK)
        return false;
    BEntry entry(&info.ref, false);
    return file->SetTo(&entry, mode) == B_OK;
}

} // namespace

BRect RectUtils::CenterRect(float width, float height)
{
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    BRect rect;
    rect.left = (screen.right - screen.left) * 0.5f - width * 0.5f;
    rect.top = (screen.bottom - screen.top) * 0.5f - height * 0.5f;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

bool RectUtils::LoadRectFromApp(const char* name, BRect* rect)
{
    if (name == nullptr || rect == nullptr)
        return false;
    BFile file;
    if (!OpenAppFile(&file, B_READ_ONLY))
        return false;
    attr_info info;
    if (file.GetAttrInfo(name, &info) != B_OK)
        return false;
    float edges[4];
    if (file.ReadAttr(name, B_RECT_TYPE, 0, edges, kFrameSize) != ssize_t(kFrameSize))
        return false;
    BRect stored(edges[0], edges[1], edges[2], edges[3]);
    // A frame saved while a monitor that is now gone was plugged in would open the
    // window where nobody can see it; the caller's default frame is better then.
    if (!IsOnSomeScreen(stored))
        return false;
    *rect = stored;
    return true;
}

void RectUtils::SaveRectToApp(const char* name, BRect rect)
{
    if (name == nullptr)
        return;
    // Opened for reading: attributes are written through any descriptor, and a program
    // installed for every user may not open its own file for writing at all. Where the file
    // will not take the attribute, the kit keeps it in the user's own store.
    BFile file;
    if (!OpenAppFile(&file, B_READ_ONLY))
        return;
    float edges[4] = { rect.left, rect.top, rect.right, rect.bottom };
    (void)file.WriteAttr(name, B_RECT_TYPE, 0, edges, kFrameSize);
}

bool RectUtils::IsOnSomeScreen(BRect frame)
{
    if (!frame.IsValid())
        return false;
    for (int32 id = 0;; id++) {
        BScreen screen(screen_id { id });
        if (!screen.IsValid())
            return false;
        if (frame.Intersects(screen.Frame()))
            return true;
    }
}
