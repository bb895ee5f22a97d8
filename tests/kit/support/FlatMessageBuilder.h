// A second, deliberately simple writer of flattened messages for the tests, so the kit's
// reader is checked against bytes its own writer did not produce. It can write either
// byte order and either size form, and lets a test set any header or field byte.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>

namespace flat {

inline QByteArray Number(uint64_t value, int width, bool bigEndian)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; i++) {
        int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        bytes[i] = char((value >> shift) & 0xff);
    }
    return bytes;
}

inline QByteArray U32(uint32_t value, bool bigEndian = false)
{
    return Number(value, 4, bigEndian);
}

inline QByteArray Float(float value, bool bigEndian = false)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits, bigEndian);
}

// One field record. Items of a variable-size field get their size word and padding here.
struct Field {
    uint32_t type = 0;
    QByteArray name;
    QList<QByteArray> items;
    bool fixedSize = true;
    bool mini = true;

    QByteArray Bytes(bool bigEndian) const
    {
        QByteArray block;
        for (const QByteArray& item : items) {
            if (fixedSize) {
                block += item;
            } else {
                QByteArray chunk = U32(uint32_t(item.size()), bigEndian) + item;
                while (chunk.size() % 8 != 0)
                    chunk += '\0';
                block += chunk;
            }
        }
        // The one-byte forms only hold so much.
        bool oneByte = mini && items.size() <= 255 && block.size() <= 255;
        uint8_t flags
            = 0x01 | (oneByte ? 0x02 : 0) | (fixedSize ? 0x04 : 0) | (items.size() == 1 ? 0x08 : 0);
        QByteArray out(1, char(flags));
        out += U32(type, bigEndian);
        if (items.size() != 1)
            out += oneByte ? QByteArray(1, char(items.size()))
                           : U32(uint32_t(items.size()), bigEndian);
        out += oneByte ? QByteArray(1, char(block.size())) : U32(uint32_t(block.size()), bigEndian);
        out += char(name.size());
        out += name;
        out += block;
        return out;
    }
};

// The header checksum: 4-byte groups read big-endian, then the leftover byte.
inline uint32_t Checksum(const QByteArray& bytes)
{
    uint32_t sum = 0;
    int i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        sum += uint32_t(uint8_t(bytes[i])) << 24 | uint32_t(uint8_t(bytes[i + 1])) << 16
            | uint32_t(uint8_t(bytes[i + 2])) << 8 | uint32_t(uint8_t(bytes[i + 3]));
    }
    uint32_t tail = 0;
    for (; i < bytes.size(); i++) {
        tail = tail << 8 | uint8_t(bytes[i]);
        sum += tail;
    }
    return sum;
}

// A whole message: header (with `extras` after the flag byte), the field records, the end
// marker.
inline QByteArray Message(uint32_t what, const QList<Field>& fields, bool bigEndian = false,
    uint8_t headerFlags = 0x01, const QByteArray& extras = {})
{
    QByteArray body;
    for (const Field& field : fields)
        body += field.Bytes(bigEndian);
    body += '\0';
    QByteArray checked = U32(uint32_t(17 + extras.size() + body.size()), bigEndian)
        + U32(what, bigEndian) + QByteArray(1, char(headerFlags)) + extras;
    return U32(0x464F4231, bigEndian) + U32(Checksum(checked), bigEndian) + checked + body;
}

// A message around raw field bytes, for records no well-formed writer would produce.
inline QByteArray Raw(const QByteArray& fieldBytes)
{
    QByteArray body = fieldBytes + '\0';
    QByteArray checked = U32(uint32_t(17 + body.size())) + U32(0) + QByteArray(1, '\x01');
    return U32(0x464F4231) + U32(Checksum(checked)) + checked + body;
}

// Sets the size a header states, keeping its checksum right.
inline QByteArray WithStatedSize(QByteArray message, uint32_t size)
{
    message.replace(8, 4, U32(size));
    message.replace(4, 4, U32(Checksum(message.mid(8, 9))));
    return message;
}

} // namespace flat
