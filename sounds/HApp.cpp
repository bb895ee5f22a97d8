// HApp: the application object and the About window's texts.

#include "HApp.h"

#include "HWindow.h"

#include <HAboutWindow.h>
#include <RectUtils.h>

namespace {

constexpr char kSignature[] = "application/x-vnd.quenvale.chimeleaf";
// HWindow saves the frame under the same attribute name, so the two names must match.
constexpr char kFrameAttribute[] = "window_rect";

// The About window's configuration texts.
constexpr char kBuiltDate[] = "Sep 21 2000";
constexpr char kCredit[] = "Written by Arvid Kestrel in Lindholm.";
constexpr char kHomePage[] = "http://www.quenvale.example/chimeleaf/";
constexpr char kMail[] = "E-Mail: arvid@quenvale.example";

} // namespace

HApp::HApp()
    : BApplication(kSignature)
{
    // A default frame of 400 by 350, passed in for LoadRectFromApp to replace with the stored one.
    BRect frame(50, 50, 450, 400);
    RectUtils().LoadRectFromApp(kFrameAttribute, &frame);
    // The window is not kept here; its QuitRequested is what asks the application to quit.
    auto* window = new HWindow(frame, "Chimeleaf");
    window->Show();
}

HApp::~HApp() = default;

void HApp::AboutRequested()
{
    auto* about = new HAboutWindow("Chimeleaf", kBuiltDate, kCredit, kHomePage, kMail);
    about->Show();
}
