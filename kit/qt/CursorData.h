// What a BCursor holds: the platform's 68-byte cursor data and how the desktop shows it.
// Shared by the cursor class and its Qt side (CursorPrivate.h); no Qt types.
#pragma once

#include <Cursor.h>
#include <SupportDefs.h>

#include <array>
#include <cstddef>

namespace kit_private {

constexpr size_t kCursorDataSize = 68;

enum class CursorShape {
    Arrow,
    IBeam,
    Image
};

} // namespace kit_private

struct BCursor::Data {
    kit_private::CursorShape shape = kit_private::CursorShape::Arrow;
    std::array<uint8, kit_private::kCursorDataSize> bytes {};
};
