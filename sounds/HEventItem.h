// HEventItem: one row of the event list, standing for one sound event of the registry: a
// picture, the event's name and the leaf name of its sound file. The list owns the row; the
// row owns its cells. Building a row only shows the event as the registry holds it; the
// registry is written only by SetPath and Remove, which the user's commands call.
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
    ~HEventItem() override;

    // Assigns the file at path to the event and stores that in the registry at once; null,
    // "" or a path that is not usable leaves the event in the registry without a file. When
    // the registry refuses, the user is shown the "Error" alert and the row keeps its old
    // path and cell: B_OK exactly when the row now shows what the registry holds. The
    // caller redraws the row.
    status_t SetPath(const char* path);
    // The sound file's full path, or "" when the event has none; never null.
    const char* Path() const { return fPath.String(); }
    const char* Name() const { return fName.String(); }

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
};
