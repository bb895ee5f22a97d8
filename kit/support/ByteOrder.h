// Byte order of the host and swaps between host, little- and big-endian order.
#pragma once

#include <SupportDefs.h>

#include <bit>
#include <cstring>

// Decided at compile time from std::endian, so each conversion macro below folds to a plain cast
// or a single swap.
#define B_HOST_IS_LENDIAN (std::endian::native == std::endian::little)
#define B_HOST_IS_BENDIAN (std::endian::native == std::endian::big)

// Reverses byte order with the compiler's builtin; being constexpr, swaps of constants cost
// nothing at run time. Example: 0x1234 becomes 0x3412.
inline constexpr uint16 kit_swap_int16(uint16 value)
{
    return __builtin_bswap16(value);
}
inline constexpr uint32 kit_swap_int32(uint32 value)
{
    return __builtin_bswap32(value);
}
inline constexpr uint64 kit_swap_int64(uint64 value)
{
    return __builtin_bswap64(value);
}

// Swaps the raw bit pattern through std::bit_cast instead of converting the value, so a float
// stored in the other byte order comes back bit for bit.
inline float kit_swap_float(float value)
{
    return std::bit_cast<float>(kit_swap_int32(std::bit_cast<uint32>(value)));
}

inline double kit_swap_double(double value)
{
    return std::bit_cast<double>(kit_swap_int64(std::bit_cast<uint64>(value)));
}

#define B_SWAP_INT16(value) kit_swap_int16(value)
#define B_SWAP_INT32(value) kit_swap_int32(value)
#define B_SWAP_INT64(value) kit_swap_int64(value)
#define B_SWAP_FLOAT(value) kit_swap_float(value)
#define B_SWAP_DOUBLE(value) kit_swap_double(value)

// On a little-endian host these only cast to the unsigned width; on a big-endian one they swap.
#define B_HOST_TO_LENDIAN_INT16(value) (B_HOST_IS_LENDIAN ? uint16(value) : B_SWAP_INT16(value))
#define B_HOST_TO_LENDIAN_INT32(value) (B_HOST_IS_LENDIAN ? uint32(value) : B_SWAP_INT32(value))
#define B_HOST_TO_LENDIAN_INT64(value) (B_HOST_IS_LENDIAN ? uint64(value) : B_SWAP_INT64(value))
#define B_HOST_TO_BENDIAN_INT16(value) (B_HOST_IS_BENDIAN ? uint16(value) : B_SWAP_INT16(value))
#define B_HOST_TO_BENDIAN_INT32(value) (B_HOST_IS_BENDIAN ? uint32(value) : B_SWAP_INT32(value))
#define B_HOST_TO_BENDIAN_INT64(value) (B_HOST_IS_BENDIAN ? uint64(value) : B_SWAP_INT64(value))
// A swap is its own inverse, so converting from an order to the host is the same operation as
// converting to it.
#define B_LENDIAN_TO_HOST_INT16(value) B_HOST_TO_LENDIAN_INT16(value)
#define B_LENDIAN_TO_HOST_INT32(value) B_HOST_TO_LENDIAN_INT32(value)
#define B_LENDIAN_TO_HOST_INT64(value) B_HOST_TO_LENDIAN_INT64(value)
#define B_BENDIAN_TO_HOST_INT16(value) B_HOST_TO_BENDIAN_INT16(value)
#define B_BENDIAN_TO_HOST_INT32(value) B_HOST_TO_BENDIAN_INT32(value)
#define B_BENDIAN_TO_HOST_INT64(value) B_HOST_TO_BENDIAN_INT64(value)
