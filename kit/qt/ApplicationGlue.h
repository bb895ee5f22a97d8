// The GUI application object behind BApplication, without Qt types: making it, its
// arguments, its event loop, the application's pulse and the hidden pointer.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace kit_private {

// Makes the GUI application object from the program's own command line when there is none,
// sets argc to its argument count and returns true; returns false when one was there already.
// Either way the application stays when its last window closes.
bool CreateGuiApplication(int& argc);
// Deletes the application object that CreateGuiApplication made.
void DeleteGuiApplication();

// The program's arguments as the application object holds them, the program's name first.
std::vector<std::string> ApplicationArguments();

// Runs the GUI thread's event loop, unless quitting is already set, until ExitEventLoop is
// called with the loop that *loop names meanwhile (null outside it).
void RunEventLoop(void** loop, const bool* quitting);
void ExitEventLoop(void* loop);

// Calls tick every rate microseconds on the GUI thread; the first tick given is kept for
// later rates. StopApplicationPulse ends the ticks.
void StartApplicationPulse(bigtime_t rate, std::function<void()> tick);
void StopApplicationPulse();

// Hides the pointer over the whole application, or shows it again.
void SetPointerHidden(bool hidden);

} // namespace kit_private
