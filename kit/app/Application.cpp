// BApplication: the main looper; owns the GUI application object when it made it.

#include <Application.h>

#include <Entry.h>
#include <KitWait.h>
#include <Message.h>
#include <Resources.h>
#include <Roster.h>
#include <Window.h>

#include "Accessibility.h"
#include "ApplicationGlue.h"
#include "LooperPrivate.h"
#include "Registrar.h"
#include "WindowGlue.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kit_private;

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application")
{
    Init(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application")
{
    Init(signature, error);
}

void BApplication::Init(const char* signature, status_t* error)
{
    kit_private::SetApplicationQuitting(false);
    fSignature = signature != nullptr ? signature : "";
    if (kit_private::CreateGuiApplication(fArgc))
        fOwnsQtApplication = true;
    OpenDispatcher();
    GuiThread();
    kit_private::InstallAccessibility();

    fInitStatus = B_OK;
    if (strncasecmp(fSignature.c_str(), "application/", 12) != 0)
        fInitStatus = B_BAD_VALUE;
    else if (be_app != nullptr)
        fInitStatus = B_ALREADY_RUNNING;
    if (be_app == nullptr) {
        be_app = this;
        be_app_messenger = BMessenger(nullptr, this);
    }
    if (error != nullptr)
        *error = fInitStatus;
    // Other programs find this one through the registrar; a second copy of a program that
    // launches once hands its start over and ends inside this call.
    if (be_app == this && fInitStatus == B_OK)
        RegistrarStart(fSignature.c_str());
}

namespace {

// Closes every open alert as if its escape button were pressed.
void DismissAlerts()
{
    for (BWindow* window : kit_private::AllWindows()) {
        if (!kit_private::WindowExists(window) || !kit_private::DismissForQuit(window))
            continue;
        window->Lock();
        auto dismiss = kit_private::DismissForQuit(window);
        dismiss();
        if (kit_private::WindowExists(window))
            window->Unlock();
    }
}

} // namespace

BApplication::~BApplication()
{
    if (be_app == this)
        RegistrarStop();
    // Windows still open go with the application, as they would with its team; alerts
    // first answer the threads that wait in them.
    kit_private::SetApplicationQuitting(true);
    DismissAlerts();
    while (CountWindows() > 0) {
        BWindow* window = WindowAt(CountWindows() - 1);
        window->Lock();
        window->Quit();
    }
    kit_private::StopApplicationPulse();
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
    StopRunning(*Queue());
    if (fOwnsQtApplication) {
        // Loopers must not outlive the queues' dispatcher, which dies with the Qt object.
        // Workers still waiting for the GUI thread are served before it goes, and those
        // that come later run their work themselves once it has gone.
        DropQueued(*Queue());
        KitLockAcquire();
        CloseDispatcher();
        kit_private::DeleteGuiApplication();
        KitLockRelease();
    }
}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_READY_TO_RUN:
        if (!fReadyToRunDone) {
            fReadyToRunDone = true;
            ReadyToRun();
        }
        break;
    case B_ARGV_RECEIVED: {
        int32 argc = 0;
        if (message->FindInt32("argc", &argc) != B_OK)
            break;
        std::vector<char*> argv;
        for (int32 index = 0; index < argc; index++) {
            const char* argument = nullptr;
            if (message->FindString("argv", index, &argument) != B_OK)
                break;
            argv.push_back(const_cast<char*>(argument));
        }
        argv.push_back(nullptr);
        ArgvReceived(static_cast<int32>(argv.size() - 1), argv.data());
        break;
    }
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_PULSE:
        fPulsePending = false;
        Pulse();
        break;
    case B_APP_ACTIVATED: {
        bool active = false;
        message->FindBool("active", &active);
        AppActivated(active);
        break;
    }
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

bool BApplication::QuitRequested()
{
    // Alerts are not asked: they close as the application quits, and from here on new ones
    // are answered at once, so that a window's destructor that waits for a worker never
    // waits for a user answering that worker's alert.
    kit_private::SetApplicationQuitting(true);
    DismissAlerts();
    // Each running window is asked in turn; the first that refuses stops the quit. A window
    // that has not run yet belongs to the thread still building it, which the quit must not
    // pull it from; it goes with the application.
    std::vector<BWindow*> windows = kit_private::AllWindows();
    for (BWindow* window : windows) {
        if (!kit_private::WindowExists(window) || kit_private::DismissForQuit(window)
            || window->Thread() < 0)
            continue;
        window->Lock();
        if (!window->QuitRequested()) {
            window->Unlock();
            kit_private::SetApplicationQuitting(false);
            return false;
        }
        window->Quit();
    }
    return true;
}

void BApplication::Quit()
{
    if (!kit_is_gui_thread()) {
        // The GUI thread ends the application's loop; this thread does not wait for it.
        kit_private::PostGuiWork([] {
            if (be_app != nullptr)
                be_app->Quit();
        });
        return;
    }
    fQuitting = true;
    // Open alerts close as if their escape button were pressed, and later ones are answered
    // so at once, so that no thread waits for a user who has left.
    kit_private::SetApplicationQuitting(true);
    DismissAlerts();
    if (fEventLoop != nullptr)
        kit_private::ExitEventLoop(fEventLoop);
}

thread_id BApplication::Run()
{
    BMessage argvMessage(B_ARGV_RECEIVED);
    std::vector<std::string> arguments = kit_private::ApplicationArguments();
    if (arguments.size() > 1) {
        argvMessage.AddInt32("argc", static_cast<int32>(arguments.size()));
        for (const std::string& argument : arguments)
            argvMessage.AddString("argv", argument.c_str());
        PostMessage(&argvMessage);
    }
    PostMessage(B_READY_TO_RUN);
    kit_private::SetApplicationQuitting(false);
    BLooper::Run();

    kit_private::RunEventLoop(&fEventLoop, &fQuitting);
    fQuitting = false;
    // The application handles nothing more; messages posted now wait in its queue (and
    // senders are not held back for room) until it runs again or goes.
    StopRunning(*Queue());
    return GuiThread();
}

void BApplication::ReadyToRun()
{
}

void BApplication::ArgvReceived(int32, char**)
{
}

void BApplication::RefsReceived(BMessage*)
{
}

void BApplication::AboutRequested()
{
}

void BApplication::Pulse()
{
}

void BApplication::AppActivated(bool)
{
}

void BApplication::SetPulseRate(bigtime_t rate)
{
    fPulseRate = rate;
    if (rate <= 0) {
        kit_private::StopApplicationPulse();
        return;
    }
    // One pulse at a time, behind whatever is queued: a busy application gets its pulses at
    // their rate, without piling them up.
    kit_private::StartApplicationPulse(rate, [this] {
        if (fPulsePending)
            return;
        fPulsePending = PostMessage(B_PULSE) == B_OK;
    });
}

int32 BApplication::CountWindows() const
{
    return static_cast<int32>(kit_private::AllWindows().size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
    std::vector<BWindow*> windows = kit_private::AllWindows();
    if (index < 0 || index >= static_cast<int32>(windows.size()))
        return nullptr;
    return windows[static_cast<size_t>(index)];
}

status_t BApplication::GetAppInfo(app_info* info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length < 0)
        return B_ERROR;
    path[length] = '\0';
    info->thread = GuiThread();
    info->team = static_cast<team_id>(getpid());
    info->port = Queue()->token;
    info->flags = DeclaredLaunchFlags();
    strncpy(info->signature, fSignature.c_str(), sizeof(info->signature) - 1);
    info->signature[sizeof(info->signature) - 1] = '\0';
    return get_ref_for_path(path, &info->ref);
}

BResources* BApplication::AppResources()
{
    return kit_program_resources();
}

void BApplication::ShowCursor()
{
    if (fCursorHidden)
        kit_private::SetPointerHidden(false);
    fCursorHidden = false;
}

void BApplication::HideCursor()
{
    if (!fCursorHidden)
        kit_private::SetPointerHidden(true);
    fCursorHidden = true;
}
