// The desktop's applications, as the kit shows them to programs: each desktop application
// (a .desktop file) gets a stable signature made from its desktop file id, its file stands
// for the application, and launching it hands it files as the desktop does. Not part of the
// kit's API; the roster and BMimeType use it.
#pragma once

#include <Entry.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;

namespace kit_private {

// "application/x-vnd.desktop-" and the desktop file id without ".desktop".
constexpr char kDesktopAppSignaturePrefix[] = "application/x-vnd.desktop-";

// The signature for a desktop file id ("org.example.Player.desktop"); empty when the id
// cannot make one.
std::string DesktopAppSignature(const char* desktopId);
bool IsDesktopAppSignature(const char* signature);

// Fills apps with one "applications" string per desktop application that opens type,
// those for the type itself first, then those for its supertype only, with their counts in
// "be:sub" and "be:super".
status_t GetDesktopAppsForType(const char* type, BMessage* apps);

// The .desktop file of the application with that signature.
status_t FindDesktopApp(const char* signature, entry_ref* app);

// The name the desktop shows for the application with that signature ("Text Editor");
// empty when it knows none.
std::string DesktopAppName(const char* signature);

// True when app (or the file at path) is a desktop application's .desktop file.
bool IsDesktopApp(const entry_ref* app);
bool IsDesktopAppFile(const char* path);

// Starts the desktop application app with the files in message's "refs" (message may be
// null). B_LAUNCH_FAILED when the desktop cannot start it.
status_t LaunchDesktopApp(const entry_ref* app, const BMessage* message);

// The desktop application's icon at path: theme icon names and icon file paths (absolute),
// best first; empty when it names none.
std::vector<std::string> DesktopAppIcons(const char* path);

} // namespace kit_private
