/*
 * Computes the header checksum, and reverses the byte order of items of the kit's known types in
 * place so that a reader can take items written in the other byte order. SwapItem picks a word
 * width for each type and passes the item to SwapEach, which reverses each word. Items whose size
 * is not a whole number of words are left unchanged.
 */
#include "MessageFormat.h"

#include <ByteOrder.h>
#include <TypeConstants.h>

#include <cstring>

namespace kit_message_format {

uint32 HeaderChecksum(const uint8* bytes, size_t length)
{
    uint32 sum = 0;
    size_t i = 0;
    // Each whole group is read big-endian whatever the host order, so the sum depends only on the
    // bytes.
    for (; i + 4 <= length; i += 4) {
        sum += uint32(bytes[i]) << 24 | uint32(bytes[i + 1]) << 16 | uint32(bytes[i + 2]) << 8
            | uint32(bytes[i + 3]);
    }
    uint32 tail = 0;
    // For leftover bytes AA BB, this adds 0xAA and then 0xAABB.
    for (; i < length; i++) {
        tail = (tail << 8) | bytes[i];
        sum += tail;
    }
    return sum;
}

namespace {

    void SwapEach(char* item, size_t size, size_t width)
    {
        // A partial trailing word would be left half-swapped, so the whole item is skipped
        // instead.
        if (size % width != 0)
            return;
        for (size_t offset = 0; offset < size; offset += width) {
            char* value = item + offset;
            for (size_t low = 0, high = width - 1; low < high; low++, high--) {
                char byte = value[low];
                value[low] = value[high];
                value[high] = byte;
            }
        }
    }

} // namespace

void SwapItem(type_code type, char* item, size_t size)
{
    switch (type) {
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        SwapEach(item, size, 2);
        break;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RECT_TYPE:
    case B_POINT_TYPE:
        SwapEach(item, size, 4);
        break;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
        SwapEach(item, size, 8);
        break;
    // Word-sized types: their width is whatever the writer's word was.
    case B_POINTER_TYPE:
    case B_SIZE_T_TYPE:
    case B_SSIZE_T_TYPE:
    case B_TIME_TYPE:
        // Only a 4- or 8-byte item is swapped, as a single word.
        if (size == 4 || size == 8)
            SwapEach(item, size, size);
        break;
    case B_MESSENGER_TYPE:
        if (size >= kMessengerItemSize)
            SwapEach(item, kMessengerItemSize, 4);
        break;
    case B_REF_TYPE:
        // Only the device int32 and the directory int64 are swapped; the leaf name after them is
        // raw bytes.
        if (size >= kRefHeaderSize) {
            SwapEach(item, 4, 4);
            SwapEach(item + 4, 8, 8);
        }
        break;
    default:
        break;
    }
}

} // namespace kit_message_format
