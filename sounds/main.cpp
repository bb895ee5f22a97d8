// Chimeleaf's entry: the application runs until its window closes.

#include "HApp.h"

int main()
{
    auto* app = new HApp();
    app->Run();
    delete app;
    return 0;
}
