// BApplication: the program's main looper and the owner of the Qt application object. There
// is one per program, reachable as be_app. Run() drives every looper's queue until Quit().
#pragma once

#include <Looper.h>
#include <Messenger.h>

#include <string>

class BResources;
class BWindow;
struct app_info;

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    ~BApplication() override;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    // Asks every window, front to back; agrees only when each window agreed and quit.
    bool QuitRequested() override;
    // Ends Run(). Unlike other loopers the application object is not deleted: the program
    // that created it deletes it.
    void Quit() override;
    // Runs the event loop until Quit(); returns the GUI thread's id.
    thread_id Run() override;

    virtual void ReadyToRun();
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void RefsReceived(BMessage* message);
    virtual void AboutRequested();
    virtual void Pulse();
    virtual void AppActivated(bool active);

    status_t InitCheck() const { return fInitStatus; }
    bool IsLaunching() const { return !fReadyToRunDone; }
    const char* Signature() const { return fSignature.c_str(); }

    void SetPulseRate(bigtime_t rate);

    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

    // Fills info from the program's own executable and signature.
    status_t GetAppInfo(app_info* info) const;
    // The resources compiled into the program; never null, owned by the kit.
    static BResources* AppResources();

    void ShowCursor();
    void HideCursor();
    bool IsCursorHidden() const { return fCursorHidden; }

private:
    void Init(const char* signature, status_t* error);

    std::string fSignature;
    status_t fInitStatus = B_NO_INIT;
    bool fReadyToRunDone = false;
    bool fCursorHidden = false;
    bool fQuitting = false;
    bool fOwnsQtApplication = false;
    bool fPulsePending = false;
    bigtime_t fPulseRate = 0;
    int fArgc = 0;
    int32 fPulseTimer = -1;
    void* fEventLoop = nullptr;
};

// The program's application object; null before it is built and after it is deleted.
extern BApplication* be_app;
// A messenger to be_app, valid while it exists.
extern BMessenger be_app_messenger;
