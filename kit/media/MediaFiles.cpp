// BMediaFiles and add_system_beep_event over the registry file (MediaRegistry.cpp).
#include <MediaDefs.h>
#include <MediaFiles.h>

#include "MediaRegistry.h"

#include <Alert.h>
#include <Application.h>
#include <Errors.h>
#include <Path.h>

#include <algorithm>
#include <atomic>

using BPrivate::MediaEntry;
using BPrivate::MediaRegistry;

// Type name of the system sound events, the type add_system_beep_event registers under.
const char BMediaFiles::B_SOUNDS[] = "Sounds";

namespace {

// First entry with exactly this type and name; entries.end() when there is none.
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
    const std::string full = MediaRegistry::FullPath(path);
    // An empty full path leaves the ref unset; a failed lookup resets it so the caller gets an
    // unset ref whatever get_ref_for_path left in it.
    if (!full.empty() && get_ref_for_path(full.c_str(), ref) != B_OK)
        *ref = entry_ref();
}

// The user is told in a program that shows windows; elsewhere the status has to do.
void Tell(const std::string& text, alert_type type)
{
    // Without a BApplication nothing is shown; the alert is made with new because Go() without an
    // invoker runs it modally and deletes it.
    if (be_app == nullptr)
        return;
    (new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type))->Go();
}

// A registry in which nothing could be read has been moved aside: said once, when it
// happens, since every assignment it held is now only in the moved file.
void TellSetAside(const MediaRegistry::Note& note)
{
    // Empty when nothing was moved aside during this access.
    if (note.movedTo.empty())
        return;
    Tell("The sound events could not be read. Their file was moved to \"" + note.movedTo
            + "\" and a new one was started with the system events.",
        B_WARNING_ALERT);
}

// Why the registry cannot be read, in words.
const char* Reason(status_t status)
{
    switch (status) {
    case B_PERMISSION_DENIED:
        return "permission denied";
    case B_LINK_LIMIT:
        return "its symbolic links form a loop";
    case B_BAD_DATA:
        return "nothing in it can be read, and it cannot be moved aside";
    case B_NOT_A_DIRECTORY:
        return "a file stands where its folder should be";
    case B_IS_A_DIRECTORY:
        return "it is a folder";
    case B_IO_ERROR:
        return "an input/output error";
    default:
        return "it cannot be opened";
    }
}

// The list of events could not be read: said once until it can be read again, so a
// program that reads it over and over does not repeat itself.
std::atomic<bool> sToldUnreadable { false };

void TellUnreadable(status_t status)
{
    // B_OK re-arms the message, so the next failure is told again.
    if (status == B_OK) {
        sToldUnreadable = false;
        return;
    }
    // exchange sets the flag and returns the old value, so of several failures in a row only the
    // first shows an alert.
    if (sToldUnreadable.exchange(true))
        return;
    Tell("The sound events cannot be read from \"" + MediaRegistry::FilePath()
            + "\": " + Reason(status) + ".",
        B_STOP_ALERT);
}

} // namespace

BMediaFiles::BMediaFiles() = default;

BMediaFiles::~BMediaFiles() = default;

status_t BMediaFiles::RewindRefs(const char* type)
{
    // The walk is reset before any check, so after a failed rewind GetNextRef gives B_NO_INIT.
    fWalk.clear();
    fWalkIndex = 0;
    fWalking = false;
    if (type == nullptr || type[0] == '\0')
        return B_BAD_VALUE;
    std::vector<MediaEntry> entries;
    MediaRegistry::Note note;
    // No change callback is passed, so this only reads the registry into entries.
    status_t status = MediaRegistry::Access(nullptr, &entries, &note);
    TellSetAside(note);
    TellUnreadable(status);
    if (status != B_OK)
        return status;
    // Names and paths are moved out of the local copy, which is dropped afterwards.
    for (MediaEntry& entry : entries) {
        if (entry.type == type)
            fWalk.emplace_back(std::move(entry.name), std::move(entry.path));
    }
    fWalking = true;
    return B_OK;
}

status_t BMediaFiles::GetNextRef(BString* name, entry_ref* ref)
{
    // B_NO_INIT until a rewind succeeds, B_BAD_INDEX once every entry has been returned.
    if (!fWalking)
        return B_NO_INIT;
    if (fWalkIndex >= fWalk.size())
        return B_BAD_INDEX;
    // The index advances even when both outputs are null, so such a call skips an entry.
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
    MediaRegistry::Note note;
    // Unlike RewindRefs, this does not tell the user about an unreadable registry.
    status_t status = MediaRegistry::Access(nullptr, &entries, &note);
    TellSetAside(note);
    if (status != B_OK)
        return status;
    auto found = Find(entries, type, item);
    if (found == entries.end())
        return B_NAME_NOT_FOUND;
    // A found item with no stored path still gives B_OK, with an unset ref.
    RefForStoredPath(found->path, ref);
    return B_OK;
}

status_t BMediaFiles::SetRefFor(const char* type, const char* item, const entry_ref& ref)
{
    if (type == nullptr || type[0] == '\0' || item == nullptr)
        return B_BAD_VALUE;
    // The ref must resolve to a path; that path string is what gets stored.
    BPath path(&ref);
    if (path.InitCheck() != B_OK)
        return B_ENTRY_NOT_FOUND;
    std::string file = path.Path();
    MediaRegistry::Note note;
    status_t status = MediaRegistry::Access(
        [&](std::vector<MediaEntry>& entries) {
            // The callback returns true when it added or changed an entry and false when item
            // already has this file, so an unchanged list is reported as no change.
            auto found = Find(entries, type, item);
            if (found == entries.end())
                entries.push_back(MediaEntry { type, item, file });
            else if (found->path != file)
                found->path = file;
            else
                return false;
            return true;
        },
        nullptr, &note);
    TellSetAside(note);
    return status;
}

status_t BMediaFiles::RemoveItem(const char* type, const char* item)
{
    if (type == nullptr || type[0] == '\0' || item == nullptr)
        return B_BAD_VALUE;
    // Set inside the callback, so a missing item is told apart from a failed access.
    bool removed = false;
    MediaRegistry::Note note;
    status_t status = MediaRegistry::Access(
        [&](std::vector<MediaEntry>& entries) {
            auto found = Find(entries, type, item);
            if (found == entries.end())
                return false;
            entries.erase(found);
            removed = true;
            return true;
        },
        nullptr, &note);
    TellSetAside(note);
    if (status != B_OK)
        return status;
    return removed ? B_OK : B_NAME_NOT_FOUND;
}

status_t add_system_beep_event(const char* name, uint32 /*flags*/)
{
    // An empty name is accepted; only null is rejected.
    if (name == nullptr)
        return B_BAD_VALUE;
    MediaRegistry::Note note;
    status_t status = MediaRegistry::Access(
        [&](std::vector<MediaEntry>& entries) {
            // An existing event is left alone, keeping its file, and reported as no change.
            if (Find(entries, BMediaFiles::B_SOUNDS, name) != entries.end())
                return false;
            // A new event has an empty path, so GetRefFor gives B_OK with an unset ref for it.
            entries.push_back(MediaEntry { BMediaFiles::B_SOUNDS, name, std::string() });
            return true;
        },
        nullptr, &note);
    TellSetAside(note);
    return status;
}
