// BMediaFiles and add_system_beep_event over the registry file (MediaRegistry.cpp).
#include <MediaDefs.h>
#include <MediaFiles.h>

#include "MediaRegistry.h"

#include <Errors.h>
#include <Path.h>

#include <algorithm>

using BPrivate::MediaEntry;
using BPrivate::MediaRegistry;

const char BMediaFiles::B_SOUNDS[] = "Sounds";

namespace {

std::vector<MediaEntry>::iterator Find(
    std::vector<MediaEntry>& entries, const char* type, const char* item)
{
    return std::find_if(entries.begin(), entries.end(),
        [&](const MediaEntry& entry) { return entry.type == type && entry.name == item; });
}

// The ref for a stored path: unset when there is no path or its folder cannot be reached.
void RefForStoredPath(const std::string& path, entry_ref* ref)
{
    *ref = entry_ref();
    if (!path.empty() && get_ref_for_path(path.c_str(), ref) != B_OK)
        *ref = entry_ref();
}

} // namespace

BMediaFiles::BMediaFiles() = default;

BMediaFiles::~BMediaFiles() = default;

status_t BMediaFiles::RewindRefs(const char* type)
{
    fWalk.clear();
    fWalkIndex = 0;
    fWalking = false;
    if (type == nullptr || type[0] == '\0')
        return B_BAD_VALUE;
    std::vector<MediaEntry> entries;
    status_t status = MediaRegistry::Access(nullptr, &entries);
    if (status != B_OK)
        return status;
    for (MediaEntry& entry : entries) {
        if (entry.type == type)
            fWalk.emplace_back(std::move(entry.name), std::move(entry.path));
    }
    fWalking = true;
    return B_OK;
}

status_t BMediaFiles::GetNextRef(BString* name, entry_ref* ref)
{
    if (!fWalking)
        return B_NO_INIT;
    if (fWalkIndex >= fWalk.size())
        return B_BAD_INDEX;
    const auto& [item, path] = fWalk[fWalkIndex++];
    if (name != nullptr)
        name->SetTo(item.c_str(), static_cast<int32>(item.size()));
    if (ref != nullptr)
        RefForStoredPath(path, ref);
    return B_OK;
}

status_t BMediaFiles::GetRefFor(const char* type, const char* item, entry_ref* ref)
{
    if (type == nullptr || type[0] == '\0' || item == nullptr || ref == nullptr)
        return B_BAD_VALUE;
    std::vector<MediaEntry> entries;
    status_t status = MediaRegistry::Access(nullptr, &entries);
    if (status != B_OK)
        return status;
    auto found = Find(entries, type, item);
    if (found == entries.end())
        return B_NAME_NOT_FOUND;
    RefForStoredPath(found->path, ref);
    return B_OK;
}

status_t BMediaFiles::SetRefFor(const char* type, const char* item, const entry_ref& ref)
{
    if (type == nullptr || type[0] == '\0' || item == nullptr)
        return B_BAD_VALUE;
    BPath path(&ref);
    if (path.InitCheck() != B_OK)
        return B_ENTRY_NOT_FOUND;
    std::string file = path.Path();
    return MediaRegistry::Access([&](std::vector<MediaEntry>& entries) {
        auto found = Find(entries, type, item);
        if (found == entries.end())
            entries.push_back(MediaEntry { type, item, file });
        else if (found->path != file)
            found->path = file;
        else
            return false;
        return true;
    });
}

status_t BMediaFiles::RemoveItem(const char* type, const char* item)
{
    if (type == nullptr || type[0] == '\0' || item == nullptr)
        return B_BAD_VALUE;
    bool removed = false;
    status_t status = MediaRegistry::Access([&](std::vector<MediaEntry>& entries) {
        auto found = Find(entries, type, item);
        if (found == entries.end())
            return false;
        entries.erase(found);
        removed = true;
        return true;
    });
    if (status != B_OK)
        return status;
    return removed ? B_OK : B_NAME_NOT_FOUND;
}

status_t add_system_beep_event(const char* name, uint32 /*flags*/)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    return MediaRegistry::Access([&](std::vector<MediaEntry>& entries) {
        if (Find(entries, BMediaFiles::B_SOUNDS, name) != entries.end())
            return false;
        entries.push_back(MediaEntry { BMediaFiles::B_SOUNDS, name, std::string() });
        return true;
    });
}
