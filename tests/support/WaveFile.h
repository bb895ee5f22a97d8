// A sound file written by hand, so no test depends on an encoder: a mono 16-bit PCM WAVE
// file of a 440 Hz square wave, which every decoder the programs use reads.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace test_support {

inline void PutLE(QByteArray* bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; i++)
        bytes->append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A WAVE file of the square wave lasting seconds.
inline QByteArray MakeWav(double seconds)
{
    constexpr uint32_t kRate = 22050;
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

} // namespace test_support
