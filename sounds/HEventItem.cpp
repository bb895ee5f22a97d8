/*
 * Builds list rows and carries out their writes. The constructors only fill the picture, name and
 * sound cells. SetPath pushes a new file into Chimeleaf's theme for desktop events, then into the
 * media-file registry, and updates the cell only after both accept. ShowPath is the one place that
 * keeps fPath and the sound cell in step, and IsUsablePath decides what counts as no file.
 */
#include "HEventItem.h"

#include "DesktopEvents.h"

#include <ResourceUtils.h>

#include <Alert.h>
#include <Bitmap.h>
#include <Entry.h>
#include <Errors.h>
#include <MediaDefs.h>
#include <MediaFiles.h>
#include <Path.h>
#include <TypeConstants.h>

namespace {

constexpr float kRowHeight = 20;
constexpr const char* kPictureName = "Sound Bitmap";
constexpr const char* kNoSound = "<none>";

// The registry's refusals all read the same to the user.
void ShowError()
{
    auto* alert = new BAlert("", "Error", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
}

} // namespace

HEventItem::HEventItem(const char* name, const char* path)
    : CLVEasyItem(0, false, false, kRowHeight)
    , fName(name != nullptr ? name : "")
{
    ResourceUtils utils;
    // A missing picture resource leaves the picture cell empty; the row is still built.
    if (BBitmap* picture = utils.GetBitmapResource(B_BITMAP_RESOURCE_TYPE, kPictureName)) {
        SetColumnContent(kPictureColumn, picture, 0, true, false);
        delete picture;
    }
    SetColumnContent(kNameColumn, fName.String(), false, false);
    // A path that BPath rejects is shown and kept as "" (none); a usable one is stored as BPath
    // normalises it.
    ShowPath(IsUsablePath(path) ? BPath(path).Path() : "");
}

HEventItem::HEventItem(const char* name, const char* path, const char* eventId, bool inRegistry)
    : HEventItem(name, path)
{
    // The delegated constructor has already filled the cells; this only marks the row as a desktop
    // event. The first constructor leaves fInRegistry at its default of true.
    fEventId = eventId != nullptr ? eventId : "";
    fInRegistry = inRegistry;
}

HEventItem::~HEventItem() = default;

void HEventItem::AttachDesktopEvent(const char* eventId, const char* path)
{
    fEventId = eventId != nullptr ? eventId : "";
    // Only a row without a file takes the desktop's file, so an existing registry assignment stays
    // the one shown.
    if (fPath.Length() == 0 && IsUsablePath(path))
        ShowPath(BPath(path).Path());
}

status_t HEventItem::SetPath(const char* path)
{
    status_t status = B_OK;
    BString shown;
    if (IsUsablePath(path))
        shown = BPath(path).Path();
    // The desktop's theme first: a file it cannot play leaves the registry as it was too.
    if (fEventId.Length() > 0)
        status = ChimeleafTheme().Assign(fEventId.String(), shown.String());
    // For example, a desktop-only row (fInRegistry false) stops after the theme, and a
    // registry-only row (empty fEventId) skips the theme.
    if (status == B_OK && fInRegistry)
        status = shown.Length() > 0 ? StoreInRegistry(shown.String()) : ClearInRegistry();
    // On any refusal ShowPath is not reached, so fPath and the cell keep the old file.
    if (status != B_OK) {
        ShowError();
        return status;
    }
    ShowPath(shown.String());
    return B_OK;
}

status_t HEventItem::Remove()
{
    BMediaFiles files;
    status_t status = files.RemoveItem(BMediaFiles::B_SOUNDS, fName.String());
    return status == B_NAME_NOT_FOUND ? B_OK : status;
}

bool HEventItem::IsUsablePath(const char* path)
{
    return BPath(path).InitCheck() == B_OK;
}

void HEventItem::ShowPath(const char* path)
{
    fPath = path;
    if (fPath.Length() == 0) {
        SetColumnContent(kSoundColumn, kNoSound, false, false);
        return;
    }
    // Only the leaf name is shown; the full path stays in fPath for Path() and for the window's
    // menu.
    SetColumnContent(kSoundColumn, BPath(path).Leaf(), false, false);
}

status_t HEventItem::ClearInRegistry()
{
    // The registry offers no way to drop an event's file: the event goes and comes back
    // without one.
    BMediaFiles files;
    status_t status = files.RemoveItem(BMediaFiles::B_SOUNDS, fName.String());
    if (status != B_OK && status != B_NAME_NOT_FOUND)
        return status;
    // Records whether an entry was really dropped; only then can the old file be worth putting
    // back.
    const bool removed = status == B_OK;
    // Re-adds the event by name, with no file.
    status = add_system_beep_event(fName.String(), 0);
    if (status != B_OK && removed && fPath.Length() > 0) {
        // Put the old assignment back rather than lose the event, so the row still tells
        // the truth.
        entry_ref ref;
        // The status returned is still the failed add, so SetPath reports the error and keeps the
        // old path.
        get_ref_for_path(fPath.String(), &ref);
        files.SetRefFor(BMediaFiles::B_SOUNDS, fName.String(), ref);
    }
    return status;
}

status_t HEventItem::StoreInRegistry(const char* path)
{
    entry_ref ref;
    // A path with no entry fails here, before the registry is touched.
    status_t status = get_ref_for_path(path, &ref);
    if (status != B_OK)
        return status;
    BMediaFiles files;
    return files.SetRefFor(BMediaFiles::B_SOUNDS, fName.String(), ref);
}
