// Basic types of the kit: fixed-width integers, status codes, time, and small helpers.
#pragma once

#include <Errors.h>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

using vint8 = volatile int8_t;
using vint32 = volatile int32_t;
using vint64 = volatile int64_t;

using uchar = unsigned char;
using unichar = uint16_t;

using status_t = int32;
using bigtime_t = int64;
using type_code = uint32;
using perform_code = uint32;

using thread_id = int32;
using team_id = int32;
using port_id = int32;
using sem_id = int32;
using area_id = int32;
using image_id = int32;
using dev_t_kit = int32;

#define min_c(a, b) ((a) > (b) ? (b) : (a))
#define max_c(a, b) ((a) > (b) ? (a) : (b))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Four-character codes pack their first character into the most significant byte; the
// whole kit (and every stored file) relies on this.
static_assert('ABCD' == 0x41424344, "multi-character constants must pack big-endian");

// Moves the bytes of a value between host order and the order named.
enum swap_action {
    B_SWAP_HOST_TO_LENDIAN,
    B_SWAP_HOST_TO_BENDIAN,
    B_SWAP_LENDIAN_TO_HOST,
    B_SWAP_BENDIAN_TO_HOST,
    B_SWAP_ALWAYS
};
