// BCursorPrivate: the kit's access to what a BCursor looks like on the desktop. Kit only.
#pragma once

#include <Cursor.h>
#include <SupportDefs.h>

#include <QCursor>
#include <QPoint>

// Reads a BCursor on behalf of the Qt glue; holds nothing itself.
class BCursorPrivate final {
public:
    // The cursor as Qt shows it: the platform's ordinary and text pointers become the
    // desktop's own shapes, any other image a bitmap cursor. Needs the GUI application
    // for bitmap cursors; a null cursor gives the ordinary pointer.
    static QCursor QtCursor(const BCursor* cursor);
    // Where the click lands within the 16 by 16 image, as x and y.
    static QPoint HotSpot(const BCursor* cursor);
    // The image and mask bits of one row, leftmost pixel in the most significant bit.
    static uint16 ImageRow(const BCursor* cursor, int32 row);
    static uint16 MaskRow(const BCursor* cursor, int32 row);
};
