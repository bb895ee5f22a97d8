// AppUtils: finds the folder that holds the running program's file. Holds no state.
#pragma once

#include <Path.h>

class BApplication;

class AppUtils {
public:
    AppUtils() = default;

    // The folder of app's executable (be_app when app is null); an uninitialised path when
    // the program's file cannot be found.
    [[nodiscard]] BPath GetAppDirPath(BApplication* app);
};
