// Shared by the game kit's tests: sound files written by hand, so no test depends on an
// encoder, and which SDL audio driver the test runs on.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <WaveFile.h>

#include <cstdlib>
#include <cstring>

namespace test_sounds {

using test_support::MakeWav;

// Writes bytes to the file name in folder; its path.
inline QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// Whether SDL_AUDIODRIVER names that driver: each run of a test program picks its cases.
inline bool DriverIs(const char* name)
{
    const char* driver = getenv("SDL_AUDIODRIVER");
    return driver != nullptr && strcmp(driver, name) == 0;
}

} // namespace test_sounds
