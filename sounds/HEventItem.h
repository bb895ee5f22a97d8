// HEventItem: one row of the event list, standing for one sound event of the registry, of
// the desktop's sound theme, or of both: a picture, the event's name and the leaf name of its
// sound file. The list owns the row; the row owns its cells. Building a row only shows the
// event as it is; the registry and the desktop's theme are written only by SetPath and
// Remove, which the user's commands call.
#pragma once

#include <CLVEasyItem.h>
#include <String.h>
#include <SupportDefs.h>

class HEventItem final : public CLVEasyItem {
public:
    // The list's columns.
    enum {
        kPictureColumn = 0,
        kNameColumn = 1,
        kSoundColumn = 2,
    };

    // name is the registry's name for the event; path is its sound file, null or "" for
    // none. Nothing is written to the registry.
    HEventItem(const char* name, const char* path);
    // A desktop event: eventId is its id in the desktop's sound theme; inRegistry tells
    // whether name is also a registry event, so that assignments reach both.
    HEventItem(const char* name, const char* path, const char* eventId, bool inRegistry);
    ~HEventItem() override;

    // Assigns the file at path to the event and stores that in the registry at once; null,
    // "" or a path that is not usable leaves the event in the registry without a file. A
    // desktop event is written to Chimeleaf's sound theme first (no file: the event is
    // disabled there). When the theme or the registry refuses, the user is shown the
    // "Error" alert and the row keeps its old path and cell: B_OK exactly when the row now
    // shows what was stored. The caller redraws the row.
    status_t SetPath(const char* path);
    // The sound file's full path, or "" when the event has none; never null.
    const char* Path() const { return fPath.String(); }
    const char* Name() const { return fName.String(); }
    // The desktop event id, or "" for an event of the registry only.
    const char* EventId() const { return fEventId.String(); }
    bool InRegistry() const { return fInRegistry; }
    // Makes a registry row stand for the desktop event too; a row without a file shows the
    // file the desktop plays for it (path, "" for none).
    void AttachDesktopEvent(const char* eventId, const char* path);

    // Deletes the event from the registry; the row itself stays as it is. B_OK when the
    // registry no longer holds the event (also when it was already gone).
    status_t Remove();

    // Whether path can name a sound file: the rows and the window agree on what "<none>"
    // means through here.
    static bool IsUsablePath(const char* path);

private:
    // Shows path (a usable one, or "" for none) in the sound cell and keeps it.
    void ShowPath(const char* path);
    // Leaves the event in the registry without a file.
    status_t ClearInRegistry();
    status_t StoreInRegistry(const char* path);

    BString fName;
    BString fPath;
    BString fEventId;
    bool fInRegistry = true;
};
