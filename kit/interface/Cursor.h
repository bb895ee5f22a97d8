// BCursor: a mouse pointer image made from the platform's 68-byte cursor data.
#pragma once

#include <Archivable.h>
#include <SupportDefs.h>

// The platform's cursor data: a four-byte header (size 16, bits per pixel 1, the hot
// spot's row, then its column), 32 bytes of 16 by 16 one-bit image (a set bit is black,
// the leftmost pixel in the most significant bit), then 32 bytes of mask (a set bit is
// drawn). B_HAND_CURSOR is the desktop's ordinary pointer, B_I_BEAM_CURSOR the text one.
extern const unsigned char B_HAND_CURSOR[68];
extern const unsigned char B_I_BEAM_CURSOR[68];

// A cursor copies the data it is made from; the caller keeps its own. Data that is not in
// the 68-byte format, or null, gives the desktop's ordinary pointer.
class BCursor : public BArchivable {
public:
    explicit BCursor(const void* cursorData);
    BCursor(const BCursor& other);
    BCursor& operator=(const BCursor& other);
    ~BCursor() override;

private:
    // The Qt glue turns the cursor into the desktop's own cursor object (kit/qt).
    friend class BCursorPrivate;

    struct Data;
    Data* fData;
};

// The desktop's ordinary and text pointers; the kit owns them for the whole process.
extern const BCursor* const B_CURSOR_SYSTEM_DEFAULT;
extern const BCursor* const B_CURSOR_I_BEAM;
