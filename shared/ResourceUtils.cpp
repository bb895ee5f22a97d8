/*
 * Loads a typed, named resource under the object's own lock, unflattens its bytes as an archived
 * BMessage and builds a BBitmap from that archive. The pointer form does the work and reports a
 * status; the one-argument form returns only the bitmap or null. The resources object chosen at
 * construction is used for every load. The destructor deletes it unless it is the kit's program
 * resources.
 */
#include "ResourceUtils.h"

#include <Bitmap.h>
#include <DataIO.h>
#include <Message.h>
#include <Resources.h>

#include <new>

ResourceUtils::ResourceUtils(BResources* resources)
    // The program's own resources are the application's (BApplication::AppResources
    // hands out the same object); they exist even before the application object does.
    : fResources(resources != nullptr ? resources : kit_program_resources())
{
}

ResourceUtils::~ResourceUtils()
{
    // Compared again here, so the shared program resources are never deleted.
    if (fResources != kit_program_resources())
        delete fResources;
}

BBitmap* ResourceUtils::GetBitmapResource(uint32 type, const char* name)
{
    BBitmap* bitmap = nullptr;
    return GetBitmapResource(type, name, &bitmap) == B_OK ? bitmap : nullptr;
}

status_t ResourceUtils::GetBitmapResource(uint32 type, const char* name, BBitmap** bitmap)
{
    if (bitmap == nullptr)
        return B_BAD_VALUE;
    *bitmap = nullptr;

    size_t size = 0;
    const void* data = nullptr;
    // If the lock cannot be taken, data stays null and the call returns B_ERROR.
    if (Lock()) {
        data = fResources->LoadResource(type, name, &size);
        Unlock();
    }
    if (data == nullptr)
        return B_ERROR;

    // The stream reads the loaded resource data in place.
    BMemoryIO stream(data, size);
    BMessage archive;
    status_t status = archive.Unflatten(&stream);
    if (status != B_OK)
        return status;

    // With nothrow, an allocation failure becomes B_ERROR instead of an exception.
    auto* made = new (std::nothrow) BBitmap(&archive);
    if (made == nullptr)
        return B_ERROR;
    status = made->InitCheck();
    if (status != B_OK) {
        delete made;
        return status;
    }
    *bitmap = made;
    return B_OK;
}
