// Quillmere's entry: the application object opens the main window; its loop runs until the
// window is closed or the program is asked to quit.
#include <HApp.h>

int main()
{
    auto* app = new HApp;
    app->Run();
    delete app;
    return 0;
}
