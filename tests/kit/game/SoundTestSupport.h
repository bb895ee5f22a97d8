// Shared by the game kit's tests: sound files written by hand, so no test depends on an
// encoder, and which SDL audio driver the test runs on.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace test_sounds {

const int kRate = 22050;

inline void PutLE(QByteArray* bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; i++)
        bytes->append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM WAV file of a 440 Hz square wave.
inline QByteArray MakeWav(double seconds)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t dataSize = frames * 2;
    QByteArray bytes("RIFF");
    PutLE(&bytes, 36 + dataSize, 4);
    bytes.append("WAVEfmt ");
    PutLE(&bytes, 16, 4); // format chunk size
    PutLE(&bytes, 1, 2); // PCM
    PutLE(&bytes, 1, 2); // channels
    PutLE(&bytes, kRate, 4);
    PutLE(&bytes, kRate * 2, 4); // bytes per second
    PutLE(&bytes, 2, 2); // bytes per frame
    PutLE(&bytes, 16, 2); // bits per sample
    bytes.append("data");
    PutLE(&bytes, dataSize, 4);
    for (uint32_t frame = 0; frame < frames; frame++)
        PutLE(&bytes, (frame * 440 * 2 / kRate) % 2 == 0 ? 8000 : static_cast<uint16_t>(-8000), 2);
    return bytes;
}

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
