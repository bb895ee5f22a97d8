// Quillmere's entry: the application object opens the main window; its loop runs until the
// window is closed or the program is asked to quit.
#include <HApp.h>

#include <cstdio>

int main()
{
    // The trace of server records goes out in blocks, flushed by the window at each pulse
    // and when a query ends, also when standard output is a terminal.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    auto* app = new HApp;
    app->Run();
    delete app;
    return 0;
}
