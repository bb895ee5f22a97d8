// Private to the kit: constants and helpers of the flattened message format.
#pragma once

#include <SupportDefs.h>

namespace kit_message_format {

// 'FOB1' in the writer's byte order; read swapped, it tells a writer of the other order.
constexpr uint32 kMagic = 'FOB1';

// Magic, checksum, size, what and the flag byte.
constexpr size_t kHeaderSize = 17;
// The smallest message: the header and the end marker.
constexpr int32 kMinimumSize = 18;

// Header flags.
constexpr uint8 kHeaderValid = 0x01;
constexpr uint8 kHeaderHasTarget = 0x02;
constexpr uint8 kHeaderHasReply = 0x04;
constexpr uint8 kHeaderScripting = 0x08;

// Field flags.
constexpr uint8 kFieldValid = 0x01;
constexpr uint8 kFieldMini = 0x02;
constexpr uint8 kFieldFixed = 0x04;
constexpr uint8 kFieldSingle = 0x08;

// Each variable-size item with its size word fills a multiple of this.
constexpr size_t kVariableItemAlignment = 8;

// An entry_ref item: device (int32), then directory (int64), then the leaf name.
constexpr size_t kRefHeaderSize = 12;

// A messenger item: the looper's number (where the platform keeps its port), the handler's
// number (B_PREFERRED_TOKEN for the looper's preferred handler) and the team, as int32s.
// Readers take the first three words of a longer item.
constexpr size_t kMessengerItemSize = 12;

// Messages inside messages deeper than this are refused, so no input can exhaust the stack.
constexpr int kMaximumDepth = 32;
// The largest message read from a stream, and the step in which its bytes are read.
constexpr uint32 kMaximumStreamSize = 64u * 1024 * 1024;
constexpr size_t kStreamChunk = 64 * 1024;

constexpr const char* kSpecifiersField = "specifiers";
constexpr const char* kCurrentSpecifierField = "_cur_specifier_";

// The header checksum over the header bytes after the checksum word: whole 4-byte groups
// read big-endian and summed, then each leftover byte shifted into a running tail that is
// added as it grows.
[[nodiscard]] uint32 HeaderChecksum(const uint8* bytes, size_t length);

// Reverses the byte order of the numbers inside one item of a type the kit knows; other
// types are raw bytes and stay as they are.
void SwapItem(type_code type, char* item, size_t size);

} // namespace kit_message_format
