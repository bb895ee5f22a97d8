/*
 * Builds the main window at the frame saved under "servwinrect" (or a default), and routes
 * messages: Connect requests become a fresh hand-off message for the client, while query and
 * new-tracker messages go to the main window through a messenger taken once at start-up.
 */
#include <HApp.h>

#include <ClientHandOff.h>
#include <HWindow.h>
#include <Messages.h>

#include <HAboutWindow.h>
#include <RectUtils.h>

#include <AppDefs.h>
#include <Message.h>

namespace {

constexpr const char* kSignature = "application/x-vnd.quenvale-quillmere";
constexpr BRect kDefaultFrame(40, 40, 500, 300);

} // namespace

HApp::HApp()
    : BApplication(kSignature)
{
    // An empty rectangle (right below left) that stays so only until it is either loaded or
    // replaced by the default.
    BRect frame(0, 0, -1, -1);
    if (!RectUtils().LoadRectFromApp("servwinrect", &frame))
        frame = kDefaultFrame;
    fWindow = new HWindow(frame, "Tracker");
    // Taken before Show, so PassOn reaches the window by messenger rather than by the pointer,
    // which dangles once the window quits.
    fWindowMessenger = BMessenger(nullptr, fWindow);
    fWindow->Show();
}

HApp::~HApp() = default;

void HApp::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgConnectRequest:
        HandOff(message);
        break;
    case kMsgServerRecord:
    case kMsgQueryStatus:
    case kMsgQueryEnded:
    case kMsgNewTracker:
        PassOn(message);
        break;
    default:
        BApplication::MessageReceived(message);
        break;
    }
}

void HApp::AboutRequested()
{
    (new HAboutWindow("Quillmere", "Aug 28 2000", "Written by the Quenvale team."))->Show();
}

void HApp::HandOff(BMessage* request)
{
    BMessage handOff(B_REFS_RECEIVED);
    // A string the request lacks is written as empty, so the hand-off message always carries all
    // four fields.
    const char* address = request->FindString("address");
    const char* password = request->FindString("password");
    const char* login = request->FindString("login");
    handOff.AddString("address", address != nullptr ? address : "");
    // A request with no port gives 0 here.
    handOff.AddInt16("port", request->FindInt16("port"));
    handOff.AddString("password", password != nullptr ? password : "");
    handOff.AddString("login", login != nullptr ? login : "");
    // The hand-off message lives on this stack frame; LaunchHandOff only reads it.
    LaunchHandOff(&handOff);
}

void HApp::PassOn(BMessage* message)
{
    // Queries may still post while the window quits; a message for a window that has gone
    // is dropped.
    fWindowMessenger.SendMessage(message);
}
