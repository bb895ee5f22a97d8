// ResourceUtils: makes bitmaps from the pictures a program carries among its resources.
#pragma once

#include <Locker.h>
#include <SupportDefs.h>

class BBitmap;
class BResources;

// Reads from one resources object: the program's own (never deleted here) or another that
// it takes over and deletes. Every bitmap it returns belongs to the caller.
class ResourceUtils : public BLocker {
public:
    // Null means the program's own resources.
    explicit ResourceUtils(BResources* resources = nullptr);
    ~ResourceUtils() override;

    // A new bitmap from the archived picture of that type and name, or null when there
    // is no such resource or it does not make a usable bitmap.
    BBitmap* GetBitmapResource(uint32 type, const char* name);
    // The same, reporting why: B_OK with *bitmap set; -1 when the resource does not exist
    // or no bitmap object came into being; otherwise the error of reading the archived
    // message or the bitmap's own InitCheck(). *bitmap is null on every failure.
    status_t GetBitmapResource(uint32 type, const char* name, BBitmap** bitmap);

private:
    BResources* fResources;
};
